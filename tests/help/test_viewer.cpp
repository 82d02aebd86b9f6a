// A stand-in for the help viewer, started by the connector under test as
// "lhelp --ipcname N". It opens the request endpoint N, checks every record,
// and answers on N + "client" as the test tells it.
//
// The test talks to it through the folder named by ORVEL_TEST_VIEWER_DIR:
//   viewer.log     written: "start PID NAME", then "request ok|bad" per record
//                  and "reply CODE" once each reply has been delivered
//   requests.bin   written: each record received, after its 32-bit length
//   reply          read at each request: "CODE", "CODE DELAY_MS", "never" or
//                  "stream" (the code and then bytes without end, until the
//                  program cuts the connection; logged "streamed BYTES")
//                  (no file: 3, success)
//   open           with ORVEL_TEST_VIEWER_OPEN=asked: when it appears the
//                  viewer opens its endpoint
//   quit           when it appears the viewer closes its endpoint and ends
// and at start through the environment:
//   ORVEL_TEST_VIEWER_OPEN      "never", "asked", or the delay in ms before
//                               opening
//   ORVEL_TEST_VIEWER_REQUESTS  end after answering this many requests
// It ends by itself after 60 s at the latest. "lhelp --channel-name" only
// logs "channel NAME", the channel name the connector makes in this process.
#include <cstdio>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include "help/help_protocol.h"
#include "help/lhelp_connector.h"
#include "help/local_socket_channel.h"

using namespace orvel::help;

namespace {

QDir g_dir;

void Log(const QByteArray& line) {
    QFile file(g_dir.filePath(QStringLiteral("viewer.log")));
    if (file.open(QIODevice::Append)) {
        file.write(line + '\n');
    }
}

void Record(const QByteArray& bytes) {
    QFile file(g_dir.filePath(QStringLiteral("requests.bin")));
    if (file.open(QIODevice::Append)) {
        auto size = EncodeReply(static_cast<std::uint32_t>(bytes.size()));
        file.write(reinterpret_cast<const char*>(size.data()), size.size());
        file.write(bytes);
    }
}

QByteArray ReadControl(const char* name) {
    QFile file(g_dir.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

bool QuitAsked() {
    return g_dir.exists(QStringLiteral("quit"));
}

// Sleeps for ms, or until the test asks to quit.
bool Pause(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired()) {
        if (QuitAsked()) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, until.remainingTime())));
    }
    return true;
}

// Connects to path and writes a reply code followed by more and more bytes
// until the other end stops taking them or the test ends; what was written.
qint64 Stream(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(2000)) {
        return -1;
    }
    const auto code = EncodeReply(3);
    const QByteArray chunk = QByteArray(reinterpret_cast<const char*>(code.data()), code.size()) +
                             QByteArray(64 * 1024, 'x');
    qint64 handed = 0;
    QDeadlineTimer limit(30000);
    while (!limit.hasExpired() && !QuitAsked() && socket.state() == QLocalSocket::ConnectedState) {
        // Never far ahead of what the connection takes.
        if (socket.bytesToWrite() < 4 * chunk.size() && socket.write(chunk) > 0) {
            handed += chunk.size();
        }
        socket.waitForBytesWritten(100);
    }
    return handed - socket.bytesToWrite();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    g_dir = QDir(QString::fromLocal8Bit(qgetenv("ORVEL_TEST_VIEWER_DIR")));
    if (args.contains(QStringLiteral("--channel-name"))) {
        Log("channel " + QByteArray::fromStdString(
                             ChannelName(LHelpConnector::processEnvironment().programFileName,
                                         QCoreApplication::applicationPid())));
        return 0;
    }
    const qsizetype at = args.indexOf(QStringLiteral("--ipcname"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: lhelp --ipcname NAME\n");
        return 2;
    }
    const std::string name = args[at + 1].toStdString();
    Log("start " + QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
        QByteArray::fromStdString(name));

    QDeadlineTimer lifetime(60000);
    const QByteArray open = qgetenv("ORVEL_TEST_VIEWER_OPEN");
    if (open == "never") {
        Pause(static_cast<int>(lifetime.remainingTime()));
        return 0;
    }
    if (open == "asked") {
        while (!g_dir.exists(QStringLiteral("open"))) {
            if (lifetime.hasExpired() || !Pause(20)) {
                return 0;
            }
        }
    } else if (!Pause(open.toInt())) {
        return 0;
    }
    LocalReceiver requests;
    if (!requests.Listen(LocalEndpointPath(name))) {
        Log("listen failed");
        return 1;
    }
    const QByteArray limit = qgetenv("ORVEL_TEST_VIEWER_REQUESTS");
    int answersLeft = limit.isEmpty() ? -1 : limit.toInt();
    const QString replyPath = LocalEndpointPath(ReplyEndpointName(name));

    while (!lifetime.hasExpired() && !QuitAsked() && answersLeft != 0) {
        auto bytes = requests.Take(50, kRequestRecordSize);
        if (!bytes) {
            continue;
        }
        Record(*bytes);
        const auto request = ParseRequestRecord(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes->constData()), bytes->size()));
        const bool good = request && request->type == kRequestShowUrl &&
                          QDir::isAbsolutePath(QString::fromStdString(request->fileName));
        Log(good ? "request ok" : "request bad");

        const QByteArray reply = ReadControl("reply");
        if (reply == "never") {
            continue;
        }
        if (reply == "stream") {
            Log("streamed " + QByteArray::number(Stream(replyPath)));
            continue;
        }
        const QList<QByteArray> parts = reply.split(' ');
        std::uint32_t code = reply.isEmpty() ? 3 : parts[0].toUInt();
        if (!good) {
            code = static_cast<std::uint32_t>(ReplyCode::Error);
        }
        if (parts.size() > 1 && !Pause(parts[1].toInt())) {
            break;
        }
        const auto encoded = EncodeReply(code);
        if (LocalSend(replyPath, QByteArray(reinterpret_cast<const char*>(encoded.data()),
                                            encoded.size())) == SendResult::Delivered) {
            Log("reply " + QByteArray::number(code));
        }
        if (answersLeft > 0) {
            --answersLeft;
        }
    }
    Log("end");
    return 0;
}
