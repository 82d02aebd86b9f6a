// The Qt-free parts of context help: the request record, the names, the
// messages, page references, finding and starting the viewer, and the
// connector's steps against a scripted channel. The same suite runs on
// Windows, but for the search rules of POSIX (":" between PATH folders, the
// right to run a file) and starting a program there, whose Windows twin is
// tests/win's copydata_channel_test.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#ifndef _WIN32
#include "help/channel_folder.h"
#endif
#include "help/help_protocol.h"
#include "help/lhelp_client.h"
#include "help/page_reference.h"
#include "help/utf8_path.h"
#include "help/viewer_program.h"
#include "support/viewer_says.h"

namespace orvel::help {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindows = true;
constexpr const char* kViewerFile = "lhelp.exe";
#else
constexpr bool kWindows = false;
constexpr const char* kViewerFile = "lhelp";
#endif

// --- request record -------------------------------------------------------

TEST(RequestRecord, LaysOutTypeAndZeroEndedFieldsLittleEndian) {
    const RequestRecord record =
        BuildRequestRecord("/w/DadUR/trial.ldp.chm", "/general instructions.html");
    ASSERT_EQ(record.size(), 1036u);
    std::array<std::uint8_t, 1036> expected{};
    expected[0] = 1;  // type 1, little-endian
    const std::string file = "/w/DadUR/trial.ldp.chm";
    const std::string url = "/general instructions.html";
    std::copy(file.begin(), file.end(), expected.begin() + 4);
    std::copy(url.begin(), url.end(), expected.begin() + 520);
    EXPECT_EQ(record, expected);
}

TEST(RequestRecord, PathMustLeaveRoomForItsZeroByte) {
    const std::string fits(512, 'a');
    const std::string tooLong(513, 'a');
    EXPECT_TRUE(FitsPathField(fits));
    EXPECT_FALSE(FitsPathField(tooLong));
    const RequestRecord record = BuildRequestRecord(fits, fits);
    EXPECT_EQ(record[4 + 511], 'a');
    EXPECT_EQ(record[4 + 512], 0);
    EXPECT_EQ(record[520 + 512], 0);
    EXPECT_THROW(BuildRequestRecord(tooLong, "x"), std::length_error);
    EXPECT_THROW(BuildRequestRecord("x", tooLong), std::length_error);
}

TEST(RequestRecord, ParsesWhatItBuildsAndRejectsMalformedRecords) {
    RequestRecord record = BuildRequestRecord("/f.chm", "/p q.html");
    auto parsed = ParseRequestRecord(record);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->type, 1u);
    EXPECT_EQ(parsed->fileName, "/f.chm");
    EXPECT_EQ(parsed->url, "/p q.html");

    EXPECT_FALSE(ParseRequestRecord(std::span(record).first(1035)));
    RequestRecord noZero = record;
    std::fill(noZero.begin() + 4, noZero.begin() + 4 + 513, 'a');
    EXPECT_FALSE(ParseRequestRecord(noZero));
    RequestRecord junkAfterZero = record;
    junkAfterZero[520 + 400] = 'x';
    EXPECT_FALSE(ParseRequestRecord(junkAfterZero));
}

TEST(Reply, ReadsALittleEndianCodeAndNothingMore) {
    const std::uint8_t bytes[] = {0x05, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(ParseReply(std::span(bytes).first(4)), 5u);
    // More than a code is a wrong reply, whatever it begins with.
    EXPECT_EQ(ParseReply(bytes), static_cast<std::uint32_t>(ReplyCode::Error));
    const std::uint8_t big[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(ParseReply(big), 0x04030201u);
    EXPECT_FALSE(ParseReply(std::span(bytes).first(3)));
    auto encoded = EncodeReply(0x04030201u);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), big));
}

// --- names and messages ---------------------------------------------------

