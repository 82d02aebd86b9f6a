// Where the viewer is looked for, and how it is started. The same cases run
// on Windows, but for the search rules of POSIX (":" between PATH folders,
// the right to run a file) and starting a program there, whose Windows twin
// is tests/win's copydata_channel_test.
#include "help/viewer_program.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_folder.h"

namespace orvel::help {
namespace {

namespace fs = std::filesystem;
using orvel::testing::ScratchFolder;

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

}  // namespace
}  // namespace orvel::help
