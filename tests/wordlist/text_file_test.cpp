// Reading and replacing files on a real disk, with every failure the user can
// meet and what is left on disk afterwards.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "support/folder_test.h"
#include "wordlist/reading/text_file.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Every file read-only: a mode without write bits, or the read-only attribute.
void MakeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

class TextFile : public testing::FolderTest {
  protected:
    static std::string MessageOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const FileError& e) {
            return e.what();
        }
        return "no failure";
    }
};

TEST_F(TextFile, ReadsEveryByteAcrossTheGrowingChunks) {
    // Sizes at and around the chunk borders 1 KiB, 3 KiB, 7 KiB ...
    for (const std::size_t size : {0, 1, 1023, 1024, 1025, 3072, 3073, 7168, 1000000}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 131 % 251);
        }
        Write(Path("in.txt"), bytes);
        EXPECT_EQ(ReadWholeFile(Path("in.txt")), bytes) << size;
    }
}

TEST_F(TextFile, TheTextEndsAtTheFirstZeroByteAcrossTheGrowingChunks) {
    std::string bytes(1u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    Write(Path("text.txt"), bytes);
    EXPECT_EQ(ReadFileText(Path("text.txt")), bytes) << "no zero byte: the whole file";
    // Zero bytes at the borders of the chunks 1 KiB, 2 KiB, 4 KiB ...
    for (const std::size_t at : {0, 1, 1023, 1024, 1025, 3071, 3072, 3073, 7168, 500000}) {
        std::string cut = bytes;
        cut[at] = '\0';
        cut[at + 5] = '\0';
        Write(Path("cut.txt"), cut);
        EXPECT_EQ(ReadFileText(Path("cut.txt")), bytes.substr(0, at)) << at;
    }
    EXPECT_EQ(MessageOf([&] { ReadFileText(Path("missing.txt")); }),
              "Unable to open file \"" + Path("missing.txt") + "\"");
    EXPECT_EQ(MessageOf([&] { ReadFileText(dir_.string()); }),
              "Unable to open file \"" + dir_.string() + "\"");
}

#ifndef _WIN32
// Opens fifo for writing, so that a reader that waits in its open goes on,
// when that reader has not answered within a few seconds. True when it had
// to: the reader waited for a writer.
bool ReleaseAReaderThatWaits(const std::string& fifo, std::future<std::string>& reading) {
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        return false;
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);
    }
    return true;
}

// A FIFO or a device never makes the reader wait: it gets what is there.
TEST_F(TextFile, TheTextOfASpecialFileIsWhatItHoldsAtOnce) {
    const std::string fifo = Path("in.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        auto reading = std::async(std::launch::async, [&] { return ReadFileText(fifo); });
        EXPECT_FALSE(ReleaseAReaderThatWaits(fifo, reading)) << "waited for a writer";
        EXPECT_EQ(reading.get(), "") << "nobody writes";
    }
    {
        // A writer that stays: what it wrote, without waiting for its end.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, "Abel and", 8), 8);
        auto reading = std::async(std::launch::async, [&] { return ReadFileText(fifo); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "waited for the writer's end";
            ::close(writer);
        }
        EXPECT_EQ(reading.get(), "Abel and");
        ::close(writer);
        ::close(reader);
    }
    // Zeros without end, and a sparse file far larger than what this test
    // may take: the reading stops at once.
    EXPECT_EQ(ReadFileText("/dev/zero"), "");
    EXPECT_EQ(ReadFileText("/dev/null"), "");
    Write(Path("sparse.txt"), "Abel");
    fs::resize_file(Path("sparse.txt"), std::uintmax_t{2} << 30);
    EXPECT_EQ(ReadFileText(Path("sparse.txt")), "Abel");
}
#endif

TEST_F(TextFile, OpenFailuresNameTheFile) {
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(Path("missing.txt")); }),
              "Unable to open file \"" + Path("missing.txt") + "\"");
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(dir_.string()); }),
              "Unable to open file \"" + dir_.string() + "\"");
#ifndef _WIN32
    if (::geteuid() != 0) {  // root reads whatever the mode says
        Write(Path("secret.txt"), "x");
        ::chmod(Path("secret.txt").c_str(), 0);
        EXPECT_EQ(MessageOf([&] { ReadWholeFile(Path("secret.txt")); }),
                  "Unable to open file \"" + Path("secret.txt") + "\"");
    }
