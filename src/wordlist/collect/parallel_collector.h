// ParallelCollector: the words of large inputs, collected on several cores.
//
// The reader (the caller's thread) reads each input in large blocks and cuts
// them at line breaks (LineBlockReader), so that every piece starts at the
// start of a line and can be scanned on its own; a line longer than a block
// it scans itself (BlockCollector). The workers collect the pieces in one of
// two ways, and either way the result is byte for byte that of one core:
//
// - Mode::SharedIndex (SharedIndexCollector): each piece is scanned by one
//   worker, then filed part by part into one shared index, each part by one
//   worker at a time; no locks and nothing to merge, which large texts with
//   millions of distinct words need.
// - Mode::OwnCollections (OwnCollectionsCollector): each worker collects
//   whole pieces into a collection of its own, merged at the end; with few
//   distinct words the merge costs little, and no piece waits for another,
//   which serves such texts better at every size.
//
// Which way, and whether several cores pay at all, is chosen from what was
// measured (OneCoreFor, ModeFor): the input's size, the number of jobs, and
// how varied the words of its first bytes are (VarietyOf).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "wordlist/collect/block_collector.h"
#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/line_block_reader.h"

namespace orvel {

class ParallelCollector {
  public:
    // Reads up to size bytes into buffer; returns how many, 0 at the end of
    // the input. Failures are thrown.
    using Reader = LineBlockReader::Read;

    static constexpr std::size_t kDefaultBlockSize = 512 * 1024;

    enum class Mode { SharedIndex, OwnCollections };

    // Below this size one core is as fast as several or faster, whatever
    // the words and the number of jobs (measured: the King James Bible,
    // 4.3 MiB, and 8 MiB of 1.2 million distinct words).
    static constexpr std::uintmax_t kOneCoreBelow = 8 * 1024 * 1024;
    // Whether an input of size bytes (0: not known) is best read on one core.
    static bool OneCoreFor(std::uintmax_t size) { return size > 0 && size < kOneCoreBelow; }
    // Each input is one piece at least, and handing a piece over costs the
    // workers more the more of them there are: many small inputs go on
    // fewer jobs, one for each kBytesPerJob of their mean size (measured on
    // 15 cores, 1, 2, 4, 8 and 15 jobs: 20,000 files of 1 KiB 0.20, 0.25,
    // 0.34, 0.95, 1.22 s; 5,000 of 4 KiB 0.23, 0.21, 0.16, 0.29, 0.36 s;
    // 2,000 of 16 KiB 0.31, 0.28, 0.15, 0.10, 0.15 s; from 64 KiB, 8 and
    // 15 jobs alike).
    static constexpr std::uintmax_t kBytesPerJob = 2 * 1024;
    // The jobs that pay for inputs of size bytes in all (0: not known).
    static unsigned JobsFor(unsigned jobs, std::uintmax_t size, std::size_t inputs) {
        if (size == 0 || inputs == 0) {
            return jobs;
        }
        return static_cast<unsigned>(
            std::clamp<std::uintmax_t>(size / inputs / kBytesPerJob, 1, std::max(jobs, 1u)));
    }

    // What the words of the first bytes of an input show: how many there
    // are, and how many distinct, in the whole sample and in its first half
    // (how fast new words still come).
    struct Variety {
        std::uint64_t bytes = 0;
        std::uint64_t words = 0;
        std::uint64_t distinct = 0;
        std::uint64_t halfWords = 0;
        std::uint64_t halfDistinct = 0;
    };
    // How much of an input's start VarietyOf needs.
    static constexpr std::size_t kSampleSize = 512 * 1024;
    // The variety of sample's words (its text ends at its first zero byte),
    // counted on this thread.
    static Variety VarietyOf(std::string_view sample, const Collator& collator);
    // The way to collect an input of size bytes (0: not known) on jobs
    // cores (two or more) whose first bytes show first.
    static Mode ModeFor(std::uintmax_t size, unsigned jobs, const Variety& first);

    // Up to 2 * roundBlocks + 1 blocks are in flight at once (roundBlocks 0:
    // twice the number of jobs), the one more carrying the start of a line
    // over.
    ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                      std::size_t blockSize = kDefaultBlockSize, std::size_t roundBlocks = 0,
                      Mode mode = Mode::SharedIndex);
    ~ParallelCollector();
    ParallelCollector(const ParallelCollector&) = delete;
    ParallelCollector& operator=(const ParallelCollector&) = delete;

    // Reads one input to its end (its text ends at its first zero byte).
    void ReadInput(const Reader& read) { collector_->ReadInput(read); }
    // Reads one input of known size in ranges, each worker reading its own
    // (its text ends at its first zero byte, or where it is found to end).
    void ReadRanges(const std::shared_ptr<const RangedInput>& input) {
        collector_->ReadRanges(input);
    }
    // Whether ReadRanges is faster than ReadInput for a plain file, as
    // measured: with own collections the workers never wait for each other
    // and one reader kept them waiting for blocks (the King James Bible 12
    // and 48 times on 15 cores: 1.2 and 1.45 times as fast). In the shared
    // index the reader fills blocks while the workers collect the pieces
    // before them, which pays while it has a core of its own; once the jobs
    // take every core but one or all, it shares one with a worker, and every
    // worker waits whenever it is not running (1 GiB of 1.2 million distinct
    // words on 15 cores, the jobs reading their ranges against one reader:
    // 15 jobs 0.79 times the time, 14 jobs 0.92, 12 jobs 1.04, 8 jobs 0.97,
    // 4 jobs 1.05, 2 jobs 1.06).
    bool RangesPay() const { return RangesPayFor(mode_, jobs_, CoresOfThisMachine()); }
    static bool RangesPayFor(Mode mode, unsigned jobs, unsigned cores) {
        return mode == Mode::OwnCollections || jobs + 1 >= cores;
    }

    // Waits for every piece and merges: the collection of all inputs read,
    // to be finished once the collector is gone, so that its blocks are not
    // held while the words are sorted. Rethrows a failure of any worker.
    WordCollection Collected() { return collector_->Collected(); }

  private:
    Mode mode_;
    unsigned jobs_;
    std::unique_ptr<BlockCollector> collector_;
};

}  // namespace orvel
