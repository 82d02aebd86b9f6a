// cli::Run in process, with streams that fail the way no file does: every
// failure leaves with a message on standard error and status 1, none
// escapes the tool.
#include "cli/cli_run.h"

#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/folder_test.h"

namespace orvel::cli {
namespace {

// A stream whose every write fails and, as a stream set to, throws.
class ThrowingStream : public std::ostream {
  public:
    ThrowingStream() : std::ostream(&buffer_) { exceptions(std::ios::badbit); }

  private:
    struct Refusing : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
    } buffer_;
};

int DescriptorOf(std::FILE* file) {
#ifdef _WIN32
    return _fileno(file);
#else
    return fileno(file);
#endif
}

class RunInProcess : public testing::FolderTest {
  protected:
    // Runs the tool on in.txt, its list into list.txt; the exit status.
    int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
        Write(Path("in.txt"), "one two\nthree\n");
        std::FILE* input = std::fopen(Path("in.txt").c_str(), "rb");
        std::FILE* list = std::fopen(Path("list.txt").c_str(), "wb");
        const int status = cli::Run(arguments, DescriptorOf(input), DescriptorOf(list), out, err);
        std::fclose(input);
        std::fclose(list);
        return status;
    }
};

TEST_F(RunInProcess, AStreamThatThrowsIsReportedOnStandardError) {
    for (const char* option : {"--help", "--version"}) {
        ThrowingStream out;
        std::ostringstream err;
        EXPECT_EQ(Run({option}, out, err), 1) << option;
        const std::string said = err.str();
        EXPECT_EQ(said.rfind("orvelwords-cli: ", 0), 0u) << option << ": " << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << option << ": " << said;
    }
}

TEST_F(RunInProcess, StandardErrorThatThrowsLeavesTheStatusAlone) {
    // The summary fails, and so does saying so: the status still comes back.
    std::ostringstream out;
    ThrowingStream err;
    EXPECT_EQ(Run({"--summary", "-"}, out, err), 1);
    EXPECT_EQ(Read(Path("list.txt")), "one\r\nthree\r\ntwo\r\n");
}

}  // namespace
}  // namespace orvel::cli
