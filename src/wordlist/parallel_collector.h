// ParallelCollector: the words of large inputs, collected on several cores.
//
// The reader (the caller's thread) reads each input in large blocks and cuts
// them at line breaks, so that every piece starts at the start of a line and
// can be scanned on its own. Pieces go to the workers in rounds of a few
// blocks. In a round every worker first scans pieces, sorting their words by
// the part of the word index they belong to; then every worker takes parts
// of the index and files into each part its words from every piece of the
// round, in input order. No two threads ever touch the same part, so there
// are no locks and nothing to merge: the result is byte for byte that of one
// core. While the workers go through one round the reader fills the next.
//
// A small text is better served the simple way: each worker collects whole
// pieces into a collection of its own, and the collections merge at the end
// (Mode::OwnCollections). With few distinct words the merge costs little, and
// there are no rounds to wait for; with millions, every worker would hold most
// of them, so large texts share one index (Mode::SharedIndex).
//
// A line longer than a block cannot be cut: the reader scans it itself, block
// by block, carrying the open token over, so memory stays bounded by the
// blocks in flight whatever the input holds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "collator.h"
#include "word_collection.h"
#include "word_list_builder.h"

namespace orvel {

class ParallelCollector {
  public:
    // Reads up to size bytes into buffer; returns how many, 0 at the end of
    // the input. Failures are thrown.
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;

    static constexpr std::size_t DefaultBlockSize = 512 * 1024;

    enum class Mode { SharedIndex, OwnCollections };
    // The mode for an input of size bytes (0: not known).
    static Mode ModeFor(std::uintmax_t size);

    // A round holds roundBlocks blocks (0: twice the number of jobs).
    ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                      std::size_t blockSize = DefaultBlockSize, std::size_t roundBlocks = 0,
                      Mode mode = Mode::SharedIndex);
    ~ParallelCollector();
    ParallelCollector(const ParallelCollector&) = delete;
    ParallelCollector& operator=(const ParallelCollector&) = delete;

    // Reads one input to its end (its text ends at its first zero byte).
    void ReadInput(const Reader& read);

    // Waits for every piece and merges: the collection of all inputs read.
    // Rethrows a failure of any worker.
    FinishedWords Finish();

  private:
    struct Block {
        std::unique_ptr<char[]> data;  // blockSize_ bytes and the scanner's padding
        std::size_t offset = 0;        // the piece: length bytes from offset
        std::size_t length = 0;
        std::uint32_t piece = 0;
        // The piece's words; those the scanner copied stay in it until the
        // round is collected.
        PaddedWordScanner scanner;
        WordCollection::PartedWords words;
    };
    struct Round {
        std::vector<std::unique_ptr<Block>> blocks;
        std::atomic<std::size_t> nextBlock{0};  // the next block to scan
        std::atomic<std::size_t> nextPart{0};   // the next part to collect
    };
    // Where the workers wait for each other at the end of each step of a
    // round; the last to arrive runs EndStep first. (Our own, not
    // std::barrier: the standard one stalled for minutes with MinGW's
    // threads under wine.)
    class StepBarrier {
      public:
        StepBarrier(unsigned count, ParallelCollector& collector)
            : count_(count), collector_(collector) {}
        void ArriveAndWait();

      private:
        const unsigned count_;
        ParallelCollector& collector_;
        std::mutex mutex_;
        std::condition_variable done_;
        unsigned arrived_ = 0;
        std::uint64_t generation_ = 0;
    };

    std::unique_ptr<Block> TakeFreeBlock();
    void Recycle(std::unique_ptr<Block> block);
    // Adds the block to the round being filled; a full round goes to the workers.
    void Dispatch(std::unique_ptr<Block> block);
    void PostRound();
    void Work();
    void WorkAlone(unsigned worker);
    void EndStep() noexcept;
    void Fail(std::exception_ptr failure);
    void StopWorkers();
    void RethrowFailure();
    // The reader scans a line longer than a block itself.
    void ScanLongLine(std::string_view bytes, bool lineEnds);

    const Collator& collator_;
    const std::size_t blockSize_;
    const bool counting_;
    const unsigned jobs_;
    const std::size_t roundBlocks_;
    const Mode mode_;
    std::uint32_t nextPiece_ = 0;

    // Filled by the workers, part by part.
    WordCollection main_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Round> filling_;             // the round the reader fills
    std::deque<std::unique_ptr<Round>> posted_;  // rounds for the workers, oldest first
    std::deque<std::unique_ptr<Block>> ready_;   // pieces for a worker alone (OwnCollections)
    std::vector<std::unique_ptr<WordCollection>> workerCollections_;  // one a worker
    std::vector<std::unique_ptr<Block>> free_;
    std::size_t blocks_ = 0;  // blocks made so far
    std::size_t maxBlocks_;
    bool closing_ = false;
    bool scanned_ = false;  // the workers are past the scanning step of the oldest round
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
    StepBarrier step_;
    std::vector<std::thread> workers_;

    // What the reader collects itself: lines longer than a block.
    std::unique_ptr<WordCollection> own_;
    std::unique_ptr<WordListBuilder> ownBuilder_;
    bool inLongLine_ = false;
};

// How many cores this machine has (at least 1).
unsigned CoresOfThisMachine();

}  // namespace orvel
