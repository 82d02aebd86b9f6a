// The help channel against the test viewer (tests/help/test_viewer.cpp), a
// real peer over real local sockets: the record it receives, every reply
// code, both waits, a viewer that ends and one that comes up late, where the
// viewer is looked for, and who may talk on the endpoints.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include "help/f1_help.h"
#include "help/help_file_search.h"
#include "help/help_protocol.h"
#include "help/local_socket_channel.h"
#include "support/help_test_support.h"

using namespace orvel::help;
using namespace orvel::help::testing;

namespace {

const QString kViewerTitle = QString::fromUtf8(kTitleViewerError);

const QString kNoResponse = QStringLiteral("lhelp does not respond");

// The record as the viewer must receive it, built by hand from its layout.
QByteArray ExpectedRecord(const QByteArray& fileName, const QByteArray& pagePath) {
    QByteArray record(1036, '\0');
    record[0] = 1;
    record.replace(4, fileName.size(), fileName);
    record.replace(520, pagePath.size(), pagePath);
    return record;
}

// Asks for keyword and returns the boxes shown.
std::vector<HelpMessage> Ask(TestWindow& w, const char* keyword) {
    w.presenter->shown.clear();
    w.system->showHelpForKeyword(QString::fromUtf8(keyword));
    return w.presenter->shown;
}

QString ReplyEndpoint() {
    return LocalEndpointPath(ReplyEndpointName(ThisProcessChannel()));
}

}  // namespace

class ChannelTest : public QObject {
    Q_OBJECT
  private slots:
    void viewerReceivesTheRecordByteForByte_data();
    void viewerReceivesTheRecordByteForByte();
    void everyReplyCode_data();
    void everyReplyCode();
    void viewerThatNeverOpensItsEndpoint();
    void viewerThatNeverReplies();
    void lateReplyWithinTheWait();
    void eventsKeepRunningWhileTheReplyIsAwaited();
    void replyAfterTheWaitIsNotTakenForTheNextRequest();
    void viewerThatEndedIsStartedAgain();
    void viewerThatOpensAfterTheStartWait();
    void viewerOutsideTheSearchIsNotRun_data();
    void viewerOutsideTheSearchIsNotRun();
    void tooLongFileNameIsRefused();
    void endpointsHearOnlyThisUser();
    void endpointsGoWithTheirProgramsAndStaleOnesAreReplaced();
    void unusableFolderSaysSoAtOnce_data();
    void unusableFolderSaysSoAtOnce();
    void messageWhoseSenderClosedWhileEventsRanIsKept();
    void helpFileFromAnyWorkingFolder_data();
    void helpFileFromAnyWorkingFolder();
    void channelNameOfAProgramInAnyFolder_data();
    void channelNameOfAProgramInAnyFolder();
    void receiverTakesOneBytePastItsMostAtMost_data();
    void receiverTakesOneBytePastItsMostAtMost();
    void replyThatGoesOnIsWrongAndCutOff();
};

void ChannelTest::viewerReceivesTheRecordByteForByte_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QByteArray>("pagePath");
    QTest::newRow("btn_Open") << "btn_Open" << QByteArray("/main/tform_main.btn_open.html");
    QTest::newRow("memo_Save_wordlist keeps its space")
        << "memo_Save_wordlist" << QByteArray("/general instructions.html");
    QTest::newRow("btn_Process") << "btn_Process"
                                 << QByteArray("/main/tform_main.btn_process.html");
}

