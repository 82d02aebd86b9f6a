#include "cli_run.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "cli_options.h"
#include "collator.h"
#include "input_file.h"
#include "parallel_collector.h"
#include "progress.h"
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
constexpr std::size_t kReadSize = 256 * 1024;

// Every input, one after the other, on this thread.
WordCollection CollectHere(const Collator& collator, const Options& options,
                           const std::vector<std::string>& inputs, int stdinFd,
                           ProgressLine* progress) {
    WordCollection collection(collator);
    collection.SetCounting(options.counts);
    WordListBuilder builder(collection);
    for (const std::string& name : inputs) {
        InputFile input(name, stdinFd);
        while (true) {
            const std::span<char> space = builder.ReadSpace(kReadSize);
            const std::size_t got = input.Read(space.data(), space.size());
            if (got == 0) {
                break;
            }
            builder.Commit(got);
            if (progress != nullptr) {
                progress->Read(got);
            }
        }
        builder.EndInput();
    }
    return collection;
}

// The total size of the inputs, 0 when one of them is a pipe or not a
// plain file.
std::uintmax_t TotalSize(const std::vector<std::string>& inputs) {
    std::uintmax_t total = 0;
    for (const std::string& name : inputs) {
        std::error_code error;
        const std::uintmax_t size = name == "-" ? 0 : std::filesystem::file_size(name, error);
        if (name == "-" || error) {
            return 0;
        }
        total += size;
    }
    return total;
}

// Every input, cut into pieces that are collected on several cores.
// Blocks small enough that a small input still keeps every core busy, large
// enough that each costs little; the default when the size is not known.
WordCollection CollectOnCores(const Collator& collator, const Options& options, unsigned jobs,
                              const std::vector<std::string>& inputs, int stdinFd,
                              std::uintmax_t total, ProgressLine* progress) {
    const std::size_t blockSize = total == 0 ? ParallelCollector::kDefaultBlockSize
                                             : static_cast<std::size_t>(std::clamp<std::uintmax_t>(
                                                   total / (std::uintmax_t{jobs} * 4), 64 * 1024,
                                                   ParallelCollector::kDefaultBlockSize));
    ParallelCollector collector(collator, jobs, options.counts, blockSize, 0,
                                ParallelCollector::ModeFor(total));
    for (const std::string& name : inputs) {
        InputFile input(name, stdinFd);
        collector.ReadInput([&](char* buffer, std::size_t size) {
            const std::size_t got = input.Read(buffer, size);
            if (progress != nullptr) {
                progress->Read(got);
            }
            return got;
        });
    }
    return collector.Collected();
}

}  // namespace

// Short work never shows the line unless asked for: it appears once the
// work has taken this long.
constexpr std::chrono::milliseconds kProgressDelay{1000};

namespace {

int RunOrThrow(const std::vector<std::string>& arguments, int inputFd, int outputFd,
               std::ostream& out, std::ostream& err, const ProgressTerminal& terminal) {
    const ParseResult parsed = ParseArguments(arguments);
    if (!parsed.options) {
        err << "orvelwords-cli: " << parsed.error << "\n" << kUsageText;
        return 2;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        out << kUsageText;
        return out.flush() ? 0 : 1;
    }
    if (options.version) {
        out << "orvelwords-cli " << ORVEL_VERSION << "\n";
        return out.flush() ? 0 : 1;
    }
    std::string refused;
    const std::unique_ptr<Collator> collator = MakeUserCollator(&refused);
    if (!refused.empty()) {
        err << "orvelwords-cli: " << refused << "\n";
    }
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    const unsigned jobs = options.jobs == 0 ? CoresOfThisMachine() : options.jobs;
    const std::uintmax_t total = TotalSize(inputs);
    std::string list;
    std::int64_t rawWords = 0, unique = 0;
    {
        // The line lasts while the inputs are read and collected; it is
        // cleared before anything else is written.
        std::optional<ProgressLine> progress;
        if (terminal.isTerminal && options.progress != ProgressChoice::Off) {
            progress.emplace(total,
                             options.progress == ProgressChoice::On ? std::chrono::milliseconds{0}
                                                                    : kProgressDelay,
                             terminal.write, terminal.columns);
        }
        ProgressLine* const line = progress ? &*progress : nullptr;
        // Finished once the reading is over and its buffers are gone; the
        // sorting keeps to the jobs asked for.
        const FinishedWords collection =
            (jobs == 1 ? CollectHere(*collator, options, inputs, inputFd, line)
                       : CollectOnCores(*collator, options, jobs, inputs, inputFd, total, line))
                .Finish(jobs);
        list = options.counts ? collection.CountedListText() : collection.ListText();
        rawWords = collection.RawWords();
        unique = collection.UpperWordList().Count() + std::int64_t{collection.WordList().Count()};
    }
    if (options.output) {
        WriteFileReplacing(*options.output, list);
    } else if (!WriteAll(outputFd, list)) {
        throw FileError(kStreamWriteErrorMessage);
    }
    if (options.summary) {
        err << "words: " << rawWords << "\nunique: " << unique << "\n";
        if (!err.flush()) {
            return 1;  // the summary asked for is lost; there is nowhere to say so
        }
    }
    return 0;
}

// What a failure says on standard error, the way each kind has always said it.
void Report(std::ostream& err, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& e) {
        err << e.what() << "\n";
    } catch (const SystemError& e) {
        err << e.what() << "\n";
    } catch (const std::bad_alloc&) {
        err << "Out of memory\n";
    } catch (const std::length_error& e) {
        err << "Out of memory: " << e.what() << "\n";
    } catch (const std::exception& e) {
        // A thread that cannot be started, a stream that throws, and the
        // like: no kind of its own, still said, never std::terminate.
        err << "orvelwords-cli: " << e.what() << "\n";
    } catch (...) {
        err << "orvelwords-cli: unexpected failure\n";
    }
}

}  // namespace

int Run(const std::vector<std::string>& arguments, int inputFd, int outputFd, std::ostream& out,
        std::ostream& err, const ProgressTerminal& terminal) {
    try {
        return RunOrThrow(arguments, inputFd, outputFd, out, err, terminal);
    } catch (...) {
        try {
            Report(err, std::current_exception());
        } catch (...) {
            // Standard error itself throws: the status is all that is left.
        }
    }
    return 1;
}

}  // namespace orvel::cli