#endif
}

TEST_F(TextFile, ReplacesContentAndLeavesNoTemporaryFile) {
    const std::string target = Path("list.txt");
    WriteFileReplacing(target, "new\r\n");
    EXPECT_EQ(Read(target), "new\r\n");
    Write(target, "a much longer old content\r\n");
#ifdef _WIN32
    ::SetFileAttributesW(fs::path(target).c_str(), FILE_ATTRIBUTE_HIDDEN);
#else
    ::chmod(target.c_str(), 0640);
#endif
    WriteFileReplacing(target, "");
    EXPECT_EQ(Read(target), "");
#ifdef _WIN32
    EXPECT_EQ(::GetFileAttributesW(fs::path(target).c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD{FILE_ATTRIBUTE_HIDDEN})
        << "the file keeps its attributes";
#else
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file keeps its mode";
#endif
    EXPECT_EQ(EntriesInDir(), 1u);
}

// Names up to the file system's longest, new and replaced: the temporary
// file beside the target must fit wherever the target's name does.
TEST_F(TextFile, TheLongestNamesAreWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "a whole path is limited to 260 characters without the long-path prefix";
#endif
    for (const std::size_t length : {5, 240, 241, 250, 255}) {
        const std::string target = Path(std::string(length - 4, 'n') + ".txt");
        WriteFileReplacing(target, "new\r\n");
        EXPECT_EQ(Read(target), "new\r\n") << length;
        WriteFileReplacing(target, "again\r\n");
        EXPECT_EQ(Read(target), "again\r\n") << length;
        EXPECT_EQ(EntriesInDir(), 1u) << length;
        fs::remove(target);
    }
}

TEST_F(TextFile, WritingThroughALinkReplacesItsTarget) {
#ifdef _WIN32
    GTEST_SKIP() << "a symbolic link takes a privilege on Windows";
#endif
    Write(Path("real.txt"), "old");
    fs::create_symlink(Path("real.txt"), Path("link.txt"));
    WriteFileReplacing(Path("link.txt"), "new");
    EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
    EXPECT_EQ(Read(Path("real.txt")), "new");
}

TEST_F(TextFile, CreateFailuresLeaveTheOldContent) {
    const std::string noFolder = Path("no/such/folder/list.txt");
    EXPECT_EQ(MessageOf([&] { WriteFileReplacing(noFolder, "x"); }),
              "Unable to create file \"" + noFolder + "\"");

    EXPECT_EQ(MessageOf([&] { WriteFileReplacing(dir_.string(), "x"); }),
              "Unable to create file \"" + dir_.string() + "\"");

    const std::string readOnly = Path("readonly.txt");
    Write(readOnly, "keep me");
    MakeReadOnly(readOnly);
    EXPECT_EQ(MessageOf([&] { WriteFileReplacing(readOnly, "x"); }),
              "Unable to create file \"" + readOnly + "\"");
    EXPECT_EQ(Read(readOnly), "keep me");
    EXPECT_EQ(EntriesInDir(), 1u);
}

#ifdef _WIN32
TEST_F(TextFile, ADeviceIsWrittenAndNeverRenamedOver) {
    WriteFileReplacing(Path("NUL"), "bytes");  // NUL in any folder is the device
    EXPECT_EQ(EntriesInDir(), 0u);
}
#endif

TEST_F(TextFile, AFullDiskIsAStreamWriteError) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full";
#endif
    EXPECT_EQ(MessageOf([&] { WriteFileReplacing("/dev/full", "bytes"); }), "Stream write error");
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is never renamed over";
}

// A file size limit makes a write fail part way as a full disk does.
TEST_F(TextFile, AWriteThatFailsPartWayKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no file size limit to make a write fail";
#else
    const std::string target = Path("list.txt");
    Write(target, "old list\r\n");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const std::string message =
        MessageOf([&] { WriteFileReplacing(target, std::string(4096, 'x')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(Read(target), "old list\r\n");
    EXPECT_EQ(EntriesInDir(), 1u) << "the temporary file is gone";
#endif
}

}  // namespace
}  // namespace orvel