void ChannelTest::viewerReceivesTheRecordByteForByte() {
    QFETCH(QString, control);
    QFETCH(QByteArray, pagePath);
    Sandbox sandbox;
    TestWindow w;
    w.TestWaits();
    InstallF1Help(w.window.get(), w.system);
    w.window->show();
    w.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
    w.Control(control)->setFocus();
    QTest::keyClick(w.Control(control), Qt::Key_F1);
    QVERIFY2(w.presenter->shown.empty(),
             w.presenter->shown.empty() ? "" : qPrintable(Text(w.presenter->shown[0])));
    const auto requests = sandbox.Requests();
    QCOMPARE(requests.size(), size_t{1});
    QCOMPARE(requests[0], ExpectedRecord(QFile::encodeName(sandbox.HelpFilePath()), pagePath));
    QCOMPARE(sandbox.ViewerStarts(), 1);
    QVERIFY(sandbox.ViewerLog().contains(QStringLiteral("request ok")));
}

void ChannelTest::everyReplyCode_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");  // empty: no box
    const QString wrong = QStringLiteral("Something is wrong with lhelp");
    const QString entry =
        QStringLiteral("lhelp can not find the help entry \"/main/tform_main.btn_save.html\"");
    QTest::newRow("0 error") << QByteArray("0") << wrong;
    QTest::newRow("1 no answer") << QByteArray("1") << kNoResponse;
    QTest::newRow("2 unknown") << QByteArray("2") << wrong;
    QTest::newRow("3 success") << QByteArray("3") << QString();
    QTest::newRow("4 invalid file") << QByteArray("4") << QStringLiteral("FILE");
    QTest::newRow("5 invalid URL") << QByteArray("5") << entry;
    QTest::newRow("6 invalid context") << QByteArray("6") << entry;
    QTest::newRow("7 any other") << QByteArray("7") << wrong;
    QTest::newRow("4294967295 any other") << QByteArray("4294967295") << wrong;
}

void ChannelTest::everyReplyCode() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    Sandbox sandbox;
    sandbox.SetReply(reply);
    TestWindow w;
    w.TestWaits();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_save.html");
    if (text.isEmpty()) {
        QVERIFY(shown.empty());
        return;
    }
    if (text == QLatin1String("FILE")) {
        text = QStringLiteral("lhelp can not open the file \"%1\"").arg(sandbox.HelpFilePath());
    }
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Title(shown[0]), kViewerTitle);
    QCOMPARE(Text(shown[0]), text);
}

void ChannelTest::viewerThatNeverOpensItsEndpoint() {
    Sandbox sandbox;
    qputenv("ORVEL_TEST_VIEWER_OPEN", "never");
    TestWindow w;
    w.TestWaits();
    bool eventRan = false;
    QTimer::singleShot(0, w.window.get(), [&] { eventRan = true; });
    QElapsedTimer clock;
    clock.start();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    const qint64 elapsed = clock.elapsed();
    // 41 checks 20 ms apart with no event handled; then the answer comes at
    // once instead of after the reply wait.
    QVERIFY(!eventRan);
    QVERIFY2(elapsed >= 41 * 20 && elapsed < kLongWaitMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Text(shown[0]), kNoResponse);
    QCOMPARE(sandbox.ViewerStarts(), 1);
}

void ChannelTest::viewerThatNeverReplies() {
    Sandbox sandbox;
    sandbox.SetReply("never");
    TestWindow w;
    w.TestWaits(20, 600);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(40);
    QElapsedTimer clock;
    clock.start();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    QVERIFY(clock.elapsed() >= 600);
    // Events run after each slice of the wait, the last one included, so the
    // timer is due at least then however slow the machine; that they keep
    // running all along is eventsKeepRunningWhileTheReplyIsAwaited.
    QVERIFY2(ticks >= 1, qPrintable(QString::number(ticks)));
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Title(shown[0]), kViewerTitle);
    QCOMPARE(Text(shown[0]), kNoResponse);
}

void ChannelTest::lateReplyWithinTheWait() {
    Sandbox sandbox;
    sandbox.SetReply("3 300");
    TestWindow w;
    w.TestWaits();
    QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
}

