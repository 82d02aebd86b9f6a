// The channel between the program and the help viewer, behind one small
// interface with one version per platform:
//   Windows  hidden windows of one shared class, titled N (the viewer's request
//            window) and N + "client" (the program's reply window); each message
//            is one WM_COPYDATA, data identifier 0, sent and not posted
//            (win/copydata_channel.h).
//   others   Unix-domain sockets in a folder only the user can enter
//            (channel_folder.h): the viewer listens on N, the program on
//            N + "client"; each message is one connection that carries exactly
//            the copy-data bytes (local_socket_channel.h).
// The record, the names, the waits and the codes are shared (help_protocol.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::help {

class HelpChannel {
  public:
    virtual ~HelpChannel() = default;

    // Whether the viewer's request endpoint called name is there now.
    virtual bool RequestEndpointExists(const std::string& name) = 0;
    // Creates the reply endpoint ReplyEndpointName(name), dropping an earlier
    // one, and points the (still closed) request side at name. Nothing when
    // done; else the message that says why the channel cannot be made here.
    virtual std::optional<std::string> SetUp(const std::string& name) = 0;
    // Opens the request side when its endpoint exists; whether it is open.
    virtual bool OpenRequestSide() = 0;
    virtual bool RequestSideOpen() const = 0;
    // Hands one message to the viewer; returns once the viewer has taken it.
    // False when it could not be delivered.
    virtual bool Send(std::span<const std::uint8_t> bytes) = 0;
    // One message that reached the reply endpoint within timeout, if any: at
    // most kReplySize + 1 of its bytes (help_protocol.h), however many came.
    virtual std::optional<std::vector<std::uint8_t>> WaitForMessage(
        std::chrono::milliseconds timeout) = 0;
    // Drops messages that are already waiting: a reply that came after its
    // request gave up must not be taken for the next one.
    virtual void DiscardPending() = 0;
};

// The version of this platform.
std::unique_ptr<HelpChannel> MakePlatformHelpChannel();

}  // namespace orvel::help
