/*
 * Sets up the window, the process environment and the viewer control files that the Qt tests of
 * context help run against. TestWindow connects named controls and their keywords to a help
 * system, a database and a connector. Sandbox points the current folder, PATH and XDG_RUNTIME_DIR
 * into a temporary folder and restores them when destroyed; as these belong to the whole process,
 * a sandbox must exist before the test starts a viewer. Test and viewer then talk through files in
 * one folder: reply, open and quit are written here, while viewer.log and requests.bin are read
 * back. The log's start lines also supply the process ids by which the viewers are ended.
 */
#include "support/help_test_support.h"

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "help/f1_help.h"
#include "help/help_protocol.h"
#include "help/local_socket_channel.h"
#include "support/viewer_requests.h"

namespace orvel::help::testing {

namespace {

void SetKeyword(QWidget* control, const char* keyword) {
    control->setProperty(kHelpTypeProperty, QString::fromLatin1(kHelpTypeKeyword));
    control->setProperty(kHelpKeywordProperty, QString::fromUtf8(keyword));
}

// The parent widget owns the new control, so callers may drop the pointer; the object name is how
// Control() finds it later.
template <class T>
T* Add(QWidget* parent, const char* name, QWidget* layoutAt = nullptr) {
    auto* control = new T(layoutAt ? layoutAt : parent);
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// Whether the process is still running; a zombie that nobody reaps is not.
bool Alive(pid_t id) {
    // Signal 0 delivers nothing and only tests whether the process can be signalled.
    if (::kill(id, 0) != 0) {
        return false;
    }
    // Without a readable /proc entry, the answer from kill stands.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself hold blanks or a parenthesis, so the
    // last one is sought. In "123 (lhelp) Z 1" it is at index 10 and the state letter at 12.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// Sets or unsets name, as value says.
void PutEnvironment(const char* name, const std::optional<QByteArray>& value) {
    // An absent value removes the variable instead of setting it to empty, so what Environment()
    // read is put back exactly.
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

std::optional<QByteArray> Environment(const char* name) {
    // qgetenv gives an empty array for an unset variable and an empty one alike, hence the
    // separate question.
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qgetenv(name);
}

// The program's help file for the working folder folder.
QString HelpFileIn(const QString& folder) {
    return QDir::cleanPath(folder + QLatin1Char('/') + QString::fromLatin1(kProgramHelpFile));
}

// The folder of folder's help file and, with withFile, a stand-in help file.
void PlantHelpFile(const QString& folder, bool withFile) {
    // The folder is made even when no file is wanted, so a test without the help file lacks just
    // the file. This also creates the folder passed in, which lies above it.
    QDir().mkpath(QFileInfo(HelpFileIn(folder)).path());
    if (withFile) {
        QFile file(HelpFileIn(folder));
        file.open(QIODevice::WriteOnly);
        file.write("not really a chm file");
    }
}

}  // namespace

std::string ThisProcessChannel() {
    return ChannelName(LHelpConnector::processEnvironment().programFileName,
                       QCoreApplication::applicationPid());
}

TestWindow::TestWindow(std::unique_ptr<MessagePresenter> real)
    : window(std::make_unique<QWidget>()) {
    window->setObjectName(QStringLiteral("form_main"));
    SetKeyword(window.get(), "main");
    window->setProperty("helpFile", QString::fromLatin1(kProgramHelpFile));
    Add<QPlainTextEdit>(window.get(), "memo_bible");
    SetKeyword(Add<QPlainTextEdit>(window.get(), "memo_Save_wordlist"),
               "orvel/general instructions.html");
    SetKeyword(Add<QPushButton>(window.get(), "btn_Open"), "orvel/main/tform_main.btn_open.html");
    SetKeyword(Add<QPushButton>(window.get(), "btn_Save"), "orvel/main/tform_main.btn_save.html");
    Add<QPushButton>(window.get(), "BitBtn1");
    SetKeyword(Add<QPushButton>(window.get(), "btn_Process"),
               "orvel/main/tform_main.btn_process.html");
    Add<QLabel>(window.get(), "Label1");

    if (!real) {
        auto recording = std::make_unique<RecordingPresenter>();
        // The plain pointer must be taken before the move below, which leaves recording empty. It
        // is valid only as long as the presenter's new owner keeps it.
        presenter = recording.get();
        real = std::move(recording);
    }
    // Comes first, because both the database and the connector are built on it.
    system = new HelpSystem(std::move(real), window.get());
    database = new CHMHelpDatabase(system, window.get());
    database->setObjectName(QStringLiteral("CHMHelpDatabase1"));
    database->setFilename(QString::fromLatin1(kProgramHelpFile));
    database->setKeywordPrefix(QString::fromLatin1(kProgramKeywordPrefix));
    connector = new LHelpConnector(system, window.get());
    connector->setObjectName(QStringLiteral("LHelpConnector1"));
    connector->setLHelpPath(QString::fromLatin1(kViewerProgram));
}

TestWindow::~TestWindow() = default;

QWidget* TestWindow::Control(const QString& name) const {
    // findChild looks only below the window, so the window's own name is compared separately. An
    // unknown name gives null.
    return name == window->objectName() ? window.get() : window->findChild<QWidget*>(name);
}

void TestWindow::TestWaits(int startPauseMs, int replyWaitMs) {
    connector->timings().startPause = std::chrono::milliseconds(startPauseMs);
    connector->timings().replyWait = std::chrono::milliseconds(replyWaitMs);
}

Sandbox::Sandbox(bool withHelpFile, const QString& workSuffix) {
    // The old state is read before anything below changes it, for the destructor to put back.
    previousFolder_ = QDir::currentPath();
    previousPath_ = Environment("PATH");
    previousRuntime_ = Environment("XDG_RUNTIME_DIR");
    QDir().mkpath(EmptyFolder());
    // A runtime folder as a session has one: the user's alone.
    QDir().mkpath(RuntimeFolder());
    QFile::setPermissions(RuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeFolder()));
    workFolder_ = root_.filePath(QStringLiteral("work") + workSuffix);
    PlantHelpFile(workFolder_, withHelpFile);
    QDir().mkpath(root_.filePath(QStringLiteral("viewer")));
    // Viewers inherit this variable and find their control folder by it.
    qputenv("ORVEL_TEST_VIEWER_DIR", QFile::encodeName(root_.filePath(QStringLiteral("viewer"))));
    // Values left by an earlier test or the calling shell would otherwise reach the viewers.
    qunsetenv("ORVEL_TEST_VIEWER_OPEN");
    qunsetenv("ORVEL_TEST_VIEWER_REQUESTS");
    // Works only once PlantHelpFile has made the folder.
    QDir::setCurrent(workFolder_);
    UseViewerOnPath(true);
}

Sandbox::~Sandbox() {
    // Comes first, while the control folder still exists: root_ removes it only after this body
    // has run. The current folder is moved out of it for the same reason.
    EndViewers();
    QDir::setCurrent(previousFolder_);
    PutEnvironment("PATH", previousPath_);
    PutEnvironment("XDG_RUNTIME_DIR", previousRuntime_);
}

QString Sandbox::HelpFilePath() const {
    return HelpFileIn(workFolder_);
}

void Sandbox::UseViewerOnPath(bool on) {
    SetPath(on ? QByteArray(ORVEL_TEST_VIEWER_FOLDER ":EMPTY") : QByteArray("EMPTY"));
}

void Sandbox::SetPath(const QByteArray& path) {
    // A copy, since replace() changes the array in place. "/a:EMPTY" becomes "/a:" followed by the
    // empty folder's path.
    QByteArray value = path;
    qputenv("PATH", value.replace("EMPTY", QFile::encodeName(EmptyFolder())));
}

QString Sandbox::EmptyFolder() const {
    return root_.filePath(QStringLiteral("empty-bin"));
}

QString Sandbox::MakeFolder(const QString& name, bool withHelpFile) const {
    const QString folder = root_.filePath(name);
    PlantHelpFile(folder, withHelpFile);
    return folder;
}

QString Sandbox::RuntimeFolder() const {
    return root_.filePath(QStringLiteral("run"));
}

QStringList Sandbox::RuntimeFolderEntries() const {
    // Qt lists sockets only with the System flag, and names that start with a dot only with
    // Hidden.
    return QDir(RuntimeFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString Sandbox::UseViewerThatCannotStart() {
    // Split after \x7f because the E that follows is a hex digit and would join the escape.
    static const char kNoProgram[] =
        "\x7f"
        "ELF no";
    // Leaves out the literal's terminating NUL: 7 of its 8 bytes are written.
    const qint64 size = sizeof kNoProgram - 1;
    const QString bin = root_.filePath(QStringLiteral("broken-bin"));
    QFile bad(bin + QStringLiteral("/lhelp"));
    if (!QDir().mkpath(bin) || !bad.open(QIODevice::WriteOnly) ||
        bad.write(kNoProgram, size) != size) {
        return {};
    }
    // Flushes the bytes, and Linux refuses to run a file that is still open for writing.
    bad.close();
    if (!bad.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return {};
    }
    // Reached only when the file is complete; after a failure PATH is unchanged.
    SetPath(QFile::encodeName(bin));
    return bad.fileName();
}

void Sandbox::SetReply(const QByteArray& reply) {
    QFile file(root_.filePath(QStringLiteral("viewer/reply")));
    // Opening truncates, so a new reply replaces the one before.
    file.open(QIODevice::WriteOnly);
    file.write(reply);
}

// The file stays empty; its existence is the signal.
void Sandbox::LetViewerOpen() {
    QFile file(root_.filePath(QStringLiteral("viewer/open")));
    file.open(QIODevice::WriteOnly);
}

QStringList Sandbox::ViewerLog() const {
    QFile file(root_.filePath(QStringLiteral("viewer/viewer.log")));
    // No log yet reads the same as an empty one: no viewer has started.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int Sandbox::ViewerStarts() const {
    const QStringList log = ViewerLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const QString& line) {
        return line.startsWith(QLatin1String("start "));
    }));
}

std::vector<QByteArray> Sandbox::Requests() const {
    QFile file(root_.filePath(QStringLiteral("viewer/requests.bin")));
    std::vector<QByteArray> out;
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    const QByteArray all = file.readAll();
    // The size is passed along because the requests are binary and may hold NUL bytes.
    for (const auto& message :
         orvel::testing::SplitViewerRequests(std::string_view(all.constData(), all.size()))) {
        out.emplace_back(reinterpret_cast<const char*>(message.data()),
                         static_cast<qsizetype>(message.size()));
    }
    return out;
}

bool Sandbox::WaitForLog(const QString& line, int ms) const {
    QDeadlineTimer until(ms);
    // The line must match in full, not in part. The log is read before the clock, so even a wait
    // of 0 ms looks once.
    while (!ViewerLog().contains(line)) {
        if (until.hasExpired()) {
            return false;
        }
        QTest::qSleep(10);
    }
    return true;
}

void Sandbox::EndViewers() {
    QFile quit(root_.filePath(QStringLiteral("viewer/quit")));
    quit.open(QIODevice::WriteOnly);
    quit.close();
    QStringList pids;
    for (const QString& line : ViewerLog()) {
        if (line.startsWith(QLatin1String("start "))) {
            // The second field is the process id: "start 4711" gives 4711.
            pids << line.section(QLatin1Char(' '), 1, 1);
        }
    }
    // Each viewer ends within a few of its 20 ms pauses once asked; one that
    // does not is stopped.
    QDeadlineTimer until(3000);
    // All viewers share the one deadline, so the wait is about 3 seconds in total, not for each.
    // Once it has passed, those remaining are checked without waiting and killed if still running.
    for (const QString& pid : pids) {
        const pid_t id = static_cast<pid_t>(pid.toLongLong());
        while (Alive(id) && !until.hasExpired()) {
            QTest::qSleep(10);
        }
        if (Alive(id)) {
            ::kill(id, SIGKILL);
        }
    }
}

}  // namespace orvel::help::testing