// The window handles its events all through the wait for a reply. The reply
// comes from the fifth tick of a timer of the window, so it comes only if
// five ticks are handled during the wait; the answer shows it was, at any
// speed of the machine.
void ChannelTest::eventsKeepRunningWhileTheReplyIsAwaited() {
    Sandbox sandbox;
    sandbox.SetReply("never");
    TestWindow w;
    w.TestWaits();
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        if (++ticks == 5) {
            const auto reply = EncodeReply(3);
            QCOMPARE(
                LocalSend(ReplyEndpoint(),
                          QByteArray(reinterpret_cast<const char*>(reply.data()), reply.size())),
                SendResult::Delivered);
        }
    });
    timer.start(40);
    QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(sandbox.Requests().size(), size_t{1});
}

void ChannelTest::replyAfterTheWaitIsNotTakenForTheNextRequest() {
    Sandbox sandbox;
    sandbox.SetReply("5 1500");
    TestWindow w;
    w.TestWaits(20, 300);
    QCOMPARE(Text(Ask(w, "orvel/main/tform_main.btn_open.html").at(0)), kNoResponse);
    // The late 5 is at the reply endpoint before the next request goes out.
    QVERIFY(sandbox.WaitForLog(QStringLiteral("reply 5"), kLongWaitMs));
    sandbox.SetReply("3");
    w.TestWaits();
    QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
}

void ChannelTest::viewerThatEndedIsStartedAgain() {
    Sandbox sandbox;
    qputenv("ORVEL_TEST_VIEWER_REQUESTS", "1");
    TestWindow w;
    w.TestWaits();
    QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
    QVERIFY(sandbox.WaitForLog(QStringLiteral("end"), kLongWaitMs));
    const std::string channel = w.connector->client().ChannelNameInUse();
    QTRY_VERIFY_WITH_TIMEOUT(!LocalEndpointExists(LocalEndpointPath(channel)), kLongWaitMs);
    QVERIFY(Ask(w, "orvel/general instructions.html").empty());
    QCOMPARE(sandbox.ViewerStarts(), 2);
    QCOMPARE(sandbox.Requests().size(), size_t{2});
    QCOMPARE(w.connector->client().ChannelNameInUse(), channel);
}

void ChannelTest::viewerThatOpensAfterTheStartWait() {
    Sandbox sandbox;
    // It opens only when told, after the start wait is over.
    qputenv("ORVEL_TEST_VIEWER_OPEN", "asked");
    TestWindow w;
    w.TestWaits();
    QCOMPARE(Text(Ask(w, "orvel/main/tform_main.btn_open.html").at(0)), kNoResponse);
    sandbox.LetViewerOpen();
    const std::string channel = w.connector->client().ChannelNameInUse();
    QTRY_VERIFY_WITH_TIMEOUT(LocalEndpointExists(LocalEndpointPath(channel)), kLongWaitMs);
    // The viewer is running: it gets the next request and no second one starts.
    QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
    QCOMPARE(sandbox.ViewerStarts(), 1);
}

void ChannelTest::viewerOutsideTheSearchIsNotRun_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("plantIn");  // relative to the working folder
    QTest::newRow("working folder, empty PATH entry") << QByteArray("EMPTY::EMPTY") << ".";
    QTest::newRow("working folder, dot on PATH") << QByteArray(".:EMPTY") << ".";
    QTest::newRow("relative PATH folder") << QByteArray("tools:EMPTY") << "tools";
}

void ChannelTest::viewerOutsideTheSearchIsNotRun() {
    QFETCH(QByteArray, path);
    QFETCH(QString, plantIn);
    Sandbox sandbox;
    QDir().mkpath(plantIn);
    QVERIFY(QFile::copy(QStringLiteral(ORVEL_TEST_VIEWER_FOLDER "/lhelp"),
                        plantIn + QStringLiteral("/lhelp")));
    sandbox.SetPath(path);
    TestWindow w;
    w.TestWaits();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Title(shown[0]), kViewerTitle);
    QCOMPARE(Text(shown[0]),
             QStringLiteral("The chm viewer program lhelp was not found at \"lhelp\""));
    QCOMPARE(sandbox.ViewerStarts(), 0);
}

