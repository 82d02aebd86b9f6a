/*
 * Turns a page reference into a request record, makes sure a viewer is listening, sends the record
 * and maps the reply code to a message or to nothing. The channel and its name outlive a request,
 * so later pages go to the same running viewer. When its endpoint has gone, ShowPage sets the
 * channel up again and starts a new viewer. The start wait blocks, while the reply wait lets
 * events run between slices.
 */
#include "help/lhelp_client.h"

#include <thread>

#include "help/page_reference.h"
#include "help/utf8_path.h"

namespace orvel::help {

namespace fs = std::filesystem;

namespace {

HelpMessage ViewerError(std::string text) {
    return {kTitleViewerError, std::move(text)};
}

}  // namespace

LHelpClient::LHelpClient(ClientEnvironment environment) : env_(std::move(environment)) {}

std::optional<HelpMessage> LHelpClient::ShowPage(std::string_view reference,
                                                 std::string_view lhelpPath) {
    const PageReference parts = SplitPageReference(reference);
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // The file is tested and named by its path as the platform holds it (wide
    // on Windows), and sent as UTF-8.
    const fs::path file = (cwd / PathFromUtf8(parts.filePath)).lexically_normal();
    const std::string fileName = Utf8Path(file);
    // The file and both lengths are checked before the channel is touched, so a bad reference
    // never starts a viewer.
    if (!fs::is_regular_file(file, ec)) {
        return ViewerError(ChmFileNotFoundMessage(fileName));
    }
    const std::string pagePath = PagePathParameter(parts.parameters);
    // The field has 513 bytes with its closing zero, so 512 bytes of UTF-8 fit and 513 do not.
    // Passing both checks also keeps BuildRequestRecord from throwing.
    if (!FitsPathField(fileName)) {
        return ViewerError(FileNameTooLongMessage(fileName));
    }
    if (!FitsPathField(pagePath)) {
        return ViewerError(PagePathTooLongMessage(pagePath));
    }
    const RequestRecord record = BuildRequestRecord(fileName, pagePath);

    if (!channel_) {
        channel_ = env_.makeChannel();
    }
    if (channelName_.empty() || !channel_->RequestEndpointExists(channelName_)) {
        const std::string name = ChannelName(env_.programFileName, env_.processId);
        const ViewerLookup viewer = FindViewerProgram(lhelpPath, env_.viewerSearch());
        if (!viewer.found) {
            return ViewerError(ViewerProgramNotFoundMessage(viewer.path));
        }
        if (auto problem = channel_->SetUp(name)) {
            return ViewerError(std::move(*problem));
        }
        // Set only after SetUp succeeds; if the first setup fails the name stays empty, and the
        // next request tries again.
        channelName_ = name;
        if (!channel_->RequestEndpointExists(name)) {
            const std::vector<std::string> args{"--ipcname", name};
            if (int error = env_.startProgram(viewer.path, args, cwd); error != 0) {
                throw ViewerStartError(
                    FailedToExecuteMessage(viewer.path + " --ipcname " + name, error));
            }
            // The viewer needs a moment to open its endpoint. No events run
            // meanwhile.
            for (int check = 0; check < timings_.startChecks; ++check) {
                // With the defaults, 41 looks with 200 ms after each failed one block for about
                // 8.2 seconds at most.
                if (channel_->RequestEndpointExists(name)) {
                    break;
                }
                std::this_thread::sleep_for(timings_.startPause);
            }
        }
        // The result is not needed here: AskViewer tests RequestSideOpen and answers NoAnswer if
        // the side did not open.
        channel_->OpenRequestSide();
    } else if (!channel_->RequestSideOpen()) {
        // A viewer that opened its endpoint only after the start wait: it is
        // running, so it gets the request now.
        channel_->OpenRequestSide();
    }

    const std::uint32_t code = AskViewer(record);
    if (code == static_cast<std::uint32_t>(ReplyCode::Success)) {
        return std::nullopt;
    }
    return ViewerError(ReplyMessage(code, fileName, pagePath));
}

std::uint32_t LHelpClient::AskViewer(const RequestRecord& record) {
    constexpr auto kNoAnswer = static_cast<std::uint32_t>(ReplyCode::NoAnswer);
    if (!channel_->RequestSideOpen()) {
        return kNoAnswer;
    }
    // A late reply to an earlier request that timed out would otherwise be taken as the answer to
    // this one.
    channel_->DiscardPending();
    if (!channel_->Send(record)) {
        return kNoAnswer;
    }
    return WaitForReply();
}

std::uint32_t LHelpClient::WaitForReply() {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole wait, so time spent running events counts too.
    const Clock::time_point deadline = Clock::now() + timings_.replyWait;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return static_cast<std::uint32_t>(ReplyCode::NoAnswer);
        }
        // The last slice is cut to what is left: with 20 ms to go it waits 20, not 50.
        if (auto message = channel_->WaitForMessage(std::min(timings_.replySlice, left))) {
            if (auto code = ParseReply(*message)) {
                return *code;
            }
            // Too short to hold a code: not a reply.
        }
        env_.letEventsRun();
    }
}

}  // namespace orvel::help
