// orvelwords-cli as a script uses it: the real program, real files, exit
// statuses and what is left on disk after each failure.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include "platform/win/windows_text.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/folder_test.h"
#include "support/program_run.h"
#include "support/random_text.h"
#include "support/reference_word_list.h"
#include "wordlist/reading/text_decoding.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string kNoInput = "NUL";
#else
const std::string kNoInput = "/dev/null";
#endif

using testing::Outcome;

class Tool : public testing::FolderTest {
  protected:
    // Runs the tool with the arguments, standard input from stdinFile, in the
    // given collation locale.
    // collect, when not empty, forces a way of collecting (ORVEL_COLLECT).
    Outcome Run(const std::vector<std::string>& args, const std::string& stdinFile = kNoInput,
                const std::string& locale = "C", const std::string& collect = "",
                const std::string& read = "") {
        // Only the collation locale and PATH in its environment. A program
        // started on Windows has this user's locale whatever its environment,
        // so there it gets none (see FollowsTheCollationLocale).
        std::vector<std::string> environment = {"LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
        if (!collect.empty()) {
            environment.push_back("ORVEL_COLLECT=" + collect);
        }
        if (!read.empty()) {
            environment.push_back("ORVEL_READ=" + read);
        }
        return testing::RunBuiltProgramCaught(ORVELWORDS_CLI, args, stdinFile, dir_, &environment);
    }
};

#ifndef _WIN32
// The tool as a shell starts it, in a build for another CPU through the emulator.
std::string ShellCommand() {
    std::string command;
    for (const std::string& word : testing::BuiltProgramCommand(ORVELWORDS_CLI)) {
        command += (command.empty() ? "" : " ") + word;
    }
    return command;
}
#endif

const char* const kExample =
    "lamp The oil THE\r\nAbel and ZEAL Lamp\naNd the abel Oil\rzeal AND\r\n";
const char* const kExampleList =
    "Abel\r\nAND\r\nLamp\r\nOil\r\nThe\r\nZEAL\r\nabel\r\nand\r\nlamp\r\noil\r\nthe\r\nzeal\r\n";

TEST_F(Tool, ListsAFileOnStandardOutputWithASummary) {
    Write(Path("in.txt"), kExample);
    const Outcome r = Run({"--summary", Path("in.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kExampleList);
    EXPECT_EQ(r.err, "words: 14\nunique: 12\n");
}

TEST_F(Tool, ReadsStandardInputWithoutFilesAndForADash) {
    Write(Path("in.txt"), kExample);
    EXPECT_EQ(Run({}, Path("in.txt")).out, kExampleList);
    Write(Path("a.txt"), "Zion \"open quote");
    Write(Path("b.txt"), "zion\n");
    // Inputs follow each other in order; an open quote ends with its file.
    const Outcome r = Run({Path("a.txt"), "-", Path("b.txt")}, Path("in.txt"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Abel\r\nAND\r\nLamp\r\nOil\r\nThe\r\nZEAL\r\nZion\r\nabel\r\nand\r\nlamp\r\n"
              "oil\r\nopenquote\r\nthe\r\nzeal\r\nzion\r\n");
}

TEST_F(Tool, EmptyInputGivesAnEmptyList) {
    Write(Path("empty.txt"), "");
    const Outcome r = Run({"--summary", "-o", Path("list.txt"), Path("empty.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Read(Path("list.txt")), "");
    EXPECT_EQ(r.err, "words: 0\nunique: 0\n");
}

TEST_F(Tool, FollowsTheCollationLocale) {
#ifdef _WIN32
    GTEST_SKIP() << "a program started here has this user's locale whatever its environment; "
                    "tests/win runs the tool under each locale";
#endif
    Write(Path("in.txt"), "hrad chata Hrad CHATA cHATA\n");
    EXPECT_EQ(Run({Path("in.txt")}, kNoInput, "en_US.UTF-8").out,
              "CHATA\r\nHrad\r\nchata\r\nhrad\r\n");
    EXPECT_EQ(Run({Path("in.txt")}, kNoInput, "cs_CZ.UTF-8").out,
              "Hrad\r\nCHATA\r\nhrad\r\nchata\r\n");
}

TEST_F(Tool, ARefusedCollationLocaleGivesTheRootOrderAndSaysSo) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows collation follows the user's locale, not the environment";
#endif
    Write(Path("in.txt"), "hrad chata Hrad CHATA\n");
    const Outcome r = Run({"--summary", Path("in.txt")}, kNoInput, "en@colCaseLevel=on");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "CHATA\r\nHrad\r\nchata\r\nhrad\r\n");
    EXPECT_EQ(r.err,
              "orvelwords-cli: the collation locale \"en@colCaseLevel=on\" cannot be used: the "
              "root order is used\nwords: 4\nunique: 4\n");
}

// The tool against the plain algorithm over the decoded lines, on random files
// with bad UTF-8, zero bytes and every kind of line break.
TEST_F(Tool, MatchesThePlainAlgorithmOnRandomFiles) {
#ifdef _WIN32
    // The tool has the user's locale, the same as this test's.
    const std::unique_ptr<Collator> collator = MakeUserCollator();
#else
    const std::unique_ptr<Collator> collator = MakeCollator("en_US.UTF-8");
#endif
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        testing::RandomText random(seed);
        std::string file = random.File(300);
        if (seed % 4 == 0) {
            file.insert(file.size() * 3 / 4, 1, '\0');
        }
        Write(Path("in.txt"), file);
        const testing::ReferenceCollection reference =
            testing::ReferenceRun(SplitLines(DecodeUtf8(file)), *collator);
        const Outcome r = Run({"--summary", Path("in.txt")}, kNoInput, "en_US.UTF-8");
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.out, reference.ListText()) << "seed " << seed;
        const std::size_t unique =
            reference.Upper().Words().size() + reference.Lower().Words().size();
        ASSERT_EQ(r.err, "words: " + std::to_string(reference.RawWords()) +
                             "\nunique: " + std::to_string(unique) + "\n");
    }
}

TEST_F(Tool, CountsFollowEachWordInListOrder) {
    Write(Path("in.txt"), kExample);
    const Outcome r = Run({"--counts", Path("in.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "Abel\t1\r\nAND\t1\r\nLamp\t1\r\nOil\t1\r\nThe\t2\r\nZEAL\t1\r\n"
              "abel\t1\r\nand\t2\r\nlamp\t1\r\noil\t1\r\nthe\t1\r\nzeal\t1\r\n");
}

// Every core count gives the list and the counts of one core, byte for byte,
// on files big enough to be cut into many pieces.
TEST_F(Tool, EveryNumberOfJobsGivesTheSameList) {
    testing::RandomText random(99);
    std::string file;
    while (file.size() < 6'000'000) {
        file += random.File(2000);
        file += "\n";
    }
    file += std::string(3'000'000, 'x') + " a line longer than a block\n";
    Write(Path("big.txt"), file);
    Write(Path("small.txt"), kExample);
    const Outcome one =
        Run({"--jobs", "1", "--counts", "--summary", Path("big.txt"), Path("small.txt")});
    ASSERT_EQ(one.status, 0);
    // The way the tool chooses, and each way forced.
    for (const char* way : {"", "one", "shared", "own"}) {
        for (const char* jobs : {"2", "7", "16"}) {
            const Outcome many =
                Run({"-j", jobs, "--counts", "--summary", Path("big.txt"), Path("small.txt")},
                    kNoInput, "C", way);
            EXPECT_EQ(many.status, 0);
            EXPECT_EQ(many.out, one.out) << jobs << " jobs, way \"" << way << '"';
            EXPECT_EQ(many.err, one.err) << jobs << " jobs, way \"" << way << '"';
        }
    }
    // From standard input too: read ahead, then on; alone, and followed by
    // another input.
    const Outcome piped =
        Run({"--jobs=3", "--counts", "--summary", "-", Path("small.txt")}, Path("big.txt"));
    EXPECT_EQ(piped.out, one.out);
    EXPECT_EQ(piped.err, one.err);
    const Outcome bigPiped = Run({"--jobs=3", "--counts", "--summary"}, Path("big.txt"));
    EXPECT_EQ(bigPiped.out, Run({"-j", "1", "--counts", Path("big.txt")}).out);
}

// A plain file is read by one reader or by every worker its own ranges, in
// either way of collecting: the same list, ending at the file's first zero
// byte, which lies in one worker's range.
TEST_F(Tool, PlainFilesReadInRangesGiveTheSameListUpToAZeroByte) {
    testing::RandomText random(23);
    std::string file;
    while (file.size() < 9'000'000) {
        file += random.File(2000);
    }
    file.insert(file.size() * 5 / 9, std::string(1, '\0') + "words after the zero byte\n");
    Write(Path("zero.txt"), file);
    Write(Path("small.txt"), kExample);
    const Outcome one =
        Run({"--jobs", "1", "--counts", "--summary", Path("zero.txt"), Path("small.txt")});
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(one.out.find("zero"), std::string::npos);
    for (const char* way : {"shared", "own"}) {
        for (const char* read : {"one", "ranges"}) {
            for (const char* jobs : {"3", "16"}) {
                const Outcome many =
                    Run({"-j", jobs, "--counts", "--summary", Path("zero.txt"), Path("small.txt")},
                        kNoInput, "C", way, read);
                EXPECT_EQ(many.status, 0);
                EXPECT_EQ(many.out, one.out) << way << ", " << read << ", " << jobs << " jobs";
                EXPECT_EQ(many.err, one.err) << way << ", " << read << ", " << jobs << " jobs";
            }
        }
    }
}

#ifndef _WIN32
// An input that never ends (a pipe fed for as long as it is read, like a
// device of zeros) ends at its first zero byte, on one job and on several,
// as a file and as standard input: what follows is never read, and the next
// input is read after it.
TEST_F(Tool, AnEndlessInputEndsAtItsFirstZeroByte) {
    const std::string fifo = Path("endless.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Write(Path("small.txt"), "zeal AND\r\n");
    // The feed stops when the tool stops reading, or after far more than
    // the tool reads ahead of what it scans.
    constexpr std::size_t kFeedAtMost = std::size_t{96} << 20;
    const auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    for (const char* jobs : {"1", "4"}) {
        for (const bool asFile : {true, false}) {
            SCOPED_TRACE(std::string(asFile ? "a file" : "standard input") + ", --jobs " + jobs);
            std::size_t fed = 0;
            std::thread feeder([&] {
                // Not blocking while the tool has not opened it: a tool that
                // failed to start leaves no feeder waiting.
                int out = -1;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while ((out = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
                       std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                if (out < 0) {
                    return;
                }
                ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) & ~O_NONBLOCK);
                std::string block = std::string("lamp The oil THE\r\n") + '\0';
                block.resize(64 * 1024, '\0');
                const std::string after = std::string(64 * 1024 - 21, '\0') + "words after zeros\n";
                while (fed < kFeedAtMost) {
                    const ssize_t put = ::write(out, block.data(), block.size());
                    if (put <= 0) {
                        break;  // the tool has stopped reading
                    }
                    fed += static_cast<std::size_t>(put);
                    block = after;
                }
                ::close(out);
            });
            std::vector<std::string> args = {"--jobs", jobs, "--summary"};
            args.push_back(asFile ? fifo : "-");
            args.push_back(Path("small.txt"));
            const Outcome r = Run(args, asFile ? kNoInput : fifo);
            feeder.join();
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, "AND\r\nThe\r\nlamp\r\noil\r\nzeal\r\n");
            EXPECT_EQ(r.err, "words: 6\nunique: 5\n");
            EXPECT_LT(fed, kFeedAtMost) << "the tool read on past the zero byte";
        }
    }
    ::signal(SIGPIPE, oldPipe);
}
#endif

// A small input is collected on one core whatever the jobs; from standard
// input the tool reads ahead to know that it is small, then reads on from
// what it read, and the next input after it.
TEST_F(Tool, SmallInputsFromPipesAndFilesGiveTheSameList) {
    testing::RandomText random(7);
    const std::string text = random.File(3000);
    Write(Path("in.txt"), text);
    Write(Path("small.txt"), kExample);
    const Outcome one =
        Run({"-j", "1", "--counts", "--summary", Path("in.txt"), Path("small.txt")});
    ASSERT_EQ(one.status, 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-j", "4", "--counts", "--summary", "-", Path("small.txt")},
          std::vector<std::string>{"-j", "4", "--counts", "--summary", Path("in.txt"),
                                   Path("small.txt")},
          std::vector<std::string>{"-j", "4", "--counts", "--summary", Path("in.txt"), "-"}}) {
        const Outcome r = Run(args, args.back() == "-" ? Path("small.txt") : Path("in.txt"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, one.out) << args[4] << " " << args[5];
        EXPECT_EQ(r.err, one.err) << args[4] << " " << args[5];
    }
}

struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "DIR/" is replaced by the test's folder
    int status;
    std::string err;  // "DIR/" replaced likewise
};

class ToolFailures : public Tool, public ::testing::WithParamInterface<FailureCase> {
  protected:
    std::string Expand(const std::string& s) const {
        std::string out = s;
        for (std::size_t at; (at = out.find("DIR/")) != std::string::npos;) {
            out.replace(at, 4, (dir_ / "").string());
        }
        return out;
    }
};

TEST_P(ToolFailures, ReportsAndKeepsTheOldOutput) {
#ifdef _WIN32
    const std::string name = GetParam().name;
    if (name == "ReadFailsAfterTheOpen" || name == "FullDisk") {
        GTEST_SKIP() << "needs /proc or /dev/full (LockedInputCannotBeRead is the Windows case)";
    }
#endif
    Write(Path("in.txt"), "word\n");
    Write(Path("old.txt"), "old list\r\n");
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args) {
        args.push_back(Expand(a));
    }
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    if (GetParam().status == 2) {
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), Expand(GetParam().err));
        EXPECT_NE(r.err.find("Usage: orvelwords-cli"), std::string::npos);
    } else {
        EXPECT_EQ(r.err, Expand(GetParam().err));
    }
    EXPECT_EQ(Read(Path("old.txt")), "old list\r\n");
    EXPECT_FALSE(fs::exists(Path("new.txt")));
    // No temporary file is left behind: in.txt and old.txt only.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ToolFailures,
    ::testing::Values(
        FailureCase{"MissingInput",
                    {"-o", "DIR/new.txt", "DIR/missing.txt"},
                    1,
                    "Unable to open file \"DIR/missing.txt\"\n"},
        FailureCase{"MissingInputAfterAGoodOne",
                    {"-o", "DIR/old.txt", "DIR/in.txt", "DIR/nope"},
                    1,
                    "Unable to open file \"DIR/nope\"\n"},
        FailureCase{
            "DirectoryAsInput", {"-o", "DIR/old.txt", "DIR/"}, 1, "Unable to open file \"DIR/\"\n"},
        // Reading a process's memory from its start fails after the open succeeds.
        FailureCase{"ReadFailsAfterTheOpen",
                    {"-o", "DIR/old.txt", "/proc/self/mem"},
                    1,
                    "Unable to read file \"/proc/self/mem\"\n"},
        FailureCase{"OutputFolderMissing",
                    {"-o", "DIR/no/such/new.txt", "DIR/in.txt"},
                    1,
                    "Unable to create file \"DIR/no/such/new.txt\"\n"},
        FailureCase{
            "OutputIsAFolder", {"-o", "DIR/", "DIR/in.txt"}, 1, "Unable to create file \"DIR/\"\n"},
        FailureCase{"FullDisk", {"-o", "/dev/full", "DIR/in.txt"}, 1, "Stream write error\n"},
        FailureCase{
            "UnknownOption", {"--frobnicate"}, 2, "orvelwords-cli: unknown option --frobnicate"},
        FailureCase{"OutputWithoutName",
                    {"DIR/in.txt", "-o"},
                    2,
                    "orvelwords-cli: option -o needs a file name"},
        FailureCase{"JobsNotANumber",
                    {"--jobs", "many"},
                    2,
                    "orvelwords-cli: the number of jobs must be a whole number from 1 to 1024, not "
                    "\"many\""},
        FailureCase{
            "NoJobs",
            {"-j", "0"},
            2,
            "orvelwords-cli: the number of jobs must be a whole number from 1 to 1024, not \"0\""},
        FailureCase{"TwoOutputs",
                    {"-o", "DIR/new.txt", "-o", "DIR/old.txt"},
                    2,
                    "orvelwords-cli: only one output file can be given"},
        // An empty value, however it is given, never takes the next word:
        // "--output=$OUT FILE" with OUT unset leaves FILE alone.
        FailureCase{"EmptyOutputBeforeAFile",
                    {"--output=", "DIR/old.txt"},
                    2,
                    "orvelwords-cli: the output file name is empty"},
        FailureCase{"EmptyOutputApart",
                    {"--output", "", "DIR/old.txt"},
                    2,
                    "orvelwords-cli: the output file name is empty"},
        FailureCase{"EmptyJobsBeforeANumber",
                    {"--jobs=", "3", "-o", "DIR/old.txt", "DIR/in.txt"},
                    2,
                    "orvelwords-cli: the number of jobs must be a whole number from 1 to 1024, not "
                    "\"\""},
        FailureCase{"EmptyJobsApart",
                    {"-j", "", "-o", "DIR/old.txt", "DIR/in.txt"},
                    2,
                    "orvelwords-cli: the number of jobs must be a whole number from 1 to 1024, not "
                    "\"\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tool, UnreadableInputIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "file modes are POSIX; ReadOnlyOutputIsKept is the Windows case";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their mode";
    }
    Write(Path("secret.txt"), "x");
    ::chmod(Path("secret.txt").c_str(), 0);
    const Outcome r = Run({Path("secret.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open file \"" + Path("secret.txt") + "\"\n");
#endif
}

TEST_F(Tool, StandardOutputOnAFullDiskFails) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full";
#else
    Write(Path("in.txt"), "word\n");
    // Standard output itself on /dev/full: run through a shell redirection.
    const std::string command =
        ShellCommand() + " " + Path("in.txt") + " > /dev/full 2> " + Path("err.txt");
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Read(Path("err.txt")), "Stream write error\n");
#endif
}

TEST_F(Tool, SummaryOnAFullDiskFails) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full";
#else
    Write(Path("in.txt"), "word\n");
    const std::string command =
        ShellCommand() + " --summary " + Path("in.txt") + " > " + Path("out.txt") + " 2> /dev/full";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(Read(Path("out.txt")), "word\r\n") << "the list itself is written";
#endif
}

#ifdef _WIN32
// What the modes and devices above check, the Windows way: a file that another
// program holds locked opens but cannot be read, and a read-only file is not
// replaced.
TEST_F(Tool, LockedInputCannotBeRead) {
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
        GTEST_SKIP() << "wine does not hold reads to another program's lock";
    }
    Write(Path("in.txt"), "word\n");
    HANDLE file = ::CreateFileW(win::WideFromUtf8(Path("in.txt")).c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    ASSERT_TRUE(::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
    const Outcome r = Run({Path("in.txt")});
    ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to read file \"" + Path("in.txt") + "\"\n");
}

TEST_F(Tool, ReadOnlyOutputIsKept) {
    Write(Path("in.txt"), "word\n");
    Write(Path("list.txt"), "old list\r\n");
    fs::permissions(Path("list.txt"), fs::perms::owner_read);
    const Outcome r = Run({"-o", Path("list.txt"), Path("in.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to create file \"" + Path("list.txt") + "\"\n");
    EXPECT_EQ(Read(Path("list.txt")), "old list\r\n");
    fs::permissions(Path("list.txt"), fs::perms::owner_write, fs::perm_options::add);
}
#endif

TEST_F(Tool, OutputReplacesAnExistingFileWhole) {
    Write(Path("in.txt"), kExample);
    Write(Path("list.txt"), std::string(10000, 'x'));
    const Outcome r = Run({"-o", Path("list.txt"), Path("in.txt")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Read(Path("list.txt")), kExampleList);
}

TEST_F(Tool, OutputNameOfTheLongestLength) {
#ifdef _WIN32
    GTEST_SKIP() << "a whole path is limited to 260 characters without the long-path prefix";
#endif
    Write(Path("in.txt"), kExample);
    const std::string target = Path(std::string(251, 'w') + ".txt");  // 255 bytes
    const Outcome r = Run({"-o", target, Path("in.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Read(target), kExampleList);
}

// The progress line goes to a terminal only: with standard error on a file
// (here) or a pipe nothing is written there, even when asked for.
TEST_F(Tool, ProgressNeverGoesToAFile) {
    Write(Path("in.txt"), kExample);
    for (const char* choice : {"--progress", "--no-progress"}) {
        const Outcome r = Run({choice, Path("in.txt")});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kExampleList);
        EXPECT_EQ(r.err, "") << choice;
    }
}

#ifndef _WIN32
// The real tool with standard error on a terminal and its input from a pipe
// that the test fills slowly: the line is drawn while it waits and cleared
// before the end; the list on standard output is unchanged.
TEST_F(Tool, ProgressLineOnATerminal) {
    const std::string fifo = Path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string list = Path("list.txt");
    std::vector<std::string> command = testing::BuiltProgramCommand(ORVELWORDS_CLI);
    command.insert(command.end(), {"--progress", fifo});
    std::vector<char*> argv;
    for (std::string& word : command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = ::open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    {
        std::ofstream feed(fifo, std::ios::binary);
        feed << "lamp The oil THE\r\n" << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        feed << "Abel and ZEAL Lamp\naNd the abel Oil\rzeal AND\r\n";
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    int wait = 0;
    ::waitpid(child, &wait, 0);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 0);
    EXPECT_EQ(Read(list), kExampleList);
    EXPECT_NE(shown.find("\rorvelwords-cli: 18 B read, "), std::string::npos) << shown;
    const std::size_t clear = shown.rfind('\r', shown.size() - 2);
    ASSERT_NE(clear, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(clear), "\r" + std::string(shown.size() - clear - 2, ' ') + "\r");
}
#endif

TEST_F(Tool, AThreadThatCannotBeStartedIsReported) {
#if defined(_WIN32)
    GTEST_SKIP() << "the address space is limited through the POSIX shell";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    if (testing::UnderEmulator()) {
        GTEST_SKIP() << "the limit would hold the emulator's own memory, not the tool's threads";
    }
    // An address space too small for the stacks of a thousand threads: the
    // collector's threads cannot all start. Standard input, so that no
    // collection a worker is made first, before its thread.
    testing::RandomText random(3);
    Write(Path("in.txt"), random.File(200));
    const std::string outFile = Path(".stdout"), errFile = Path(".stderr");
    // Forced onto several cores: an input this small would go on one.
    const std::vector<std::string> environment = {"LC_ALL=C", "PATH=/usr/bin:/bin",
                                                  "ORVEL_COLLECT=shared"};
    const int status = testing::RunProgram(
        "/bin/sh",
        {"-c", "ulimit -v 400000 && exec \"$0\" \"$@\"", ORVELWORDS_CLI, "--jobs", "1024"},
        {Path("in.txt"), outFile, errFile}, &environment);
    const std::string err = Read(errFile);
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(Read(outFile), "");
    EXPECT_EQ(err.rfind("orvelwords-cli: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
#endif
}

TEST_F(Tool, HelpAndVersion) {
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(
        help.out.rfind(
            "Usage: orvelwords-cli [-o FILE] [--summary] [--counts] [--jobs N] [FILE ...]\n", 0),
        0u);
    // Where the order comes from, as this platform decides it.
#ifdef _WIN32
    EXPECT_NE(help.out.find("follows the user's locale of Windows"), std::string::npos);
    EXPECT_EQ(help.out.find("LC_ALL"), std::string::npos);
#else
    EXPECT_NE(help.out.find("follows LC_ALL, LC_COLLATE or LANG"), std::string::npos);
#endif
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("orvelwords-cli ", 0), 0u);
}

}  // namespace
}  // namespace orvel
