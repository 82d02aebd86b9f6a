// The folder the channel's endpoints go in: only a folder of the user's own,
// closed to others, whatever stands in its place before the first F1.
#include "help/channel_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace orvel::help {
namespace {

namespace fs = std::filesystem;

// What stands where the channel's folder goes in the temporary folder before
// the first F1, made by someone else or by accident.
struct FolderCase {
    const char* label;
    // Gets the path the channel's folder would take and the test's root folder, where a case may
    // put things the path leads to. Null leaves the path empty.
    std::function<void(const fs::path& at, const fs::path& scratch)> make;
    std::string reason;  // empty: the folder is used
};
// GoogleTest finds this by its name and prints the label for a parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.label;
}
class ChannelFolderTest : public testing::TestWithParam<FolderCase> {
  protected:
    void SetUp() override {
        // The random number and the process id keep test processes that run at once out of each
        // other's folders.
        root_ =
            fs::temp_directory_path() / ("orvel-folder-" + std::to_string(std::random_device{}()) +
                                         "-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "tmp");
    }
    void TearDown() override {
        std::error_code ec;
        // The owner needs full rights on the folder for remove_all to empty it. Errors go to ec,
        // so a cleanup that fails does not throw.
        fs::permissions(root_ / "tmp", fs::perms::owner_all, ec);
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};
TEST_P(ChannelFolderTest, OnlyAFolderOfTheUsersOwnClosedToOthers) {
    const unsigned uid = ::geteuid();
    // This must be the name FindChannelFolder builds: for user 1000 it is orvelwords-1000 in the
    // temporary folder.
    const fs::path at = root_ / "tmp" / ("orvelwords-" + std::to_string(uid));
    if (GetParam().make) {
        GetParam().make(at, root_);
    }
    // Without root the chown in make fails and the folder stays the user's own, so it would be
    // accepted and the case would fail.
    if (GetParam().reason == "it belongs to another user" && uid != 0) {
        GTEST_SKIP() << "only root can give a folder to another account";
    }
    // The null runtime folder leaves the temporary folder as the only choice.
    const ChannelFolder folder = FindChannelFolder(nullptr, (root_ / "tmp").c_str(), uid);
    if (GetParam().reason.empty()) {
        EXPECT_EQ(folder.path, at.string());
        EXPECT_EQ(CheckPrivateFolder(at, uid), FolderCheck::Usable);
        struct stat info {};
        // lstat looks at the entry itself, so a link to a good folder would not pass for a folder
        // here.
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
                       // The target is the user's own and closed to others, so only the link
                       // itself can be the reason for the refusal.
                       fs::create_directory_symlink(scratch / "elsewhere", at);
                   },
                   "it is a link"},
        FolderCase{"LinkToNothing",
                   [](const fs::path& at, const fs::path& scratch) {
                       // A check that follows links would find nothing here and take the folder
                       // for missing; the expected reason shows that the link itself is seen.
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
                       // The result is dropped because the call fails without root, and the test
                       // then skips this case.
                       [[maybe_unused]] int r = ::chown(at.c_str(), 65534, 65534);
                   },
                   "it belongs to another user"},
        FolderCase{"TemporaryFolderThatCannotHoldIt",
                   [](const fs::path&, const fs::path& scratch) {
                       // Even root cannot make a folder under a plain file.
                       fs::remove(scratch / "tmp");
                       // TearDown copes with this too, as remove_all also deletes a plain file.
                       std::ofstream(scratch / "tmp") << "not a folder";
                   },
                   "it cannot be created"}),
    [](const auto& info) { return info.param.label; });

// Takes one runtime folder through its states: missing, open to others, then closed. It shares the
// fixture's folders but has no parameter, so GetParam must not be called here.
TEST_F(ChannelFolderTest, TheSessionsRuntimeFolderWhenItPassesTheCheck) {
    const unsigned uid = ::geteuid();
    const fs::path runtime = root_ / "run";
    const std::string fallback = (root_ / "tmp" / ("orvelwords-" + std::to_string(uid))).string();
    // Not there, or a relative path: the temporary folder serves.
    EXPECT_EQ(FindChannelFolder(runtime.c_str(), (root_ / "tmp").c_str(), uid).path, fallback);
    EXPECT_EQ(FindChannelFolder("run", (root_ / "tmp").c_str(), uid).path, fallback);
    ::mkdir(runtime.c_str(), 0755);
    // A runtime folder that others can enter is passed over without a problem being reported. The
    // fallback was made by the first call and is found again by the later ones.
    EXPECT_EQ(FindChannelFolder(runtime.c_str(), (root_ / "tmp").c_str(), uid).path, fallback);
    ::chmod(runtime.c_str(), 0700);
    // The slash at the end is dropped from the answer: a runtime folder given as "/x/run/" comes
    // back as "/x/run".
    EXPECT_EQ(
        FindChannelFolder((runtime.string() + "/").c_str(), (root_ / "tmp").c_str(), uid).path,
        runtime.string());
}

}  // namespace
}  // namespace orvel::help
