#include "cli/cli_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "cli/cli_options.h"
#include "cli/input_file.h"
#include "cli/progress.h"
#include "platform/system_error.h"
#include "wordlist/collect/parallel_collector.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_file.h"

#ifndef ORVEL_VERSION
#define ORVEL_VERSION "unknown"
#endif

namespace orvel::cli {
namespace {

// Big enough that system calls cost little, small enough to stay in cache.
constexpr std::size_t kReadSize = 256 * 1024;

// The inputs, opened one after the other as they are read; the start of
// the first can be read ahead, to choose how to collect, and is read again
// from memory.
class Inputs {
  public:
    Inputs(const std::vector<std::string>& names, int stdinFd, ProgressLine* progress)
        : names_(names), stdinFd_(stdinFd), progress_(progress) {}

    // Up to size bytes of the start of the first input; before the first Next.
    std::string_view ReadAhead(std::size_t size) {
        file_ = std::make_shared<InputFile>(names_[0], stdinFd_);
        opened_ = 1;
        firstPending_ = true;
        ahead_ = std::make_unique_for_overwrite<char[]>(size);
        std::size_t got = 0;
        while (got < size) {
            const std::size_t n = file_->Read(ahead_.get() + got, size - got);
            if (n == 0) {
                firstEnded_ = true;
                break;
            }
            got += n;
            Progress(n);
        }
        aheadSize_ = got;
        return {ahead_.get(), aheadSize_};
    }
    // Whether ReadAhead reached the end of the first input.
    bool FirstEnded() const { return firstEnded_; }

    // Opens the next input; false when none is left.
    bool Next() {
        if (firstPending_) {
            firstPending_ = false;
            return true;
        }
        file_.reset();
        DropAhead();
        if (opened_ == names_.size()) {
            return false;
        }
        file_ = std::make_shared<InputFile>(names_[opened_++], stdinFd_);
        return true;
    }
    // The current input, to be read in ranges on several threads, when it
    // is a plain file; null otherwise.
    std::shared_ptr<const RangedInput> Ranged() {
        if (file_->PlainSize() == 0) {
            return nullptr;
        }
        // What ReadAhead counted is not counted again.
        const std::uint64_t counted = aheadSize_;
        DropAhead();
        return std::make_shared<FileRanges>(file_, progress_, counted);
    }
    // Reads up to size bytes of the current input; 0 at its end.
    std::size_t Read(char* buffer, std::size_t size) {
        if (aheadAt_ < aheadSize_) {
            const std::size_t got = std::min(size, aheadSize_ - aheadAt_);
            std::copy_n(ahead_.get() + aheadAt_, got, buffer);
            aheadAt_ += got;
            if (aheadAt_ == aheadSize_) {
                DropAhead();  // its memory back
            }
            return got;
        }
        if (firstEnded_ && opened_ == 1) {
            return 0;  // read ahead to its end
        }
        const std::size_t got = file_->Read(buffer, size);
        Progress(got);
        return got;
    }

  private:
    class FileRanges final : public RangedInput {
      public:
        FileRanges(std::shared_ptr<const InputFile> file, ProgressLine* progress,
                   std::uint64_t counted)
            : file_(std::move(file)), progress_(progress), counted_(counted) {}
        std::uint64_t Size() const override { return file_->PlainSize(); }
        std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const override {
            return file_->ReadAt(buffer, size, offset);
        }
        void Reached(std::uint64_t offset) const override {
            if (progress_ != nullptr && offset > counted_) {
                progress_->Read(static_cast<std::size_t>(offset - counted_));
                counted_ = offset;
            }
        }

      private:
        const std::shared_ptr<const InputFile> file_;  // open while a worker may read
        ProgressLine* const progress_;
        mutable std::uint64_t counted_;
    };

    void DropAhead() {
        ahead_.reset();
        aheadSize_ = 0;
        aheadAt_ = 0;
    }

    void Progress(std::size_t bytes) {
        if (progress_ != nullptr) {
            progress_->Read(bytes);
        }
    }

