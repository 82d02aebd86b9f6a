// Reading and replacing files on a real disk, with every failure the user can
// meet and what is left on disk afterwards.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>

#include "text_file.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class TextFile : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orvel-textfile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::size_t EntriesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }
    static std::string MessageOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const FileError& e) {
            return e.what();
        }
        return "no failure";
    }

    fs::path dir_;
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

TEST_F(TextFile, OpenFailuresNameTheFile) {
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(Path("missing.txt")); }),
              "Unable to open file \"" + Path("missing.txt") + "\"");
    EXPECT_EQ(MessageOf([&] { ReadWholeFile(dir_.string()); }),
              "Unable to open file \"" + dir_.string() + "\"");
    if (::geteuid() != 0) {  // root reads whatever the mode says
        Write(Path("secret.txt"), "x");
        ::chmod(Path("secret.txt").c_str(), 0);
        EXPECT_EQ(MessageOf([&] { ReadWholeFile(Path("secret.txt")); }),
                  "Unable to open file \"" + Path("secret.txt") + "\"");
    }
}

TEST_F(TextFile, ReplacesContentAndLeavesNoTemporaryFile) {
    const std::string target = Path("list.txt");
    WriteFileReplacing(target, "new\r\n");
    EXPECT_EQ(Read(target), "new\r\n");
    Write(target, "a much longer old content\r\n");
    ::chmod(target.c_str(), 0640);
    WriteFileReplacing(target, "");
    EXPECT_EQ(Read(target), "");
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(TextFile, WritingThroughALinkReplacesItsTarget) {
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
    ::chmod(readOnly.c_str(), 0444);
    EXPECT_EQ(MessageOf([&] { WriteFileReplacing(readOnly, "x"); }),
              "Unable to create file \"" + readOnly + "\"");
    EXPECT_EQ(Read(readOnly), "keep me");
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(TextFile, AFullDiskIsAStreamWriteError) {
    EXPECT_EQ(MessageOf([&] { WriteFileReplacing("/dev/full", "bytes"); }), "Stream write error");
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is never renamed over";
}

// A file size limit makes a write fail part way as a full disk does.
TEST_F(TextFile, AWriteThatFailsPartWayKeepsTheOldFile) {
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
}

}  // namespace
}  // namespace orvel
