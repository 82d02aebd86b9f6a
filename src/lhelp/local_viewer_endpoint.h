// The viewer's endpoint over Unix-domain sockets (every platform but
// Windows): it listens on N in the channel's folder, which only its user can
// enter (channel_folder.h), reads each connection to its end as one message,
// answers it through the handler and sends the reply code to N + "client" as
// one connection of its own.
// Works inside the viewer's event loop; nothing here blocks but the short
// send of a reply.
#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "help/local_socket_channel.h"
#include "lhelp/viewer_endpoint.h"

namespace orvel::help {

class LocalViewerEndpoint : public QObject, public ViewerEndpoint {
    Q_OBJECT
  public:
    LocalViewerEndpoint();
    ~LocalViewerEndpoint() override;

    bool Open(const std::string& name, RequestHandler handler) override;
    void Close() override;

  private:
    void takeConnections();
    void answer(const QByteArray& message);

    std::unique_ptr<SameUserServer> server_;
    RequestHandler handler_;
    QString replyPath_;
};

}  // namespace orvel::help
