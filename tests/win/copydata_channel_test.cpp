// The Windows help channel against the Windows test viewer (test_viewer_win.cpp),
// a real peer over real hidden windows and WM_COPYDATA: the record it
// receives, every reply code, both waits, a late reply, and a viewer that
// ended and is started again.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help/help_channel.h"
#include "help/help_protocol.h"
#include "help/lhelp_client.h"
#include "help/page_reference.h"
#include "support/viewer_requests.h"
#include "support/viewer_says.h"

namespace orvel::help {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kNoResponse = "lhelp does not respond";
const std::string kWrong = "Something is wrong with lhelp";
const std::string kPage = "/main/tform_main.btn_save.html";

void SetEnvironment(const wchar_t* name, const std::wstring& value) {
    ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// The record as the viewer must receive it, built by hand from its layout.
std::vector<std::uint8_t> ExpectedRecord(const std::string& fileName, const std::string& page) {
    std::vector<std::uint8_t> record(1036, 0);
    record[0] = 1;
    std::copy(fileName.begin(), fileName.end(), record.begin() + 4);
    std::copy(page.begin(), page.end(), record.begin() + 520);
    return record;
}

// A working folder with ./DadUR/trial.ldp.chm (made current), the viewer's
// control folder, and a client whose viewer search finds only the test
// viewer. Stops every viewer it started.
class CopyDataChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("orvel-help-" + std::to_string(::GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "work" / "DadUR");
        fs::create_directories(root_ / "control");
        std::ofstream(root_ / "work" / "DadUR" / "trial.ldp.chm") << "chm";
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
        SetEnvironment(L"ORVEL_TEST_VIEWER_DIR", (root_ / "control").wstring());
        SetEnvironment(L"ORVEL_TEST_VIEWER_OPEN", L"");
        SetEnvironment(L"ORVEL_TEST_VIEWER_REQUESTS", L"");

        ClientEnvironment environment;
        environment.programFileName = "orvelwords.exe";
        environment.processId = static_cast<long long>(::GetCurrentProcessId());
        environment.viewerSearch = [this] { return ViewerSearch{{}, viewerFolder_, true}; };
        environment.letEventsRun = [this] { ++eventRuns_; };
        environment.makeChannel = MakePlatformHelpChannel;
        client_ = std::make_unique<LHelpClient>(std::move(environment));
        client_->Timings().startPause = milliseconds(20);
        // Long enough for any machine to answer; the tests where it runs
        // out shorten it.
        client_->Timings().replyWait = milliseconds(20000);
    }

    void TearDown() override {
        std::ofstream(root_ / "control" / "quit") << "";
        client_.reset();
        // Every viewer of this test has ended before the next test starts one
        // on the same channel name: one still running would answer it.
        for (const std::string& line : Log()) {
            if (line.rfind("start ", 0) != 0) {
                continue;
            }
            const auto id = static_cast<DWORD>(std::stoul(line.substr(6)));
            if (HANDLE viewer = ::OpenProcess(SYNCHRONIZE, FALSE, id)) {
                EXPECT_EQ(::WaitForSingleObject(viewer, 20000), WAIT_OBJECT_0)
                    << "viewer " << id << " did not quit";
                ::CloseHandle(viewer);
            }
        }
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::optional<HelpMessage> Show(const std::string& page = kPage) {
        eventRuns_ = 0;
        return client_->ShowPage(ChmPageReference(kProgramHelpFile, page), kViewerProgram);
    }
    void SetReply(const std::string& reply) {
        std::ofstream(root_ / "control" / "reply", std::ios::trunc) << reply;
    }
    std::string HelpFile() const {
        return (root_ / "work" / "DadUR" / "trial.ldp.chm").lexically_normal().string();
    }
    std::vector<std::string> Log() const {
        std::ifstream in(root_ / "control" / "viewer.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    // Waits for line to show up in the viewer's log; 20 s ends a hang, far
    // above what a loaded machine takes.
    bool WaitForLog(const std::string& line) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const std::vector<std::string> log = Log();
            if (std::find(log.begin(), log.end(), line) != log.end()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= limit) {
                return false;
            }
            ::Sleep(20);
        }
    }
    int Starts() const {
        int starts = 0;
        for (const std::string& line : Log()) {
            starts += line.rfind("start ", 0) == 0;
        }
        return starts;
    }
    std::vector<std::vector<std::uint8_t>> Requests() const {
        std::ifstream in(root_ / "control" / "requests.bin", std::ios::binary);
        return orvel::testing::SplitViewerRequests(
            std::string((std::istreambuf_iterator<char>(in)), {}));
    }

    fs::path root_;
    fs::path previous_;
    std::string viewerFolder_ = ORVEL_TEST_VIEWER_FOLDER;
    std::unique_ptr<LHelpClient> client_;
    int eventRuns_ = 0;
};

TEST_F(CopyDataChannelTest, ViewerReceivesTheRecordByteForByte) {
    const std::optional<HelpMessage> outcome = Show("/general instructions.html");
    EXPECT_FALSE(outcome) << ViewerSays(outcome);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], ExpectedRecord(HelpFile(), "/general instructions.html"));
    EXPECT_EQ(Starts(), 1);
    ASSERT_FALSE(Log().empty());
    EXPECT_NE(Log()[0].find(" orvelwords.exe_lhlpctl_"), std::string::npos) << Log()[0];
    EXPECT_EQ(Log()[1], "request ok");
}

