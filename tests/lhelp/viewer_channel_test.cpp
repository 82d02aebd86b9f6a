// The real viewer through the real channel of the platform (local sockets, or
// hidden windows and WM_COPYDATA on Windows), spoken by the program's own side
// of it: lhelp started as the program starts it, one request record for each
// reply code sent to its endpoint, and the code read back from the reply
// endpoint.
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "help/help_channel.h"
#include "help/help_protocol.h"

using namespace orvel::help;

namespace {

QByteArray Bytes(const RequestRecord& record) {
    return QByteArray(reinterpret_cast<const char*>(record.data()),
                      static_cast<qsizetype>(record.size()));
}

QByteArray Record(const QString& file, const QByteArray& page) {
    return Bytes(BuildRequestRecord(file.toStdString(), page.toStdString()));
}

}  // namespace

class ViewerChannelTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void replyCodes_data();
    void replyCodes();

  private:
    QString nonAsciiFolder() const {
        return dir_.filePath(QStringLiteral("Hilfe f\u00fcr J\u00fcrgen"));
    }

    QTemporaryDir dir_;
    QProcess viewer_;
    std::string name_;
    std::unique_ptr<HelpChannel> channel_ = MakePlatformHelpChannel();
};

void ViewerChannelTest::initTestCase() {
#ifdef ORVEL_UNDER_QEMU_USER
    QSKIP(
        "not applicable under qemu-user: QProcess starts a program with clone(CLONE_PIDFD), "
        "which qemu-user refuses");
#endif
    QVERIFY(dir_.isValid());
    // The endpoints go in a folder of the test's own, closed to others as a
    // session's runtime folder is.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    name_ = ChannelName("viewer_channel_test", QCoreApplication::applicationPid());
    channel_->SetUp(name_);
    // The same help file under a path with non-ASCII letters.
    QVERIFY(QDir().mkpath(nonAsciiFolder()));
    QVERIFY(QFile::copy(QStringLiteral(ORVEL_HELP_FILE),
                        nonAsciiFolder() + QStringLiteral("/trial.ldp.chm")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    viewer_.setProcessEnvironment(environment);
    viewer_.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer_.start(QStringLiteral(ORVEL_LHELP),
                  {QStringLiteral("--ipcname"), QString::fromStdString(name_)});
    QVERIFY(viewer_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(channel_->RequestEndpointExists(name_), 20000);
    QVERIFY(channel_->OpenRequestSide());
}

void ViewerChannelTest::cleanupTestCase() {
    viewer_.kill();
    viewer_.waitForFinished();
}

void ViewerChannelTest::replyCodes_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<uint>("code");
    const QString file = QStringLiteral(ORVEL_HELP_FILE);
    QByteArray unknown = Record(file, "/general instructions.html");
    unknown[0] = 2;

    QTest::newRow("3 shown") << Record(file, "/main/tform_main.btn_open.html") << 3u;
    QTest::newRow("3 shown again, in the same viewer")
        << Record(file, "/main/tform_main.btn_save.html") << 3u;
    QTest::newRow("3 a path with non-ASCII letters, sent as UTF-8")
        << Record(nonAsciiFolder() + QStringLiteral("/trial.ldp.chm"), "/general instructions.html")
        << 3u;
    QTest::newRow("4 no such file")
        << Record(file + QStringLiteral(".gone"), "/general instructions.html") << 4u;
    QTest::newRow("4 a file that is no help file")
        << Record(QStringLiteral(ORVEL_HELP_PAGES "/help.css"), "/help.css") << 4u;
    QTest::newRow("5 no such page") << Record(file, "/main/tform_main.btn_close.html") << 5u;
    QTest::newRow("0 too short") << QByteArray(1000, '\0') << 0u;
    QTest::newRow("0 field without its zero") << QByteArray(1036, 'x') << 0u;
    QTest::newRow("2 unknown request type") << unknown << 2u;
    QTest::newRow("3 still serving after the errors")
        << Record(file, "/main/tform_main.btn_process.html") << 3u;
}

void ViewerChannelTest::replyCodes() {
    QFETCH(QByteArray, message);
    QFETCH(uint, code);
    QVERIFY(channel_->Send(
        std::span(reinterpret_cast<const std::uint8_t*>(message.constData()), message.size())));
    const auto reply = channel_->WaitForMessage(std::chrono::milliseconds(10000));
    QVERIFY(reply);
    const auto parsed = ParseReply(*reply);
    QVERIFY(parsed);
    QCOMPARE(*parsed, code);
    QCOMPARE(viewer_.state(), QProcess::Running);
}

QTEST_MAIN(ViewerChannelTest)
#include "viewer_channel_test.moc"