void ChannelTest::tooLongFileNameIsRefused() {
    // A working folder whose absolute path, with the help file, is longer
    // than the 512 bytes a field can hold.
    Sandbox sandbox(true, QStringLiteral("/") + QString(200, QLatin1Char('a')) +
                              QStringLiteral("/") + QString(200, QLatin1Char('b')) +
                              QStringLiteral("/") + QString(120, QLatin1Char('c')));
    QVERIFY(QFile::encodeName(sandbox.HelpFilePath()).size() > 512);
    TestWindow w;
    w.TestWaits();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Title(shown[0]), kViewerTitle);
    QCOMPARE(Text(shown[0]),
             QStringLiteral("The help file name \"%1\" is too long to send to lhelp")
                 .arg(sandbox.HelpFilePath()));
    QCOMPARE(sandbox.ViewerStarts(), 0);
}

namespace {

sockaddr_un SocketAddress(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    return address;
}

// A socket connected to the endpoint at path, or -1.
int ConnectedSocket(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = SocketAddress(path);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return -1;
    }
    return fd;
}

// A process of another account (nobody) that tries to reach the reply
// endpoint at path and answer 3 there; the outcome is its exit status: 0 it
// wrote the reply, 4 it could not connect.
pid_t AnswerAsAnotherUser(const QByteArray& path) {
    const pid_t other = ::fork();
    if (other != 0) {
        return other;
    }
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(3);
    }
    const int fd = ConnectedSocket(path);
    if (fd < 0) {
        ::_exit(4);
    }
    // The program may drop the connection before the write: that is the
    // check at work, so the outcome of the write is not looked at.
    ::signal(SIGPIPE, SIG_IGN);
    const auto reply = EncodeReply(3);
    [[maybe_unused]] auto written = ::write(fd, reply.data(), reply.size());
    ::_exit(0);
}

// Whether other accounts may pass through every folder above path.
bool OthersCanReach(const QString& path) {
    for (QDir dir = QFileInfo(path).dir(); !dir.isRoot(); dir.cdUp()) {
        struct stat info {};
        if (::stat(QFile::encodeName(dir.absolutePath()).constData(), &info) != 0 ||
            (info.st_mode & S_IXOTH) == 0) {
            return false;
        }
    }
    return true;
}

int ExitStatus(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void ChannelTest::endpointsHearOnlyThisUser() {
    Sandbox sandbox;
    sandbox.SetReply("never");
    TestWindow w;
    w.TestWaits(20, 1500);
    // The endpoints are for their owner only, in a folder only the owner can
    // enter.
    bool checked = false;
    QTimer::singleShot(100, w.window.get(), [&] {
        for (const QString& path :
             {ReplyEndpoint(), LocalEndpointPath(w.connector->client().ChannelNameInUse())}) {
            QCOMPARE(QFileInfo(path).absolutePath(), sandbox.RuntimeFolder());
            struct stat info {};
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0);
            QVERIFY(S_ISSOCK(info.st_mode));
            QCOMPARE(info.st_mode & 077, 0u);
            QCOMPARE(info.st_uid, ::geteuid());
        }
        struct stat folder {};
        QVERIFY(::lstat(QFile::encodeName(sandbox.RuntimeFolder()).constData(), &folder) == 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        checked = true;
    });
    pid_t closedOut = -1, openedUp = -1;
    int closedOutStatus = -1;
    // The sandbox's own folder is opened up below; the folders above it must
    // let others through already.
    const QString sandboxFolder = QFileInfo(sandbox.RuntimeFolder()).absolutePath();
    const bool openable = OthersCanReach(sandboxFolder);
    if (::geteuid() == 0) {
        // Another account cannot reach the reply endpoint through the folder;
        // and with folder and endpoint opened up it gets through, answers 3,
        // and is still not heard.
        QTimer::singleShot(150, w.window.get(), [&] {
            closedOut = AnswerAsAnotherUser(QFile::encodeName(ReplyEndpoint()));
        });
        QTimer::singleShot(300, w.window.get(), [&] {
            // The path first: a runtime folder opened up is no longer one the
            // channel would choose.
            // The first account must have tried before anything is opened
            // up: a slow start (under an emulator) would otherwise find the
            // way already open.
            if (closedOut > 0) {
                closedOutStatus = ExitStatus(closedOut);
            }
            if (!openable) {
                return;
            }
            const QByteArray reply = QFile::encodeName(ReplyEndpoint());
            for (const QString& folder : {sandboxFolder, sandbox.RuntimeFolder()}) {
                ::chmod(QFile::encodeName(folder).constData(), 0711);
            }
            ::chmod(reply.constData(), 0777);
            openedUp = AnswerAsAnotherUser(reply);
        });
    }
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    ::chmod(QFile::encodeName(sandbox.RuntimeFolder()).constData(), 0700);
    QVERIFY(checked);
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Text(shown[0]), kNoResponse);
    if (::geteuid() == 0) {
        QVERIFY(closedOut > 0);
        QCOMPARE(closedOutStatus, 4);  // stopped at the folder
        if (openable) {
            QVERIFY(openedUp > 0);
            QCOMPARE(ExitStatus(openedUp), 0);  // it did get through to the endpoint
        } else {
            qInfo(
                "the temporary folder is closed to others: the reply through an opened "
                "endpoint is not tried");
        }
    } else {
        qInfo("not root: the foreign-user reply is not tried");
    }
}