struct ChannelNameCase {
    const char* label;
    const char* program;
    long long pid;
    const char* expected;
};
void PrintTo(const ChannelNameCase& c, std::ostream* os) {
    *os << c.label;
}
class ChannelNameTest : public testing::TestWithParam<ChannelNameCase> {};
TEST_P(ChannelNameTest, LowerCaseNameAndTheWholeProcessId) {
    EXPECT_EQ(ChannelName(GetParam().program, GetParam().pid), GetParam().expected);
    EXPECT_EQ(ReplyEndpointName(GetParam().expected), std::string(GetParam().expected) + "client");
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelNameTest,
    testing::Values(ChannelNameCase{"FourDigits", "Words.exe", 4321, "words.exe_lhlpctl_4321"},
                    ChannelNameCase{"SevenDigits", "Words.exe", 1234567,
                                    "words.exe_lhlpctl_1234567"},
                    ChannelNameCase{"FiveDigits", "orvelwords", 98765, "orvelwords_lhlpctl_98765"},
                    ChannelNameCase{"OneDigit", "OrvelWords", 7, "orvelwords_lhlpctl_7"}),
    [](const auto& info) { return info.param.label; });

// Two running copies must never share a channel, or one's viewer answers the
// other: ids that begin alike, or that a padding would make alike.
TEST(ChannelName, DiffersForProcessIdsThatBeginAlike) {
    EXPECT_NE(ChannelName("orvelwords", 12345), ChannelName("orvelwords", 123456));
    EXPECT_NE(ChannelName("orvelwords", 4321), ChannelName("orvelwords", 43210));
}

