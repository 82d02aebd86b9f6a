// Tform_main: the program's one window. It is built from its stored layout
// ("TFORM_MAIN", form_main.ui), owns every control, the two file dialogs and
// the help components, and wires the controls to the handlers below. The
// handlers are thin: the panes (text_pane.h) read, decode, load and save;
// Process's loop (process_run.h) runs over the panes, the bar and the event
// loop, and the engine (wordlist) splits and collects the words, on worker
// threads ahead of the loop while the input pane holds the text it was set to
// (run_collector.h). Every handler runs its work through Guarded(), so a
// failure ends in the error box, never in Qt's frames.
//
// Nothing is disabled while Process runs: its pauses let any handler run,
// Process itself included, so every handler is re-entrant.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPoint>
#include <QWidget>

#include "main/error_box.h"

class QFileDialog;
class QFrame;
class QLabel;
class QObject;
class QPushButton;

namespace orvel {
class AutoSizeLabel;
class LayoutRegistry;
class NameOnlyIconProvider;
class ProgressBar;
class TextPane;
}  // namespace orvel
namespace orvel::help {
class CHMHelpDatabase;
class HelpSystem;
class LHelpConnector;
}  // namespace orvel::help

class Tform_main : public QWidget {
    Q_OBJECT
  public:
    explicit Tform_main(const orvel::LayoutRegistry& layouts, QWidget* parent = nullptr);
    ~Tform_main() override;

    // Members, created from the stored layout and owned by the window.
    QPushButton* BitBtn1 = nullptr;
    QPushButton* btn_Process = nullptr;
    QPushButton* btn_Open = nullptr;
    QPushButton* btn_Save = nullptr;
    orvel::help::CHMHelpDatabase* CHMHelpDatabase1 = nullptr;
    QLabel* Image1 = nullptr;
    orvel::AutoSizeLabel* Label1 = nullptr;
    orvel::AutoSizeLabel* Label2 = nullptr;
    orvel::AutoSizeLabel* lbl_KeyWords = nullptr;
    orvel::AutoSizeLabel* lbl_OrvelWords1 = nullptr;
    orvel::help::LHelpConnector* LHelpConnector1 = nullptr;
    orvel::TextPane* memo_bible = nullptr;
    orvel::TextPane* memo_Save_wordlist = nullptr;
    QFileDialog* OpenBible = nullptr;
    QFrame* pnl_alpha_jump = nullptr;
    orvel::ProgressBar* prgs_bar_are_we_there_yet = nullptr;
    QFileDialog* saveWordList = nullptr;
    QLabel* StaticText1 = nullptr;

    // The help system the two help components registered with (F1 asks it).
    orvel::help::HelpSystem* helpSystem() const { return helpSystem_; }

    // Where the window's top-left corner was designed to be, in device pixels.
    QPoint designedPosition() const { return designedPosition_; }
    // Whether closing has asked the application to end.
    bool endRequested() const { return endRequested_; }

    // Shows a file dialog and gives the chosen file, or nothing when the user
    // cancelled; tests replace it.
    using DialogRunner = std::function<std::optional<QString>(QFileDialog& dialog)>;
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }
    // Where handler failures go; the error box unless a test replaces it.
    void setFailureReporter(orvel::FailureReporter report) { report_ = std::move(report); }

  public slots:
    void btn_OpenClick(QObject* Sender = nullptr);
    void btn_ProcessClick(QObject* Sender = nullptr);
    void btn_SaveClick(QObject* Sender = nullptr);
    void memo_Save_wordlistChange(QObject* Sender = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    void setVisible(bool visible) override;

  private:
    // Where the frame's corner goes, for a frame of these margins.
    QPoint designedPlace(const QMargins& margins) const;

  private:
    void bindMembers();
    void nameControls();
    void createDialogs();
    void createHelpComponents();
    void closeButtonClick();
    std::optional<QString> runDialog(QFileDialog& dialog);
    static void remember(QFileDialog& dialog, const std::optional<QString>& chosen);
    // Loads file into the input pane under the busy cursor (Open's steps 2-7).
    void loadInput(const QString& file);
    void openDropped(const QString& file);
    // framed: again, once the window manager has framed the shown window.
    void placeAsDesigned(bool framed = false);
    void focusFirstControl();

    QPoint designedPosition_;
    QPoint placedAt_;  // the frame corner last asked for
    bool endRequested_ = false;
    bool shownBefore_ = false;
    bool framePending_ = false;  // shown, its drawn frame not yet seen
    DialogRunner runDialog_;
    orvel::FailureReporter report_;
    orvel::help::HelpSystem* helpSystem_ = nullptr;
    // The dialogs' icons; it outlives them (the destructor deletes them first).
    std::unique_ptr<orvel::NameOnlyIconProvider> dialogIcons_;
};

// The program's one window; set as soon as its construction starts.
extern Tform_main* form_main;

// One pass of the event loop: every window event already queued is handled.
void LetPendingEventsRun();

// The dialogs' settings, shared with the tests.
namespace orvel {
inline constexpr const char* kOpenDialogTitle = "Open existing file";
inline constexpr const char* kOpenDialogFileName = "bible-orvel.txt";
inline constexpr const char* kOpenDialogFolder = "../tallowmere/";
inline constexpr const char* kSaveDialogTitle = "Save file as";
}  // namespace orvel