// Both endpoints go with the processes that made them, and one that a
// process left behind (a socket file nobody listens on) is replaced, so the
// first F1 works.
void ChannelTest::endpointsGoWithTheirProgramsAndStaleOnesAreReplaced() {
    Sandbox sandbox;
    const std::string name = ThisProcessChannel();
    for (const std::string& left : {name, ReplyEndpointName(name)}) {
        const QByteArray path = QFile::encodeName(LocalEndpointPath(left));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = SocketAddress(path);
        QVERIFY(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);
        QVERIFY(LocalEndpointExists(QFile::decodeName(path)));
    }
    {
        TestWindow w;
        w.TestWaits();
        QVERIFY(Ask(w, "orvel/main/tform_main.btn_open.html").empty());
        QCOMPARE(sandbox.ViewerStarts(), 1);
        QCOMPARE(sandbox.RuntimeFolderEntries().size(), 2);
    }
    // The window is gone, and with it the reply endpoint; the viewer's goes
    // when it ends.
    QCOMPARE(sandbox.RuntimeFolderEntries(), QStringList{QString::fromStdString(name)});
    sandbox.EndViewers();
    QCOMPARE(sandbox.RuntimeFolderEntries(), QStringList());
}

void ChannelTest::unusableFolderSaysSoAtOnce_data() {
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("reason");
    QTest::newRow("plain file") << "file"
                                << "it is not a folder";
    QTest::newRow("link to a folder of the user's") << "link"
                                                    << "it is a link";
    QTest::newRow("folder others can enter") << "open"
                                             << "other users can enter it";
}

// Without a runtime folder the endpoints go in a folder of the user's in the
// temporary folder; whatever stands there in its place, F1 says so at once,
// with no viewer started and no wait.
void ChannelTest::unusableFolderSaysSoAtOnce() {
    QFETCH(QString, made);
    QFETCH(QString, reason);
    Sandbox sandbox;
    const QString temporary = sandbox.WorkFolder() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(temporary));
    const QString folder = temporary + QStringLiteral("/orvelwords-%1").arg(::geteuid());
    const QByteArray at = QFile::encodeName(folder);
    if (made == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (made == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(sandbox.RuntimeFolder()));
        QVERIFY(QFile::link(sandbox.RuntimeFolder(), folder));
    } else {
        QVERIFY(::mkdir(at.constData(), 0700) == 0 && ::chmod(at.constData(), 0755) == 0);
    }
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    TestWindow w;
    w.TestWaits(20, kLongWaitMs);
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    qputenv("TMPDIR", previousTemporary);
    if (previousTemporary.isEmpty()) {
        qunsetenv("TMPDIR");
    }
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Title(shown[0]), kViewerTitle);
    QCOMPARE(
        Text(shown[0]),
        QStringLiteral("The help channel cannot use the folder \"%1\": %2").arg(folder, reason));
    QCOMPARE(sandbox.ViewerStarts(), 0);
}

