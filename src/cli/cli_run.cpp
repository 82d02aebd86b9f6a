#include "cli_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "cli_options.h"
#include "collator.h"
#include "system_error.h"
#include "text_file.h"
#include "word_collection.h"
#include "word_list_builder.h"

#ifndef ORVEL_VERSION
#define ORVEL_VERSION "unknown"
#endif

namespace orvel::cli {
namespace {

// Big enough that system calls cost little, small enough to stay in cache.
constexpr std::size_t ReadSize = 256 * 1024;

// Reads one input to its end into the builder. Throws FileError.
void ReadInput(int fd, const std::string& name, WordListBuilder& builder) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        throw FileError(UnableToOpenMessage(name));
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    while (true) {
        const std::span<char> space = builder.ReadSpace(ReadSize);
        const ssize_t got = ::read(fd, space.data(), space.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError("Unable to read file \"" + name + "\"");
        }
        if (got == 0) {
            break;
        }
        builder.Commit(static_cast<std::size_t>(got));
    }
    builder.EndInput();
}

void ReadNamedInput(const std::string& name, int stdinFd, WordListBuilder& builder) {
    if (name == "-") {
        ReadInput(stdinFd, "-", builder);
        return;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(UnableToOpenMessage(name));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ReadInput(fd, name, builder);
}

}  // namespace

int Run(const std::vector<std::string>& arguments, int inputFd, int outputFd, std::ostream& out,
        std::ostream& err) {
    const ParseResult parsed = ParseArguments(arguments);
    if (!parsed.options) {
        err << "orvelwords-cli: " << parsed.error << "\n" << UsageText;
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        out << UsageText;
        return out.flush() ? 0 : 1;
    }
    if (options.version) {
        out << "orvelwords-cli " << ORVEL_VERSION << "\n";
        return out.flush() ? 0 : 1;
    }
    try {
        const std::unique_ptr<Collator> collator = MakeUserCollator();
        WordCollection collection(*collator);
        WordListBuilder builder(collection);
        const std::vector<std::string> inputs =
            options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
        for (const std::string& name : inputs) {
            ReadNamedInput(name, inputFd, builder);
        }
        const std::string list = collection.ListText();
        if (options.output) {
            WriteFileReplacing(*options.output, list);
        } else if (!WriteAll(outputFd, list)) {
            throw FileError(StreamWriteErrorMessage);
        }
        if (options.summary) {
            const std::int64_t unique =
                collection.UpperWordList().Count() + std::int64_t{collection.WordList().Count()};
            err << "words: " << collection.RawWords() << "\nunique: " << unique << "\n";
        }
        return 0;
    } catch (const FileError& e) {
        err << e.what() << "\n";
    } catch (const SystemError& e) {
        err << e.what() << "\n";
    } catch (const std::bad_alloc&) {
        err << "Out of memory\n";
    } catch (const std::length_error& e) {
        err << "Out of memory: " << e.what() << "\n";
    }
    return 1;
}

}  // namespace orvel::cli
