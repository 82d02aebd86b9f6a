// Tool input: orvelwords-cli, run in this process, must give one list for one
// text however it arrives: as one file, through standard input, or split into
// several files (and standard input among them) at line boundaries; with
// --jobs, for one job and several. That list is the reference list of the
// text decoded as the window's Open decodes it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checks/fuzz_checks.h"
#include "cli/cli_run.h"
#include "support/reference_word_list.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"

namespace orvel::fuzz {
namespace {

void WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        Expect(n > 0, "writing a test file");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A file in memory with a name the tool can open.
class MemoryFile {
  public:
    explicit MemoryFile(std::string_view bytes) : fd_(::memfd_create("orvel-fuzz", MFD_CLOEXEC)) {
        Expect(fd_ >= 0, "memfd_create");
        WriteFully(fd_, bytes);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int Fd() const { return fd_; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::string Contents() const {
        std::string out;
        char buffer[65536];
        off_t at = 0;
        while (true) {
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            Expect(n >= 0, "reading the tool's output");
            if (n == 0) {
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
    }

  private:
    int fd_;
};

struct ToolResult {
    int status;
    std::string list;
    std::string err;
};

// Runs the tool with stdinBytes on a pipe as its standard input.
ToolResult RunTool(const std::vector<std::string>& arguments, std::string_view stdinBytes) {
    int pipeFds[2];
    Expect(::pipe2(pipeFds, O_CLOEXEC) == 0, "pipe2");
    std::thread writer([&] {
        WriteFully(pipeFds[1], stdinBytes);
        ::close(pipeFds[1]);
    });
    MemoryFile output("");
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::Run(arguments, pipeFds[0], output.Fd(), out, err);
    // The tool may stop reading early (a zero byte): drain so the writer ends.
    char sink[65536];
    while (::read(pipeFds[0], sink, sizeof sink) > 0) {
    }
    writer.join();
    ::close(pipeFds[0]);
    return {status, output.Contents(), err.str()};
}

}  // namespace

void CheckToolInput(Input data) {
    const std::optional<SteeredInput> input = ControlByteAndText(data);
    if (!input) {
        return;
    }
    const unsigned control = input->control;
    const std::string_view bytes = input->text;

    static const std::unique_ptr<Collator> collator = MakeUserCollator();
    const testing::ReferenceCollection reference =
        testing::ReferenceRun(SplitLines(DecodeUtf8(bytes)), *collator);
    const std::string expected = reference.ListText();

    // Pieces that end at a line break: each input of the tool ends at its own
    // zero byte, so the cuts lie before the first one and the last piece holds
    // the rest.
    std::vector<std::string_view> pieces;
    {
        const std::size_t zero = std::min(bytes.find('\0'), bytes.size());
        std::uint32_t state = control * 2654435761u + static_cast<std::uint32_t>(bytes.size());
        std::size_t start = 0;
        for (std::size_t i = 0; i < zero; ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') {
                continue;
            }
            state = state * 1103515245u + 12345u;
            if ((state >> 16) % 3 == 0) {
                pieces.push_back(bytes.substr(start, i + 1 - start));
                start = i + 1;
            }
        }
        pieces.push_back(bytes.substr(start));
    }
    std::vector<std::unique_ptr<MemoryFile>> files;
    for (std::string_view piece : pieces) {
        files.push_back(std::make_unique<MemoryFile>(piece));
    }
    const MemoryFile whole(bytes);

    struct Way {
        std::string name;
        std::vector<std::string> arguments;
        std::string_view stdinBytes;
    };
    std::vector<Way> ways;
    ways.push_back({"one file", {whole.Path()}, {}});
    ways.push_back({"standard input", {}, bytes});
    ways.push_back({"standard input as -", {"-"}, bytes});
    {
        Way split{"split into " + std::to_string(files.size()) + " files", {}, {}};
        for (const auto& file : files) {
            split.arguments.push_back(file->Path());
        }
        ways.push_back(split);
        // One piece through standard input, the others as files.
        const std::size_t viaStdin = control % files.size();
        split.name += ", piece " + std::to_string(viaStdin) + " through standard input";
        split.arguments[viaStdin] = "-";
        split.stdinBytes = pieces[viaStdin];
        ways.push_back(split);
    }
    // Without --jobs the tool takes every core. Each way runs with one job
    // or with three, as the input's control byte says, and the whole file
    // with both: every run makes a collator, which costs more than the
    // small inputs themselves.
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const char* jobs = (control >> (i % 8)) & 1 ? "3" : "1";
        ways[i].name += ", --jobs " + std::string(jobs);
        ways[i].arguments.insert(ways[i].arguments.begin(), {"--jobs", jobs});
    }
    Way other = ways[0];
    other.arguments[1] = other.arguments[1] == "1" ? "3" : "1";
    other.name = "one file, --jobs " + other.arguments[1];
    ways.push_back(other);

    for (const Way& way : ways) {
        const ToolResult result = RunTool(way.arguments, way.stdinBytes);
        ExpectEqual(way.name + ": error output", "", result.err);
        ExpectEqual(way.name + ": exit status", "0", std::to_string(result.status));
        ExpectEqual(way.name + ": list", expected, result.list);
    }
}

}  // namespace orvel::fuzz
