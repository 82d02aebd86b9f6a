// What the Qt tests of context help share: a small window laid out like the
// main window with its help settings, a presenter that records the boxes, and
// a sandbox with a working folder, PATH and the test viewer's control folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include "help/chm_help_database.h"
#include "help/help_system.h"
#include "help/lhelp_connector.h"

namespace orvel::help::testing {

// How long a test waits for what must happen: a loaded machine gets there
// well within it, a hang does not. Nothing is timed against it.
inline constexpr int kLongWaitMs = 20000;

class RecordingPresenter : public MessagePresenter {
  public:
    void Present(const HelpMessage& message) override { shown.push_back(message); }
    std::vector<HelpMessage> shown;
};

// A recorded box's title and text as the box shows them.
inline QString Title(const HelpMessage& box) {
    return QString::fromStdString(box.title);
}
inline QString Text(const HelpMessage& box) {
    return QString::fromStdString(box.text);
}

// The controls of the main window that matter to help, with the same names
// and help settings, and the two components created in the same order.
struct TestWindow {
    explicit TestWindow(std::unique_ptr<MessagePresenter> presenter = nullptr);
    ~TestWindow();

    QWidget* Control(const QString& name) const;
    // The connector's waits for a test: a short start pause, and a reply
    // wait that runs out only where the test wants it to.
    void TestWaits(int startPauseMs = 20, int replyWaitMs = kLongWaitMs);

    std::unique_ptr<QWidget> window;
    RecordingPresenter* presenter = nullptr;  // null when a real one was given
    HelpSystem* system = nullptr;
    CHMHelpDatabase* database = nullptr;
    LHelpConnector* connector = nullptr;
};

// The channel name of this process, as its connector makes it.
std::string ThisProcessChannel();

// A working folder (made current), optionally with ./DadUR/trial.ldp.chm, a
// PATH of the caller's choice made of its own folders only (so whatever is
// installed on the machine is never found), a runtime folder of its own for
// the channel's endpoints ($XDG_RUNTIME_DIR) and a control folder for the
// test viewer. Puts everything back and ends every viewer it saw start, by its
// process id, however the test went.
class Sandbox {
  public:
    explicit Sandbox(bool withHelpFile = true, const QString& workSuffix = {});
    ~Sandbox();

    QString WorkFolder() const { return workFolder_; }
    QString HelpFilePath() const;  // absolute
    // PATH: the test viewer's folder and an empty folder, or the empty one.
    void UseViewerOnPath(bool on);
    // PATH as given, with EMPTY standing for the empty folder.
    void SetPath(const QByteArray& path);
    QString EmptyFolder() const;
    // A folder of the sandbox's (relative is to its root), made with its
    // parents; with withHelpFile, DadUR/trial.ldp.chm in it. Its path.
    QString MakeFolder(const QString& name, bool withHelpFile = false) const;
    // Where the channel's endpoints are made; the names in it now.
    QString RuntimeFolder() const;
    QStringList RuntimeFolderEntries() const;
    // PATH finds only an lhelp that cannot start: a file that exists and may
    // run but is no program. Its path, or empty when it could not be made.
    QString UseViewerThatCannotStart();
    void SetReply(const QByteArray& reply);
    // Lets a viewer started with ORVEL_TEST_VIEWER_OPEN=asked open its endpoint.
    void LetViewerOpen();

    QStringList ViewerLog() const;
    int ViewerStarts() const;
    std::vector<QByteArray> Requests() const;
    // Waits up to ms for line to show up in the viewer's log.
    bool WaitForLog(const QString& line, int ms) const;

    // Asks every viewer seen to start to end, and ends those that do not.
    void EndViewers();

  private:
    QTemporaryDir root_;
    QString workFolder_;
    QString previousFolder_;
    std::optional<QByteArray> previousPath_;
    std::optional<QByteArray> previousRuntime_;
};

}  // namespace orvel::help::testing
