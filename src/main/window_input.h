// What the window takes from the user besides clicks and typing.
//
// Files dropped in: a drag that carries a file of this machine (from a file
// manager) is taken by the window and by its panes, and its drop hands the
// file on to be opened; any other drag (text, a web address) goes on to the
// control under the pointer as before, so text dropped into a pane is
// inserted there. The drop itself only queues the opening: the source of the
// drag gets its answer at once, whatever the opening then shows.
//
// Enter on a button: Return or Enter on a focused button presses it, as
// Space does.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

namespace orvel {

// The file that dropping this data opens: the first of its URLs that names
// a local file; nothing when it carries none.
std::optional<QString> DroppedFile(const QMimeData* data);

class FileDropCatcher : public QObject {
    Q_OBJECT
  public:
    using Opener = std::function<void(const QString& file)>;
    FileDropCatcher(Opener open, QObject* parent);

    // Takes drops on target itself, or on the panes' viewports.
    void watch(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Opener open_;
};

// Makes Return and Enter press each of window's own buttons that has the
// focus (the buttons of its dialogs keep their own keys).
void LetEnterPressButtons(QWidget* window);

}  // namespace orvel
