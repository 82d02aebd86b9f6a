// The viewer connector's work, without Qt: from a page reference to the page
// shown in the viewer, or to the message that says why not.
//
// It makes the connection at the first request and keeps it; it finds and
// starts the viewer when the viewer's request endpoint is not there (at the
// first request, and again after the user closed the viewer), waits for the
// endpoint without running events, sends the request record and waits for the
// reply while letting events run. LHelpConnector (lhelp_connector.h) wraps it
// for the window.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_channel.h"
#include "help/help_protocol.h"
#include "help/viewer_program.h"

namespace orvel::help {

// The viewer program exists but the platform cannot start it. This goes to
// the application's error handler, not to a help message box.
class ViewerStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What the client needs from the process around it; tests replace parts.
struct ClientEnvironment {
    std::string programFileName;  // with its extension, without its folder
    long long processId = 0;
    std::function<ViewerSearch()> viewerSearch = CurrentViewerSearch;
    std::function<int(const std::string&, const std::vector<std::string>&,
                      const std::filesystem::path&)>
        startProgram = StartDetached;
    std::function<void()> letEventsRun = [] {};
    std::function<std::unique_ptr<HelpChannel>()> makeChannel;
};

class LHelpClient {
  public:
    explicit LHelpClient(ClientEnvironment environment);

    ConnectorTimings& Timings() { return timings_; }
    bool Connected() const { return channel_ != nullptr; }
    const std::string& ChannelNameInUse() const { return channelName_; }

    // Shows the page of reference ("chmfile://FILE?path=PAGE") in the viewer
    // found for lhelpPath: nothing when it is shown, else the message, under
    // kTitleViewerError. Throws ViewerStartError when the viewer cannot be
    // started.
    std::optional<HelpMessage> ShowPage(std::string_view reference, std::string_view lhelpPath);

  private:
    std::uint32_t AskViewer(const RequestRecord& record);
    std::uint32_t WaitForReply();

    ClientEnvironment env_;
    ConnectorTimings timings_;
    std::unique_ptr<HelpChannel> channel_;
    std::string channelName_;
};

}  // namespace orvel::help
