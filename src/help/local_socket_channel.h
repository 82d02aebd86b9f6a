// The help channel over Unix-domain sockets, for every platform but Windows.
//
// The endpoints live in a folder only the user can enter (channel_folder.h):
// the viewer listens on N, the program on N + "client". One message is one
// connection: the sender connects, writes exactly the bytes a copy-data
// message would carry, and closes; the receiver reads to the end, or up to
// the most it takes. Only the user's own processes are heard: the folder is
// theirs, an endpoint is created for its owner only, and both sides check the
// user at the other end of each connection. An endpoint goes with the process
// that made it; one that a process left behind is replaced at the next
// listen on its name.
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QLocalServer>
#include <QString>

#include "help/help_channel.h"

namespace orvel::help {

// A local server that hears only processes of this user. The peer is checked
// the moment the connection is accepted, on the descriptor the kernel just
// handed over: later, inside an event loop, Qt may already have read the
// sender's close and dropped the descriptor, and a check then would fail for
// every message.
class SameUserServer : public QLocalServer {
  public:
    using QLocalServer::QLocalServer;

  protected:
    void incomingConnection(quintptr socketDescriptor) override;
};

// Where the endpoint called name lives; empty when no folder can hold it
// (CurrentChannelFolder() says why).
QString LocalEndpointPath(const std::string& name);
// Whether an endpoint of this user is there (a socket file the user owns).
bool LocalEndpointExists(const QString& path);

// The receiving end of one endpoint.
class LocalReceiver {
  public:
    LocalReceiver();
    ~LocalReceiver();
    LocalReceiver(const LocalReceiver&) = delete;
    LocalReceiver& operator=(const LocalReceiver&) = delete;

    // Listens at path, replacing an endpoint left there before.
    bool Listen(const QString& path);
    void Close();
    bool Listening() const;
    // The bytes of the next message that comes within timeoutMs from a
    // process of this user, at most maxBytes + 1 of them: a sender that goes
    // on past maxBytes is cut off. Other users' connections are dropped
    // unread.
    std::optional<QByteArray> Take(int timeoutMs, qsizetype maxBytes);
    void DiscardPending();

  private:
    std::unique_ptr<SameUserServer> server_;
};

enum class SendResult {
    Delivered,
    NoListener,   // nothing there, or a socket file nobody listens on
    ForeignPeer,  // the listener belongs to another user: nothing was sent
    Failed,
};
SendResult LocalSend(const QString& path, const QByteArray& bytes);

class LocalSocketChannel : public HelpChannel {
  public:
    bool RequestEndpointExists(const std::string& name) override;
    std::optional<std::string> SetUp(const std::string& name) override;
    bool OpenRequestSide() override;
    bool RequestSideOpen() const override { return requestOpen_; }
    bool Send(std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> WaitForMessage(
        std::chrono::milliseconds timeout) override;
    void DiscardPending() override;

    QString ReplyEndpointPath() const { return replyPath_; }

  private:
    LocalReceiver replies_;
    QString requestPath_;
    QString replyPath_;
    bool requestOpen_ = false;
};

}  // namespace orvel::help