TEST_F(CopyDataChannelTest, EveryReplyCodeFromOneViewer) {
    const std::string entry = "lhelp can not find the help entry \"" + kPage + "\"";
    const std::pair<const char*, std::string> cases[] = {
        {"0", kWrong},
        {"1", kNoResponse},
        {"2", kWrong},
        {"3", ""},
        {"4", "lhelp can not open the file \"" + HelpFile() + "\""},
        {"5", entry},
        {"6", entry},
        {"7", kWrong},
        {"4294967295", kWrong},
    };
    for (const auto& [reply, message] : cases) {
        SetReply(reply);
        const std::optional<HelpMessage> outcome = Show();
        EXPECT_EQ(!outcome, message.empty()) << "reply " << reply;
        EXPECT_EQ(ViewerSays(outcome), message) << "reply " << reply;
    }
    EXPECT_EQ(Starts(), 1) << "the running viewer is reused";
    EXPECT_EQ(Requests().size(), std::size(cases));
}

TEST_F(CopyDataChannelTest, ViewerThatNeverOpensItsWindowIsNoAnswerAfterTheStartWait) {
    SetEnvironment(L"ORVEL_TEST_VIEWER_OPEN", L"never");
    const auto start = std::chrono::steady_clock::now();
    const std::optional<HelpMessage> outcome = Show();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ViewerSays(outcome), kNoResponse);
    EXPECT_GE(waited, 41 * milliseconds(20)) << "looked 41 times";
    // The reply wait would let events run: none ran, so the answer came at
    // once after the start wait, which runs none.
    EXPECT_EQ(eventRuns_, 0);
    EXPECT_EQ(Starts(), 1);
}

TEST_F(CopyDataChannelTest, ViewerThatNeverRepliesIsNoAnswerAfterTheReplyWait) {
    SetReply("never");
    client_->Timings().replyWait = milliseconds(2000);
    const auto start = std::chrono::steady_clock::now();
    const std::optional<HelpMessage> outcome = Show();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ViewerSays(outcome), kNoResponse);
    EXPECT_GE(waited, milliseconds(2000));
    EXPECT_GT(eventRuns_, 0) << "events run during the reply wait";
}

TEST_F(CopyDataChannelTest, AReplyAfterTheWaitIsNotTakenForTheNextRequest) {
    client_->Timings().replyWait = milliseconds(500);
    SetReply("3 3000");
    EXPECT_EQ(ViewerSays(Show()), kNoResponse);
    // The late success is on its way before the next request goes out.
    ASSERT_TRUE(WaitForLog("reply 3"));
    SetReply("5");
    EXPECT_EQ(ViewerSays(Show()), "lhelp can not find the help entry \"" + kPage + "\"");
}

TEST_F(CopyDataChannelTest, ViewerThatEndedIsStartedAgain) {
    SetEnvironment(L"ORVEL_TEST_VIEWER_REQUESTS", L"1");
    EXPECT_FALSE(Show());
    // The viewer ends after its one answer; wait until its window is gone.
    ASSERT_TRUE(WaitForLog("end"));
    EXPECT_FALSE(Show());
    EXPECT_EQ(Starts(), 2);
    EXPECT_EQ(Requests().size(), 2u);
}

// A file that is there but is no program: the failure goes to the
// application's error handler with the command and the system's error number.
TEST_F(CopyDataChannelTest, AViewerThatCannotStartIsAFailureOfItsOwn) {
    fs::create_directories(root_ / "broken");
    std::ofstream(root_ / "broken" / "lhelp.exe") << "not a program";
    viewerFolder_ = (root_ / "broken").string();
    try {
        Show();
        FAIL() << "no failure";
    } catch (const ViewerStartError& e) {
        const std::string message = e.what();
        const std::string command = "Failed to execute " +
                                    (root_ / "broken" / "lhelp.exe").string() +
                                    " --ipcname orvelwords.exe_lhlpctl_";
        EXPECT_EQ(message.rfind(command, 0), 0u) << message;
        const std::string code = message.substr(message.rfind(" : ") + 3);
        EXPECT_GT(std::stoul(code), 0u) << message;
    }
}

}  // namespace
}  // namespace orvel::help
