#include "help/local_socket_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "help/channel_folder.h"
#include "help/help_protocol.h"

namespace orvel::help {

namespace {

// A sender connects, writes a few bytes and closes at once; one that takes
// longer than this is not waited for.
constexpr int kMessageReadLimitMs = 1000;
constexpr int kSendLimitMs = 2000;

bool PeerIsThisUser(qintptr descriptor) {
    if (descriptor < 0) {
        return false;
    }
    uid_t uid = static_cast<uid_t>(-1);
#ifdef __linux__
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
        0) {
        return false;
    }
    uid = credentials.uid;
#else
    gid_t gid;
    if (::getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0) {
        return false;
    }
#endif
    return uid == ::geteuid();
}

}  // namespace

void SameUserServer::incomingConnection(quintptr socketDescriptor) {
    const auto descriptor = static_cast<qintptr>(socketDescriptor);
    if (!PeerIsThisUser(descriptor)) {
        ::close(static_cast<int>(descriptor));
        return;
    }
    QLocalServer::incomingConnection(socketDescriptor);
}

QString LocalEndpointPath(const std::string& name) {
    const ChannelFolder folder = CurrentChannelFolder();
    if (folder.path.empty() || name.empty()) {
        return {};
    }
    return QFile::decodeName(QByteArray::fromStdString(folder.path)) + QLatin1Char('/') +
           QString::fromStdString(name);
}

bool LocalEndpointExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    return S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

LocalReceiver::LocalReceiver() = default;
LocalReceiver::~LocalReceiver() = default;

bool LocalReceiver::Listen(const QString& path) {
    Close();
    if (path.isEmpty()) {
        return false;
    }
    server_ = std::make_unique<SameUserServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only a socket of this user is replaced; QLocalServer refuses to listen
    // on any other file that is in the way.
    if (LocalEndpointExists(path)) {
        QLocalServer::removeServer(path);
    }
    if (!server_->listen(path)) {
        server_.reset();
        return false;
    }
    return true;
}

void LocalReceiver::Close() {
    server_.reset();
}

bool LocalReceiver::Listening() const {
    return server_ && server_->isListening();
}

std::optional<QByteArray> LocalReceiver::Take(int timeoutMs, qsizetype maxBytes) {
    if (!Listening()) {
        QThread::msleep(static_cast<unsigned long>(std::max(timeoutMs, 0)));
        return std::nullopt;
    }
    QDeadlineTimer deadline(std::max(timeoutMs, 0));
    while (true) {
        if (!server_->hasPendingConnections() &&
            !server_->waitForNewConnection(static_cast<int>(deadline.remainingTime()))) {
            return std::nullopt;
        }
        if (!server_->hasPendingConnections()) {
            // Only another user's connection came, and it was dropped.
            if (deadline.hasExpired()) {
                return std::nullopt;
            }
            continue;
        }
        std::unique_ptr<QLocalSocket> socket(server_->nextPendingConnection());
        if (!socket) {
            return std::nullopt;
        }
        socket->setParent(nullptr);
        // Never more than one byte past the most: that byte tells a message
        // that is too long, and the rest is never read.
        QByteArray bytes;
        const auto readSome = [&] {
            bytes += socket->read(maxBytes + 1 - bytes.size());
            return bytes.size() > maxBytes;
        };
        QDeadlineTimer readLimit(kMessageReadLimitMs);
        while (!readSome()) {
            if (socket->state() != QLocalSocket::ConnectedState || readLimit.hasExpired()) {
                break;
            }
            socket->waitForReadyRead(static_cast<int>(readLimit.remainingTime()));
        }
        if (bytes.size() <= maxBytes) {
            readSome();
        }
        socket->abort();
        return bytes;
    }
}

void LocalReceiver::DiscardPending() {
    if (!Listening()) {
        return;
    }
    while (server_->hasPendingConnections() || server_->waitForNewConnection(0)) {
        delete server_->nextPendingConnection();
    }
}

SendResult LocalSend(const QString& path, const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kSendLimitMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? SendResult::NoListener
                   : SendResult::Failed;
    }
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return SendResult::ForeignPeer;
    }
    if (socket.write(bytes) != bytes.size()) {
        socket.abort();
        return SendResult::Failed;
    }
    QDeadlineTimer limit(kSendLimitMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(limit.remainingTime()))) {
            socket.abort();
            return SendResult::Failed;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(static_cast<int>(limit.remainingTime()));
    }
    return SendResult::Delivered;
}

bool LocalSocketChannel::RequestEndpointExists(const std::string& name) {
    return LocalEndpointExists(LocalEndpointPath(name));
}

std::optional<std::string> LocalSocketChannel::SetUp(const std::string& name) {
    requestOpen_ = false;
    const ChannelFolder folder = CurrentChannelFolder();
    if (folder.path.empty()) {
        requestPath_.clear();
        replyPath_.clear();
        replies_.Close();
        return folder.problem;
    }
    requestPath_ = LocalEndpointPath(name);
    replyPath_ = LocalEndpointPath(ReplyEndpointName(name));
    replies_.Listen(replyPath_);
    // A viewer is about to be started, so a request endpoint under this name
    // is one that a process of this user left behind (the name holds this
    // process's id): a socket file nobody listens on, or at most a viewer
    // of a program that has ended. It gives way to the new viewer.
    if (LocalEndpointExists(requestPath_)) {
        QFile::remove(requestPath_);
    }
    return std::nullopt;
}

bool LocalSocketChannel::OpenRequestSide() {
    requestOpen_ = !requestPath_.isEmpty() && LocalEndpointExists(requestPath_);
    return requestOpen_;
}

bool LocalSocketChannel::Send(std::span<const std::uint8_t> bytes) {
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    const SendResult result = LocalSend(requestPath_, data);
    if (result == SendResult::NoListener) {
        // The viewer ended without removing its endpoint. Removing it lets the
        // next request start a new viewer.
        requestOpen_ = false;
        if (LocalEndpointExists(requestPath_)) {
            QFile::remove(requestPath_);
        }
    }
    return result == SendResult::Delivered;
}

std::optional<std::vector<std::uint8_t>> LocalSocketChannel::WaitForMessage(
    std::chrono::milliseconds timeout) {
    auto bytes = replies_.Take(static_cast<int>(timeout.count()), kReplySize);
    if (!bytes) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void LocalSocketChannel::DiscardPending() {
    replies_.DiscardPending();
}

std::unique_ptr<HelpChannel> MakePlatformHelpChannel() {
    return std::make_unique<LocalSocketChannel>();
}

}  // namespace orvel::help
