// The viewer's side of the help channel: the request endpoint N that the
// program sends its records to, and the replies to N + "client". One small
// interface with one version per platform, the twin of HelpChannel
// (help_channel.h), which is the program's side:
//   Windows  the hidden request window titled N of the shared class, each
//            record one WM_COPYDATA (win/copydata_viewer_endpoint.h)
//   others   the user-only Unix-domain socket N in the user-only channel
//            folder (local_viewer_endpoint.h)
// Messages reach the handler on the thread that runs the event loop; what the
// handler returns is sent back as the reply code. No Qt in this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvel::help {

class ViewerEndpoint {
  public:
    // Answers one message with a reply code (help_protocol.h).
    using RequestHandler = std::function<std::uint32_t(std::span<const std::uint8_t> message)>;

    virtual ~ViewerEndpoint() = default;

    // Opens the request endpoint called name, replacing one that a viewer
    // left behind, and hands every message to handler. False when it cannot
    // be opened.
    virtual bool Open(const std::string& name, RequestHandler handler) = 0;
    // Closes the endpoint and removes it, so that the program starts a new
    // viewer for its next request. The destructor does the same.
    virtual void Close() = 0;
};

// The version of this platform.
std::unique_ptr<ViewerEndpoint> MakePlatformViewerEndpoint();

}  // namespace orvel::help