    const std::vector<std::string>& names_;
    const int stdinFd_;
    ProgressLine* const progress_;
    std::shared_ptr<InputFile> file_;
    std::size_t opened_ = 0;
    bool firstPending_ = false;
    bool firstEnded_ = false;
    // What ReadAhead read, in a buffer left unset past it: a short pipe does
    // not pay for zeroing (and faulting in) the megabytes it never fills.
    std::unique_ptr<char[]> ahead_;
    std::size_t aheadSize_ = 0;
    std::size_t aheadAt_ = 0;
};

// Every input, one after the other, on this thread.
WordCollection CollectHere(const Collator& collator, const Options& options, Inputs& inputs) {
    WordCollection collection(collator);
    collection.SetCounting(options.counts);
    WordListBuilder builder(collection);
    while (inputs.Next()) {
        // What follows a zero byte is not read: the input may never end.
        while (!builder.InputEnded()) {
            const std::span<char> space = builder.ReadSpace(kReadSize);
            const std::size_t got = inputs.Read(space.data(), space.size());
            if (got == 0) {
                break;
            }
            builder.Commit(got);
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
                              Inputs& inputs, std::uintmax_t total, ParallelCollector::Mode mode) {
    const std::size_t blockSize = total == 0 ? ParallelCollector::kDefaultBlockSize
                                             : static_cast<std::size_t>(std::clamp<std::uintmax_t>(
                                                   total / (std::uintmax_t{jobs} * 4), 64 * 1024,
                                                   ParallelCollector::kDefaultBlockSize));
    ParallelCollector collector(collator, jobs, options.counts, blockSize, 0, mode);
    // ORVEL_READ=one or ranges forces one reader, or each worker reading
    // its own ranges of plain files (for the benchmark that compares them).
    const char* const forcedRead = std::getenv("ORVEL_READ");
    const std::string_view read = forcedRead != nullptr ? forcedRead : "";
    const bool ranged = read == "ranges" || (read != "one" && collector.RangesPay());
    while (inputs.Next()) {
        if (const std::shared_ptr<const RangedInput> ranges = ranged ? inputs.Ranged() : nullptr) {
            collector.ReadRanges(ranges);
            continue;
        }
        collector.ReadInput(
            [&](char* buffer, std::size_t size) { return inputs.Read(buffer, size); });
    }
    return collector.Collected();
}

// The words of every input, on one core or on jobs, as the inputs' size and
// the variety of the first input's words make fastest.
// ORVEL_COLLECT=shared or own forces that way of collecting on several cores
// (for the benchmark that compares them); one forces one core.
WordCollection Collect(const Collator& collator, const Options& options, unsigned jobs,
                       const std::vector<std::string>& names, int stdinFd, std::uintmax_t total,
                       ProgressLine* progress) {
    Inputs inputs(names, stdinFd, progress);
    const char* const forcedWay = std::getenv("ORVEL_COLLECT");
    const std::string_view forced = forcedWay != nullptr ? forcedWay : "";
    if (forced.empty()) {
        jobs = ParallelCollector::JobsFor(jobs, total, names.size());
    }
    if (jobs == 1 || forced == "one" || (forced.empty() && ParallelCollector::OneCoreFor(total))) {
        return CollectHere(collator, options, inputs);
    }
    if (forced == "shared" || forced == "own") {
        return CollectOnCores(collator, options, jobs, inputs, total,
                              forced == "own" ? ParallelCollector::Mode::OwnCollections
                                              : ParallelCollector::Mode::SharedIndex);
    }
    // A size not known (a pipe): as much as tells whether it is small.
    const std::string_view start = inputs.ReadAhead(total > 0 ? ParallelCollector::kSampleSize
                                                              : ParallelCollector::kOneCoreBelow);
    if (total == 0 && names.size() == 1 && inputs.FirstEnded()) {
        return CollectHere(collator, options, inputs);
    }
    const ParallelCollector::Variety first =
        ParallelCollector::VarietyOf(start.substr(0, ParallelCollector::kSampleSize), collator);
    return CollectOnCores(collator, options, jobs, inputs, total,
                          ParallelCollector::ModeFor(total, jobs, first));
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
        err << kMessagePrefix << parsed.error << "\n" << kUsageText;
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
        err << kMessagePrefix << refused << "\n";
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
        FinishedWords collection =
            Collect(*collator, options, jobs, inputs, inputFd, total, line).Finish(jobs);
        list = options.counts ? collection.CountedListText(jobs) : collection.ListText(jobs);
        rawWords = collection.RawWords();
        unique = collection.UpperWordList().Count() + std::int64_t{collection.WordList().Count()};
        // The words are freed on every core asked for, not one by one as
        // the scope ends.
        std::move(collection).Discard(jobs);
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
        err << kMessagePrefix << e.what() << "\n";
    } catch (...) {
        err << kMessagePrefix << "unexpected failure\n";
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
