#include "lhelp/local_viewer_endpoint.h"

#include <memory>

#include <QLocalSocket>
#include <QTimer>

#include "help/help_protocol.h"

namespace orvel::help {

namespace {

// A sender writes its record and closes at once; one that keeps the
// connection open longer, or sends far more than a record, is cut off.
constexpr int kMessageReadLimitMs = 1000;
constexpr qsizetype kMessageSizeLimit = 64 * 1024;

}  // namespace

LocalViewerEndpoint::LocalViewerEndpoint() = default;

LocalViewerEndpoint::~LocalViewerEndpoint() {
    Close();
}

bool LocalViewerEndpoint::Open(const std::string& name, RequestHandler handler) {
    Close();
    const QString path = LocalEndpointPath(name);
    auto server = std::make_unique<SameUserServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (LocalEndpointExists(path)) {
        QLocalServer::removeServer(path);
    }
    if (!server->listen(path)) {
        return false;
    }
    server_ = std::move(server);
    handler_ = std::move(handler);
    replyPath_ = LocalEndpointPath(ReplyEndpointName(name));
    connect(server_.get(), &QLocalServer::newConnection, this,
            &LocalViewerEndpoint::takeConnections);
    return true;
}

void LocalViewerEndpoint::Close() {
    // Closing the server removes its socket file.
    server_.reset();
}

void LocalViewerEndpoint::takeConnections() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        socket->setParent(this);
        // What has come so far; the socket's lambdas own it with the socket.
        auto message = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        const auto read = [socket, message] {
            *message += socket->read(kMessageSizeLimit + 1 - message->size());
            if (message->size() > kMessageSizeLimit) {
                socket->abort();
            }
        };
        const auto finish = [this, socket, message, done, read] {
            if (*done) {
                return;
            }
            *done = true;
            read();
            socket->deleteLater();
            answer(*message);
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        connect(socket, &QLocalSocket::disconnected, socket, finish);
        QTimer::singleShot(kMessageReadLimitMs, socket, [socket] { socket->abort(); });
        // Qt may have read the whole message, close included, before the
        // connection was handed over.
        read();
        if (socket->state() != QLocalSocket::ConnectedState) {
            finish();
        }
    }
}

void LocalViewerEndpoint::answer(const QByteArray& message) {
    if (!handler_) {
        return;
    }
    const std::uint32_t code =
        handler_(std::span(reinterpret_cast<const std::uint8_t*>(message.constData()),
                           static_cast<std::size_t>(message.size())));
    const auto reply = EncodeReply(code);
    LocalSend(replyPath_, QByteArray(reinterpret_cast<const char*>(reply.data()),
                                     static_cast<qsizetype>(reply.size())));
}

std::unique_ptr<ViewerEndpoint> MakePlatformViewerEndpoint() {
    return std::make_unique<LocalViewerEndpoint>();
}

}  // namespace orvel::help