// Inside an event loop Qt accepts the connection, reads the bytes and sees the
// sender's close before anyone asks for the message; the message must still
// come through (the viewer receives every request that way).
void ChannelTest::messageWhoseSenderClosedWhileEventsRanIsKept() {
    Sandbox sandbox;
    const QString path = LocalEndpointPath("orvel_receiver_test");
    LocalReceiver receiver;
    QVERIFY(receiver.Listen(path));
    QCOMPARE(LocalSend(path, QByteArray("one message")), SendResult::Delivered);
    QTest::qWait(200);
    const auto bytes = receiver.Take(1000, 64);
    QVERIFY(bytes);
    QCOMPARE(*bytes, QByteArray("one message"));
}

void ChannelTest::helpFileFromAnyWorkingFolder_data() {
    QTest::addColumn<bool>("inWork");
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<bool>("inData");
    QTest::addColumn<QString>("sent");  // the folder whose file is sent; empty: none is
    QTest::newRow("working folder first") << true << true << true << "work";
    QTest::newRow("beside the program") << false << true << true << "prefix/bin";
    QTest::newRow("installed data folder") << false << false << true << "prefix/share/orvelwords";
    QTest::newRow("nowhere") << false << false << false << "";
}

// Started in a folder without DadUR/ (from a menu, a terminal in the home
// folder), F1 finds the help file beside the program or in the data folder
// of the prefix the program is installed in.
void ChannelTest::helpFileFromAnyWorkingFolder() {
    QFETCH(bool, inWork);
    QFETCH(bool, besideProgram);
    QFETCH(bool, inData);
    QFETCH(QString, sent);
    Sandbox sandbox(inWork);
    const QString program = sandbox.MakeFolder(QStringLiteral("prefix/bin"), besideProgram);
    sandbox.MakeFolder(QStringLiteral("prefix/share/orvelwords"), inData);
    TestWindow w;
    w.TestWaits();
    w.database->setFallbackFolders(HelpFileFolders(QFile::encodeName(program).toStdString()));
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    if (sent.isEmpty()) {
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(Text(shown[0]),
                 QStringLiteral("chm help file \"./DadUR/trial.ldp.chm\" not found"));
        QCOMPARE(sandbox.ViewerStarts(), 0);
        return;
    }
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(Text(shown[0])));
    const QString folder =
        sent == QLatin1String("work") ? sandbox.WorkFolder() : sandbox.MakeFolder(sent);
    const auto requests = sandbox.Requests();
    QCOMPARE(requests.size(), size_t{1});
    QCOMPARE(requests[0], ExpectedRecord(QFile::encodeName(folder + "/DadUR/trial.ldp.chm"),
                                         "/main/tform_main.btn_open.html"));
}

void ChannelTest::channelNameOfAProgramInAnyFolder_data() {
    QTest::addColumn<QByteArray>("folder");  // bytes of the folder's name
    QTest::newRow("ASCII") << QByteArray("bin");
    QTest::newRow("accented and CJK") << QByteArray("w\xc3\xb6rds \xc3\xb1 \xe4\xb8\xad");
    QTest::newRow("not UTF-8") << QByteArray("Latin-1 w\xf6rds \xff");
}

