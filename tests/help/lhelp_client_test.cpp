// The connector's steps against a scripted channel: finding and starting the
// viewer, sending the request with the absolute file and the page path,
// waiting for it and for its reply, and what it says when a step fails. The
// real channel against a real peer is tests/help's channel_test and tests/win's
// copydata_channel_test.
#include "help/lhelp_client.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help/help_protocol.h"
#include "help/utf8_path.h"
#include "support/scratch_folder.h"
#include "support/viewer_says.h"

namespace orvel::help {
namespace {

namespace fs = std::filesystem;
using orvel::testing::ScratchFolder;

#ifdef _WIN32
// Drives LHelpClient::ShowPage from page reference to outcome without a real process or channel.
// The fixture supplies an environment of callbacks that record program starts and event passes and
// hand out scripted channels. Channels and tests meet in one Script: a test sets it before calling
// ShowPage and reads the counts and sent bytes afterwards. An empty outcome means the page was
// shown, a message says which step failed, and a viewer that cannot be started throws instead. The
// client holds callbacks into the fixture, so it must not outlive it.
constexpr bool kWindows = true;
constexpr const char* kViewerFile = "lhelp.exe";
#else
constexpr bool kWindows = false;
constexpr const char* kViewerFile = "lhelp";
#endif

// A channel whose viewer endpoint comes up after a given number of checks and
// answers with a given reply.
struct ScriptedChannel : HelpChannel {
    // Kept apart from the channel because the client owns the channel and may drop it. The counts
    // and sent bytes then carry on across channels and stay readable for the test.
    struct Script {
        // The endpoint shows once checks exceeds this number: 0 lets the first check succeed, 3
        // lets the fourth.
        int checksUntilEndpoint = 0;  // -1: never
        // The default 3 is the success code. An empty value stands for a viewer that stays silent.
        std::optional<std::uint32_t> reply = 3;
        int checks = 0;
        int setUps = 0;
        std::optional<std::string> setUpProblem;
        std::vector<std::vector<std::uint8_t>> sent;
    };
    explicit ScriptedChannel(Script& script) : s(script) {}
    bool RequestEndpointExists(const std::string&) override {
        ++s.checks;
        return s.checksUntilEndpoint >= 0 && s.checks > s.checksUntilEndpoint;
    }
    std::optional<std::string> SetUp(const std::string&) override {
        ++s.setUps;
        return s.setUpProblem;
    }
    bool OpenRequestSide() override {
        // Uses the same condition as the check above but adds nothing to checks, so opening does
        // not shift the count that tests compare. The result is stored for RequestSideOpen.
        return open = s.checksUntilEndpoint >= 0 && s.checks > s.checksUntilEndpoint;
    }
    bool RequestSideOpen() const override { return open; }
    bool Send(std::span<const std::uint8_t> bytes) override {
        s.sent.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    // Returns at once whatever the time allowed, so a scripted reply costs no waiting.
    std::optional<std::vector<std::uint8_t>> WaitForMessage(std::chrono::milliseconds) override {
        if (!s.reply) {
            return std::nullopt;
        }
        auto bytes = EncodeReply(*s.reply);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    // Nothing can be pending: replies are made only when WaitForMessage asks for one.
    void DiscardPending() override {}
    Script& s;
    bool open = false;
};

class ClientTest : public ScratchFolder {
  protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Program("bin", kViewerFile);
        fs::create_directories(root_ / "work" / "DadUR");
        std::ofstream(root_ / "work" / "DadUR" / "trial.ldp.chm") << "chm";
        // The current folder belongs to the whole process, so it is remembered here and put back
        // in TearDown. The tests need it to be the work folder, since they name the help file by a
        // relative path.
        before_ = fs::current_path();
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        // Leaves the scratch folder before the base class tears it down, and keeps the next test
        // from starting in it.
        fs::current_path(before_);
        ScratchFolder::TearDown();
    }
    // Tests may still change script after this call, since each channel refers to the fixture's
    // own. The callbacks capture the fixture and not the local env, so they stay valid when env is
    // moved and the client returned.
    LHelpClient MakeClient() {
        ClientEnvironment env;
        // The capital is deliberate: the channel name expected from it is all lower case.
        env.programFileName = "Orvelwords";
        env.processId = 4321;
        env.viewerSearch = [this] {
            return ViewerSearch{root_ / "own", (root_ / "bin").string(), kWindows};
        };
        env.startProgram = [this](const std::string& program, const std::vector<std::string>& args,
                                  const fs::path& folder) {
            started.push_back(program + " " + args.at(0) + " " + args.at(1) + " in " +
                              folder.string());
            // Zero reports a successful start; another value is taken as an error number.
            return 0;
        };
        env.letEventsRun = [this] { ++eventPasses; };
        env.makeChannel = [this] { return std::make_unique<ScriptedChannel>(script); };
        LHelpClient client(std::move(env));
        // Shortens the pause between looks for the viewer, or the test with 41 looks would be
        // slow.
        client.Timings().startPause = std::chrono::milliseconds(1);
        return client;
    }
    ScriptedChannel::Script script;
    std::vector<std::string> started;
    int eventPasses = 0;
    fs::path before_;
};

TEST_F(ClientTest, StartsTheViewerAndSendsTheAbsoluteFileAndThePagePath) {
    // The look before the start is number 1 and fails, as do 2 and 3. The fourth, the third one
    // after the start, finds the endpoint.
    script.checksUntilEndpoint = 3;
    LHelpClient client = MakeClient();
    const std::optional<HelpMessage> outcome = client.ShowPage(
        "chmfile://./DadUR/../DadUR/trial.ldp.chm?path=/general instructions.html", "lhelp");
    EXPECT_FALSE(outcome) << ViewerSays(outcome);
    // The reference goes through "./DadUR/../DadUR", but the record must hold the plain absolute
    // path with the dot steps resolved.
    const std::string file = (root_ / "work" / "DadUR" / "trial.ldp.chm").string();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (root_ / "bin" / kViewerFile).string() +
                              " --ipcname orvelwords_lhlpctl_4321 in " + (root_ / "work").string());
    ASSERT_EQ(script.sent.size(), 1u);
    auto parsed = ParseRequestRecord(script.sent[0]);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fileName, file);
    EXPECT_EQ(parsed->url, "/general instructions.html");
    EXPECT_EQ(client.ChannelNameInUse(), "orvelwords_lhlpctl_4321");
}

TEST_F(ClientTest, LooksFortyOneTimesForAViewerThatNeverOpensWithoutRunningEvents) {
    script.checksUntilEndpoint = -1;
    LHelpClient client = MakeClient();
    const std::optional<HelpMessage> outcome =
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp");
    EXPECT_TRUE(outcome);
    EXPECT_EQ(ViewerSays(outcome), "lhelp does not respond");
    // One check before starting the viewer, then 41 while waiting for it.
    EXPECT_EQ(script.checks, 1 + 41);
    EXPECT_TRUE(script.sent.empty());
    // Events are let run only in the wait for a reply, which this call never reaches.
    EXPECT_EQ(eventPasses, 0);
}

TEST_F(ClientTest, ARunningViewerIsReusedAndTheConnectionKept) {
    // With the script's defaults the first check finds the endpoint. One set-up for two requests
    // shows that the second call goes over the channel of the first.
    LHelpClient client = MakeClient();
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/a", "lhelp"));
    EXPECT_FALSE(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/b", "lhelp"));
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(script.setUps, 1);
    EXPECT_EQ(script.sent.size(), 2u);
}

TEST_F(ClientTest, NoReplyInTimeIsNoAnswerAndEventsRunMeanwhile) {
    // A silent viewer ends in the same text as reply code 1. The short times keep the wait to a
    // few slices, and at least one has to let events run.
    script.reply.reset();
    LHelpClient client = MakeClient();
    client.Timings().replyWait = std::chrono::milliseconds(30);
    client.Timings().replySlice = std::chrono::milliseconds(5);
    const std::optional<HelpMessage> outcome =
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp");
    EXPECT_EQ(ViewerSays(outcome), "lhelp does not respond");
    EXPECT_GT(eventPasses, 0);
}

TEST_F(ClientTest, PathsThatDoNotFitTheirFieldAreRefusedBeforeTheViewerStarts) {
    LHelpClient client = MakeClient();
    // The page path is 601 bytes long and its field takes 512.
    const std::string longPage = "/" + std::string(600, 'p');
    const std::optional<HelpMessage> outcome =
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=" + longPage, "lhelp");
    EXPECT_EQ(ViewerSays(outcome),
              "The help entry \"" + longPage + "\" is too long to send to lhelp");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(ClientTest, MissingFileAndMissingViewer) {
    // Each call lacks one thing: the first names an absent file with the viewer in place, the
    // second a present file with a viewer that does not exist.
    LHelpClient client = MakeClient();
    EXPECT_EQ(ViewerSays(client.ShowPage("chmfile://DadUR/none.chm?path=/p", "lhelp")),
              "chm file \"" + (root_ / "work" / "DadUR" / "none.chm").string() + "\" not found");
    EXPECT_EQ(ViewerSays(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "other")),
              std::string("The chm viewer program lhelp was not found at \"") +
                  (kWindows ? "other.exe" : "other") + "\"");
    EXPECT_TRUE(started.empty());
}

// A working folder and a viewer folder with letters outside ASCII, as under
// C:\Users\José or D:\中文: the file is found, sent as UTF-8, and the viewer
// found and started by its UTF-8 path.
TEST_F(ClientTest, FoldersWithAccentedAndCjkLetters) {
    // A hex escape takes in every hex digit that follows it. The "r" and the spaces end the
    // escapes here; a letter from a to f in their place would become part of the number.
    const fs::path work = root_ / PathFromUtf8("Orvel w\xc3\xb6rds \xc3\xb1 \xe4\xb8\xad");
    const fs::path viewer = Program(PathFromUtf8("bin \xc3\xa9 \xe4\xb8\xad"), kViewerFile);
    fs::create_directories(work / "DadUR");
    std::ofstream(work / "DadUR" / "trial.ldp.chm") << "chm";
    fs::current_path(work);
    // Built by hand because MakeClient turns paths into text with string(), which on Windows uses
    // the local code page. Here they go through Utf8Path. The search callback refers to the local
    // viewer, which is declared before the client and so outlives it.
    ClientEnvironment env;
    env.programFileName = "orvelwords";
    env.processId = 4321;
    env.viewerSearch = [&] { return ViewerSearch{{}, Utf8Path(viewer.parent_path()), kWindows}; };
    env.startProgram = [this](const std::string& program, const std::vector<std::string>&,
                              const fs::path& folder) {
        started.push_back(program + " in " + Utf8Path(folder));
        return 0;
    };
    env.makeChannel = [this] { return std::make_unique<ScriptedChannel>(script); };
    script.checksUntilEndpoint = 1;
    LHelpClient client(std::move(env));
    client.Timings().startPause = std::chrono::milliseconds(1);
    const auto outcome = client.ShowPage("chmfile://./DadUR/trial.ldp.chm?path=/p", "lhelp");
    EXPECT_FALSE(outcome) << ViewerSays(outcome);
    ASSERT_EQ(script.sent.size(), 1u);
    const auto parsed = ParseRequestRecord(script.sent[0]);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->fileName, Utf8Path(work / "DadUR" / "trial.ldp.chm"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], Utf8Path(viewer) + " in " + Utf8Path(work));
}

TEST_F(ClientTest, AChannelThatCannotBeSetUpSaysWhyAndStartsNothing) {
    script.setUpProblem = "The help channel cannot use the folder \"/tmp/x\": it is a link";
    script.checksUntilEndpoint = 1;
    LHelpClient client = MakeClient();
    EXPECT_EQ(ViewerSays(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp")),
              *script.setUpProblem);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(script.sent.empty());
    // Nothing is kept of it: the next F1 tries again.
    script.setUpProblem.reset();
    EXPECT_FALSE(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp"));
    // The viewer is started only if this call's first look is number 1, since look 2 would find
    // the endpoint. So the refused call must have stopped at the set-up, before looking at all.
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(ClientTest, AViewerThatCannotStartIsAFailureOfItsOwn) {
    ClientEnvironment env;
    env.programFileName = "orvelwords";
    env.processId = 4321;
    env.viewerSearch = [this] {
        return ViewerSearch{root_ / "own", (root_ / "bin").string(), kWindows};
    };
    // A nonzero result makes ShowPage throw, with the command line and this number in the text.
    // The endpoint never shows, so the client has to try a start.
    env.startProgram = [](const auto&, const auto&, const auto&) { return ENOEXEC; };
    env.makeChannel = [this] { return std::make_unique<ScriptedChannel>(script); };
    script.checksUntilEndpoint = -1;
    LHelpClient client(std::move(env));
    try {
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp");
        // Without this the test would pass when nothing is thrown.
        FAIL() << "no ViewerStartError";
    } catch (const ViewerStartError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Failed to execute " + (root_ / "bin" / kViewerFile).string() +
                      " --ipcname orvelwords_lhlpctl_4321 : " + std::to_string(ENOEXEC));
    }
}

}  // namespace
}  // namespace orvel::help
