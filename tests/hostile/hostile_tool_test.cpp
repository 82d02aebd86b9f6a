// orvelwords-cli on hostile files: each gives the right list and count, read
// as a file and through standard input, with one job and several; a failing
// run leaves an existing target file as it was.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hostile_files.h"
#include "support/program_run.h"

namespace orvel::hostile {
namespace {

namespace fs = std::filesystem;

using testing::Outcome;

// Runs the built command-line tool as a child process on generated inputs and compares its exit
// status, output and messages with what each input is known to give. The inputs are made once for
// the suite and shared by its tests, which find them through two static pointers and start the
// tool through one helper. Tests that write a target put it in the same temporary folder, so the
// suite's teardown removes it along with the inputs.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class HostileTool : public ::testing::Test {
  protected:
    // The folder must exist before the files are made in it. The process id in its name keeps test
    // programs running at the same time apart.
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() /
                               ("orvel-hostile-tool-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        files_ = new std::vector<HostileFile>(MakeHostileFiles(*folder_, Sizes{}));
    }
    // The folder is removed from disk first, since its path is read through folder_, which is
    // deleted last.
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete files_;
        delete folder_;
    }

    // With /dev/null as the default, a run that is given no input file meets the end of its input
    // at once instead of waiting on the terminal.
    static Outcome Run(const std::vector<std::string>& args,
                       const std::string& stdinFile = "/dev/null") {
        return testing::RunBuiltProgramCaught(ORVELWORDS_CLI, args, stdinFile, *folder_);
    }

    static fs::path* folder_;
    static std::vector<HostileFile>* files_;
};

fs::path* HostileTool::folder_ = nullptr;
std::vector<HostileFile>* HostileTool::files_ = nullptr;

TEST_F(HostileTool, EveryFileGivesItsListAndCount) {
    const std::vector<std::vector<std::string>> jobOptions = {{"--jobs", "1"}, {"--jobs", "4"}};
    for (const HostileFile& file : *files_) {
        for (const auto& jobs : jobOptions) {
            // Each file is run four times: 1 and 4 jobs, each by path and through standard input.
            for (const bool viaStdin : {false, true}) {
                SCOPED_TRACE(file.name + (viaStdin ? ", standard input" : ", as a file") +
                             ", --jobs " + jobs[1]);
                std::vector<std::string> args = jobs;
                args.push_back("--summary");
                if (!viaStdin) {
                    args.push_back(file.path.string());
                }
                const Outcome o = Run(args, viaStdin ? file.path.string() : "/dev/null");
                EXPECT_EQ(o.status, 0) << o.err;
                // A plain comparison keeps a failure short: it prints the two sizes, not two whole
                // lists.
                EXPECT_TRUE(o.out == file.expectedList)
                    << "list of " << o.out.size() << " bytes, expected "
                    << file.expectedList.size();
                // The line end closes the number, so an expected 12 is not found in "words: 120".
                EXPECT_NE(o.err.find("words: " + std::to_string(file.expectedWords) + "\n"),
                          std::string::npos)
                    << o.err;
            }
        }
    }
}

TEST_F(HostileTool, AwkwardPathsAreTakenAsTheyAre) {
    const fs::path awkward = *folder_ / kAwkwardFolderName;
    // This relies on the awkward file being made last; the assertion ends the test if that order
    // changes.
    const HostileFile& file = files_->back();
    ASSERT_EQ(file.name, "awkward path");

    const fs::path target = awkward / "words \"out\" ü.txt";
    const Outcome written = Run({"-o", target.string(), file.path.string()});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(Read(target), file.expectedList);

    const fs::path missing = awkward / "no such \"file\" é.txt";
    const Outcome failed = Run({missing.string()});
    EXPECT_EQ(failed.status, 1);
    // The path appears as given, its inner quotes unescaped, and nothing else may be on standard
    // error.
    EXPECT_EQ(failed.err, "Unable to open file \"" + missing.string() + "\"\n");
}

// A run that fails, at whatever point, leaves the target as it was.
TEST_F(HostileTool, AFailedRunLeavesTheTargetAsItWas) {
    const fs::path target = *folder_ / "existing list.txt";
    const std::string old = "Abel\r\nAND\r\n";
    const fs::path binary = *folder_ / "binary.txt";
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
    };
    const std::vector<Case> cases = {
        {"a missing input after a good one", {binary.string(), (*folder_ / "missing").string()}},
        {"a folder as input", {binary.string(), folder_->string()}},
        {"the target as its own input, then a missing one",
         {target.string(), (*folder_ / "missing").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the old bytes are on disk
        // before the tool starts. Writing them anew for each case keeps damage from one case out
        // of the next.
        std::ofstream(target, std::ios::binary) << old;
        std::vector<std::string> args{"-o", target.string()};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.err.find("Unable to open file"), std::string::npos) << o.err;
        EXPECT_EQ(Read(target), old);
    }
    // A read-only target is not replaced, not even by root.
    std::ofstream(target, std::ios::binary) << old;
    // This replaces the whole mode, leaving 0400; the later call makes it 0600 before anything is
    // checked.
    fs::permissions(target, fs::perms::owner_read);
    const Outcome readOnly = Run({"-o", target.string(), binary.string()});
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_EQ(readOnly.err, "Unable to create file \"" + target.string() + "\"\n");
    EXPECT_EQ(Read(target), old);
    // No temporary file is left beside the target.
    for (const fs::directory_entry& e : fs::directory_iterator(*folder_)) {
        // Looks at the folder's direct entries after all four failing runs, for ".tmp" anywhere in
        // a name.
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace orvel::hostile