struct ReplyCase {
    const char* label;
    std::uint32_t code;
    const char* expected;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.label;
}
class ReplyMessageTest : public testing::TestWithParam<ReplyCase> {};
TEST_P(ReplyMessageTest, SaysWhatTheCodeMeans) {
    EXPECT_EQ(ReplyMessage(GetParam().code, "/w/a b.chm", "/p q.html"), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, ReplyMessageTest,
    testing::Values(ReplyCase{"Error", 0, "Something is wrong with lhelp"},
                    ReplyCase{"NoAnswer", 1, "lhelp does not respond"},
                    ReplyCase{"Unknown", 2, "Something is wrong with lhelp"},
                    ReplyCase{"Success", 3, ""},
                    ReplyCase{"InvalidFile", 4, "lhelp can not open the file \"/w/a b.chm\""},
                    ReplyCase{"InvalidUrl", 5, "lhelp can not find the help entry \"/p q.html\""},
                    ReplyCase{"InvalidContext", 6,
                              "lhelp can not find the help entry \"/p q.html\""},
                    ReplyCase{"Seven", 7, "Something is wrong with lhelp"},
                    ReplyCase{"Largest", 0xFFFFFFFFu, "Something is wrong with lhelp"}),
    [](const auto& info) { return info.param.label; });

// --- keywords and page references -----------------------------------------

struct KeywordCase {
    const char* label;
    const char* prefix;
    const char* keyword;
    std::optional<std::string> pagePath;
};
void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.label;
}
class KeywordTest : public testing::TestWithParam<KeywordCase> {};
TEST_P(KeywordTest, PrefixIsComparedByteForByte) {
    EXPECT_EQ(PagePathForKeyword(GetParam().prefix, GetParam().keyword), GetParam().pagePath);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordTest,
    testing::Values(KeywordCase{"PageOfAButton", "orvel", "orvel/main/tform_main.btn_open.html",
                                "/main/tform_main.btn_open.html"},
                    KeywordCase{"SpaceKept", "orvel", "orvel/general instructions.html",
                                "/general instructions.html"},
                    KeywordCase{"NoSlashNeeded", "orvel", "orvelx", "x"},
                    KeywordCase{"PrefixAlone", "orvel", "orvel", ""},
                    KeywordCase{"CaseCounts", "orvel", "ORVEL/main/tform_main.btn_open.html",
                                std::nullopt},
                    KeywordCase{"OtherKeyword", "orvel", "main", std::nullopt},
                    KeywordCase{"EmptyPrefixMatchesNothing", "", "orvel/a.html", std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST(PageReference, BuiltWithSlashesAndTakenApartAgain) {
    const std::string reference =
        ChmPageReference(".\\DadUR\\trial.ldp.chm", "/general instructions.html");
    EXPECT_EQ(reference, "chmfile://./DadUR/trial.ldp.chm?path=/general instructions.html");
    const PageReference parts = SplitPageReference(reference);
    EXPECT_EQ(parts.kind, "chmfile");
    EXPECT_EQ(parts.filePath, "./DadUR/trial.ldp.chm");
    EXPECT_EQ(parts.parameters, "?path=/general instructions.html");
    EXPECT_EQ(PagePathParameter(parts.parameters), "/general instructions.html");
}

struct SplitCase {
    const char* label;
    const char* reference;
    const char* filePath;
    const char* pagePath;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}
class SplitTest : public testing::TestWithParam<SplitCase> {};
TEST_P(SplitTest, FilePathAndPagePath) {
    const PageReference parts = SplitPageReference(GetParam().reference);
    EXPECT_EQ(parts.filePath, GetParam().filePath);
    EXPECT_EQ(PagePathParameter(parts.parameters), GetParam().pagePath);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        SplitCase{"AtMostTwoSlashesSkipped", "chmfile:///abs/f.chm?path=/p", "/abs/f.chm", "/p"},
        SplitCase{"NoSlashes", "chmfile:f.chm?path=/p", "f.chm", "/p"},
        SplitCase{"HashEndsTheFile", "chmfile://f.chm#top", "f.chm", ""},
        SplitCase{"HashInsideThePagePathStays", "chmfile://f.chm?path=/p#top", "f.chm", "/p#top"},
        SplitCase{"OtherParameter", "chmfile://f.chm?page=/p", "f.chm", ""},
        SplitCase{"NoParameters", "chmfile://f.chm", "f.chm", ""}),
    [](const auto& info) { return info.param.label; });

// --- finding and starting the viewer --------------------------------------

class ScratchFolder : public testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("orvel-help-" + std::to_string(std::random_device{}()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        ASSERT_TRUE(fs::create_directories(root_));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Program(const fs::path& folder, const std::string& name = "lhelp") {
        fs::create_directories(root_ / folder);
        const fs::path path = root_ / folder / name;
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    fs::path root_;
};

using ViewerSearchTest = ScratchFolder;

#ifndef _WIN32
TEST_F(ViewerSearchTest, ProgramFolderFirstThenAbsolutePathFolders) {
    const fs::path own = Program("own");
    const fs::path onPath = Program("bin");
    const std::string path = (root_ / "empty").string() + ":" + (root_ / "bin").string();
    EXPECT_EQ(FindViewerProgram("lhelp", {root_ / "own", path}).path, own.string());
    const ViewerLookup fromPath = FindViewerProgram("lhelp", {root_ / "nothing", path});
    EXPECT_TRUE(fromPath.found);
    EXPECT_EQ(fromPath.path, onPath.string());
}

TEST_F(ViewerSearchTest, NeverTheWorkingFolderOrARelativePathFolder) {
    Program("work");
    Program("work/rel");
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "work");
    const ViewerLookup lookup = FindViewerProgram("lhelp", {root_ / "own", ":.:rel::./rel"});
    fs::current_path(before);
    EXPECT_FALSE(lookup.found);
    EXPECT_EQ(lookup.path, "lhelp");
}

#endif  // !_WIN32

TEST_F(ViewerSearchTest, NotFoundKeepsTheNameWithExeOnWindowsOnly) {
    EXPECT_EQ(FindViewerProgram("lhelp", {root_, "", false}).path, "lhelp");
    EXPECT_EQ(FindViewerProgram("lhelp", {root_, "", true}).path, "lhelp.exe");
    EXPECT_EQ(FindViewerProgram("lhelp.bin", {root_, "", true}).path, "lhelp.bin");
}

TEST_F(ViewerSearchTest, WindowsPathUsesSemicolons) {
    Program("bin", "lhelp.exe");
    const ViewerLookup lookup =
        FindViewerProgram("lhelp", {root_ / "own", "/nowhere;" + (root_ / "bin").string(), true});
    EXPECT_TRUE(lookup.found);
    EXPECT_EQ(lookup.path, (root_ / "bin" / "lhelp.exe").string());
}

#ifndef _WIN32
TEST_F(ViewerSearchTest, ASettingWithAFolderIsTakenAsItIs) {
    const fs::path program = Program("tools");
    EXPECT_TRUE(FindViewerProgram(program.string(), {root_ / "own", ""}).found);
    EXPECT_FALSE(
        FindViewerProgram((root_ / "tools" / "other").string(), {root_ / "tools", ""}).found);
}

TEST_F(ViewerSearchTest, AFolderOrAFileThatCannotRunIsNotAViewer) {
    fs::create_directories(root_ / "a" / "lhelp");
    Program("b");
    fs::permissions(root_ / "b" / "lhelp", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(FindViewerProgram("lhelp", {root_ / "a", (root_ / "b").string()}).found);
}

using StartDetachedTest = ScratchFolder;

TEST_F(StartDetachedTest, RunsInTheFolderGivenWithoutTheProgramsDescriptors) {
    // A descriptor that would be inherited if nothing closed it.
    // A descriptor well above the few the child opens itself (ls takes the
    // lowest free one to list the folder), so the two are never confused.
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaked = ::fcntl(opened, F_DUPFD, 57);
    ::close(opened);
    ASSERT_GE(leaked, 57);
    const fs::path out = root_ / "out.txt";
    const fs::path script = root_ / "probe.sh";
    std::ofstream(script) << "#!/bin/sh\n{ pwd; echo \"$1 $2\"; ls /proc/self/fd; } > \""
                          << out.string() << ".tmp\"; mv \"" << out.string() << ".tmp\" \""
                          << out.string() << "\"\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::create_directories(root_ / "cwd");
    EXPECT_EQ(StartDetached(script.string(), {"--ipcname", "n"}, root_ / "cwd"), 0);
    ::close(leaked);
    // The child's time to run is the machine's; the limit only ends a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::string folder, args, fd;
    std::getline(in, folder);
    std::getline(in, args);
    EXPECT_EQ(fs::path(folder), root_ / "cwd");
    EXPECT_EQ(args, "--ipcname n");
    std::vector<int> fds;
    while (std::getline(in, fd)) {
        fds.push_back(std::stoi(fd));
    }
    // 0, 1, 2 and the one ls opens to list the folder.
    EXPECT_LE(fds.size(), 4u);
    EXPECT_EQ(std::count(fds.begin(), fds.end(), leaked), 0)
        << "descriptor " << leaked << " inherited";
}

TEST_F(StartDetachedTest, GivesThePlatformsErrorNumber) {
    EXPECT_EQ(StartDetached((root_ / "missing").string(), {}, root_), ENOENT);
    const fs::path garbage = root_ / "garbage";
    std::ofstream(garbage) << "\x7f"
                              "ELF not really";
    fs::permissions(garbage, fs::perms::owner_all);
    EXPECT_EQ(StartDetached(garbage.string(), {}, root_), ENOEXEC);
}

#endif  // !_WIN32

#ifndef _WIN32
// --- the channel's folder ---------------------------------------------------

// What stands where the channel's folder goes in the temporary folder before
// the first F1, made by someone else or by accident.
struct FolderCase {
    const char* label;
    std::function<void(const fs::path& at, const fs::path& scratch)> make;
    std::string reason;  // empty: the folder is used
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.label;
}
class ChannelFolderTest : public testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        root_ =
            fs::temp_directory_path() / ("orvel-folder-" + std::to_string(std::random_device{}()) +
                                         "-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "tmp");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_ / "tmp", fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};
TEST_P(ChannelFolderTest, OnlyAFolderOfTheUsersOwnClosedToOthers) {
    const unsigned uid = ::geteuid();
    const fs::path at = root_ / "tmp" / ("orvelwords-" + std::to_string(uid));
    if (GetParam().make) {
        GetParam().make(at, root_);
    }
    if (GetParam().reason == "it belongs to another user" && uid != 0) {
        GTEST_SKIP() << "only root can give a folder to another account";
    }
    const ChannelFolder folder = FindChannelFolder(nullptr, (root_ / "tmp").c_str(), uid);
    if (GetParam().reason.empty()) {
        EXPECT_EQ(folder.path, at.string());
        EXPECT_EQ(CheckPrivateFolder(at, uid), FolderCheck::Usable);
        struct stat info {};
        ASSERT_EQ(::lstat(at.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, uid);
    } else {
        EXPECT_EQ(folder.path, "");
        EXPECT_EQ(folder.problem, "The help channel cannot use the folder \"" + at.string() +
                                      "\": " + GetParam().reason);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelFolderTest,
    testing::Values(
        FolderCase{"MadeWhenMissing", nullptr, ""},
        FolderCase{"OwnFolderKept",
                   [](const fs::path& at, const fs::path&) { ::mkdir(at.c_str(), 0700); }, ""},
        FolderCase{"PlainFile",
                   [](const fs::path& at, const fs::path&) { std::ofstream(at) << "taken"; },
                   "it is not a folder"},
        FolderCase{"LinkToAGoodFolder",
                   [](const fs::path& at, const fs::path& scratch) {
                       ::mkdir((scratch / "elsewhere").c_str(), 0700);
                       fs::create_directory_symlink(scratch / "elsewhere", at);
                   },
                   "it is a link"},
        FolderCase{"LinkToNothing",
                   [](const fs::path& at, const fs::path& scratch) {
                       fs::create_directory_symlink(scratch / "nothing", at);
                   },
                   "it is a link"},
        FolderCase{"OwnFolderOthersMayEnter",
                   [](const fs::path& at, const fs::path&) {
                       ::mkdir(at.c_str(), 0700);
                       ::chmod(at.c_str(), 0711);
                   },
                   "other users can enter it"},
        FolderCase{"OwnFolderOthersMayList",
                   [](const fs::path& at, const fs::path&) {
                       ::mkdir(at.c_str(), 0700);
                       ::chmod(at.c_str(), 0740);
                   },
                   "other users can enter it"},
        FolderCase{"FolderOfAnotherAccount",
                   [](const fs::path& at, const fs::path&) {
                       ::mkdir(at.c_str(), 0700);
                       [[maybe_unused]] int r = ::chown(at.c_str(), 65534, 65534);
                   },
                   "it belongs to another user"},
        FolderCase{"TemporaryFolderThatCannotHoldIt",
                   [](const fs::path&, const fs::path& scratch) {
                       // Even root cannot make a folder under a plain file.
                       fs::remove(scratch / "tmp");
                       std::ofstream(scratch / "tmp") << "not a folder";
                   },
                   "it cannot be created"}),
    [](const auto& info) { return info.param.label; });

TEST_F(ChannelFolderTest, TheSessionsRuntimeFolderWhenItPassesTheCheck) {
    const unsigned uid = ::geteuid();
    const fs::path runtime = root_ / "run";
    const std::string fallback = (root_ / "tmp" / ("orvelwords-" + std::to_string(uid))).string();
    // Not there, or a relative path: the temporary folder serves.
    EXPECT_EQ(FindChannelFolder(runtime.c_str(), (root_ / "tmp").c_str(), uid).path, fallback);
    EXPECT_EQ(FindChannelFolder("run", (root_ / "tmp").c_str(), uid).path, fallback);
    ::mkdir(runtime.c_str(), 0755);
    EXPECT_EQ(FindChannelFolder(runtime.c_str(), (root_ / "tmp").c_str(), uid).path, fallback);
    ::chmod(runtime.c_str(), 0700);
    EXPECT_EQ(
        FindChannelFolder((runtime.string() + "/").c_str(), (root_ / "tmp").c_str(), uid).path,
        runtime.string());
}
#endif  // !_WIN32

// --- the connector's steps against a scripted channel ---------------------

// A channel whose viewer endpoint comes up after a given number of checks and
// answers with a given reply.
struct ScriptedChannel : HelpChannel {
    struct Script {
        int checksUntilEndpoint = 0;  // -1: never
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
        return open = s.checksUntilEndpoint >= 0 && s.checks > s.checksUntilEndpoint;
    }
    bool RequestSideOpen() const override { return open; }
    bool Send(std::span<const std::uint8_t> bytes) override {
        s.sent.emplace_back(bytes.begin(), bytes.end());
        return true;
    }
    std::optional<std::vector<std::uint8_t>> WaitForMessage(std::chrono::milliseconds) override {
        if (!s.reply) {
            return std::nullopt;
        }
        auto bytes = EncodeReply(*s.reply);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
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
        before_ = fs::current_path();
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        fs::current_path(before_);
        ScratchFolder::TearDown();
    }
    LHelpClient MakeClient() {
        ClientEnvironment env;
        env.programFileName = "Orvelwords";
        env.processId = 4321;
        env.viewerSearch = [this] {
            return ViewerSearch{root_ / "own", (root_ / "bin").string(), kWindows};
        };
        env.startProgram = [this](const std::string& program, const std::vector<std::string>& args,
                                  const fs::path& folder) {
            started.push_back(program + " " + args.at(0) + " " + args.at(1) + " in " +
                              folder.string());
            return 0;
        };
        env.letEventsRun = [this] { ++eventPasses; };
        env.makeChannel = [this] { return std::make_unique<ScriptedChannel>(script); };
        LHelpClient client(std::move(env));
        client.Timings().startPause = std::chrono::milliseconds(1);
        return client;
    }
    ScriptedChannel::Script script;
    std::vector<std::string> started;
    int eventPasses = 0;
    fs::path before_;
};

TEST_F(ClientTest, StartsTheViewerAndSendsTheAbsoluteFileAndThePagePath) {
    script.checksUntilEndpoint = 3;
    LHelpClient client = MakeClient();
    const std::optional<HelpMessage> outcome = client.ShowPage(
        "chmfile://./DadUR/../DadUR/trial.ldp.chm?path=/general instructions.html", "lhelp");
    EXPECT_FALSE(outcome) << ViewerSays(outcome);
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
    EXPECT_EQ(eventPasses, 0);
}

TEST_F(ClientTest, ARunningViewerIsReusedAndTheConnectionKept) {
    LHelpClient client = MakeClient();
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/a", "lhelp"));
    EXPECT_FALSE(client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/b", "lhelp"));
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(script.setUps, 1);
    EXPECT_EQ(script.sent.size(), 2u);
}

TEST_F(ClientTest, NoReplyInTimeIsNoAnswerAndEventsRunMeanwhile) {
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
    const std::string longPage = "/" + std::string(600, 'p');
    const std::optional<HelpMessage> outcome =
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=" + longPage, "lhelp");
    EXPECT_EQ(ViewerSays(outcome),
              "The help entry \"" + longPage + "\" is too long to send to lhelp");
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(script.sent.empty());
}

TEST_F(ClientTest, MissingFileAndMissingViewer) {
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
    const fs::path work = root_ / PathFromUtf8("Orvel w\xc3\xb6rds \xc3\xb1 \xe4\xb8\xad");
    const fs::path viewer = Program(PathFromUtf8("bin \xc3\xa9 \xe4\xb8\xad"), kViewerFile);
    fs::create_directories(work / "DadUR");
    std::ofstream(work / "DadUR" / "trial.ldp.chm") << "chm";
    fs::current_path(work);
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
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(ClientTest, AViewerThatCannotStartIsAFailureOfItsOwn) {
    ClientEnvironment env;
    env.programFileName = "orvelwords";
    env.processId = 4321;
    env.viewerSearch = [this] {
        return ViewerSearch{root_ / "own", (root_ / "bin").string(), kWindows};
    };
    env.startProgram = [](const auto&, const auto&, const auto&) { return ENOEXEC; };
    env.makeChannel = [this] { return std::make_unique<ScriptedChannel>(script); };
    script.checksUntilEndpoint = -1;
    LHelpClient client(std::move(env));
    try {
        client.ShowPage("chmfile://DadUR/trial.ldp.chm?path=/p", "lhelp");
        FAIL() << "no ViewerStartError";
    } catch (const ViewerStartError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Failed to execute " + (root_ / "bin" / kViewerFile).string() +
                      " --ipcname orvelwords_lhlpctl_4321 : " + std::to_string(ENOEXEC));
    }
}

}  // namespace
}  // namespace orvel::help