// The program's part of the name comes from its file whatever the folder's
// name: a program started in its own folder, as scripts/run starts it.
void ChannelTest::channelNameOfAProgramInAnyFolder() {
#ifdef ORVEL_UNDER_QEMU_USER
    QSKIP(
        "under qemu-user the viewer's folder holds a script that starts the viewer's own "
        "file, so a copy of it does not run under the copy's name");
#endif
    QFETCH(QByteArray, folder);
    Sandbox sandbox;
    const QByteArray where = QFile::encodeName(sandbox.WorkFolder()) + '/' + folder;
    QVERIFY(::mkdir(where.constData(), 0700) == 0);
    const QByteArray program = where + "/Orvelwords";
    // Qt cannot remove what it cannot name: these go by their bytes.
    const auto removeThem = qScopeGuard([&] {
        ::unlink(program.constData());
        ::rmdir(where.constData());
    });
    QVERIFY(QFile::copy(QStringLiteral(ORVEL_TEST_VIEWER_FOLDER "/lhelp"),
                        sandbox.WorkFolder() + QStringLiteral("/copied")));
    QVERIFY(
        ::rename(QFile::encodeName(sandbox.WorkFolder() + QStringLiteral("/copied")).constData(),
                 program.constData()) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(where.constData()) != 0) {
            ::_exit(3);
        }
        ::execl("./Orvelwords", "./Orvelwords", "--channel-name", static_cast<char*>(nullptr));
        ::_exit(4);
    }
    QCOMPARE(ExitStatus(child), 0);
    QCOMPARE(sandbox.ViewerLog(),
             QStringList{QStringLiteral("channel orvelwords_lhlpctl_%1").arg(child)});
}

void ChannelTest::receiverTakesOneBytePastItsMostAtMost_data() {
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("taken");
    QTest::newRow("shorter") << 3 << 3;
    QTest::newRow("exactly the most") << 4 << 4;
    QTest::newRow("one byte more") << 5 << 5;
    QTest::newRow("far more") << 4 * 1024 * 1024 << 5;
}

void ChannelTest::receiverTakesOneBytePastItsMostAtMost() {
    QFETCH(int, sent);
    QFETCH(int, taken);
    Sandbox sandbox;
    const QString path = LocalEndpointPath("orvel_receiver_test");
    LocalReceiver receiver;
    QVERIFY(receiver.Listen(path));
    // The sender runs in its own process: a big message fills the
    // connection long before the receiver takes it.
    const QByteArray at = QFile::encodeName(path);
    const std::string message(static_cast<size_t>(sent), 'x');
    const pid_t sender = ::fork();
    if (sender == 0) {
        // Cut off part way is what the big one expects.
        ::signal(SIGPIPE, SIG_IGN);
        const int fd = ConnectedSocket(at);
        if (fd < 0) {
            ::_exit(4);
        }
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    const auto bytes = receiver.Take(kLongWaitMs, 4);
    QCOMPARE(ExitStatus(sender), 0);
    QVERIFY(bytes);
    QCOMPARE(bytes->size(), taken);
}

// A viewer that goes on writing after its code: the program takes five bytes,
// cuts the connection, and says the reply is wrong.
void ChannelTest::replyThatGoesOnIsWrongAndCutOff() {
    Sandbox sandbox;
    sandbox.SetReply("stream");
    TestWindow w;
    w.TestWaits();
    const auto shown = Ask(w, "orvel/main/tform_main.btn_open.html");
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(Text(shown[0]), QStringLiteral("Something is wrong with lhelp"));
    const auto streamed = [&sandbox]() -> qint64 {
        for (const QString& line : sandbox.ViewerLog()) {
            if (line.startsWith(QLatin1String("streamed "))) {
                return line.section(QLatin1Char(' '), 1).toLongLong();
            }
        }
        return -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(streamed() != -1, kLongWaitMs);
    // No more than the connection's buffers hold went out before the cut.
    QVERIFY2(streamed() > 0 && streamed() < 16 * 1024 * 1024,
             qPrintable(QString::number(streamed())));
}

QTEST_MAIN(ChannelTest)
#include "channel_test.moc"
