// SharedIndexCollector: the pieces of an input collected by every worker
// into one shared word index, for large texts.
//
// Pieces go to the workers in rounds of a few blocks. In a round every
// worker first scans pieces, sorting their words by the part of the word
// index they belong to; then every worker takes parts of the index and
// files into each part its words from every piece of the round, in input
// order. No two threads ever touch the same part, so there are no locks and
// nothing to merge: the result is byte for byte that of one core. While the
// workers go through one round the reader fills the next.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "wordlist/collect/block_collector.h"

namespace orvel {

class SharedIndexCollector final : public BlockCollector {
  public:
    // A round holds roundBlocks blocks.
    SharedIndexCollector(const Collator& collator, unsigned jobs, bool counting,
                         std::size_t blockSize, std::size_t roundBlocks);
    ~SharedIndexCollector() override;

  private:
    struct Block : LineBlock {
        // The piece's words; those the scanner copied stay in it until the
        // round is collected.
        PaddedWordScanner scanner;
        WordCollection::PartedWords words;
    };
    struct Round {
        std::vector<std::unique_ptr<LineBlock>> blocks;  // each a Block
        std::atomic<std::size_t> nextBlock{0};           // the next block to scan
        std::atomic<std::size_t> nextPart{0};            // the next part to collect
    };
    // Where the workers wait for each other once a round is scanned and once
    // it is filed; the last to arrive runs AllArrived first. (Our own, not
    // std::barrier: the standard one stalled for minutes with MinGW's
    // threads under wine.)
    class Barrier {
      public:
        Barrier(unsigned count, SharedIndexCollector& collector)
            : count_(count), collector_(collector) {}
        void ArriveAndWait();

      private:
        const unsigned count_;
        SharedIndexCollector& collector_;
        std::mutex mutex_;
        std::condition_variable done_;
        unsigned arrived_ = 0;
        std::uint64_t generation_ = 0;
    };

    std::unique_ptr<LineBlock> NewBlock() override;
    // Adds the block to the round being filled; a full round goes to the workers.
    void Hand(std::unique_ptr<LineBlock> block) override;
    void EndReading() override;
    void Flush() override;
    void PostRound();
    void Work();
    void AllArrived() noexcept;

    const std::size_t roundBlocks_;
    std::unique_ptr<Round> filling_;             // the round the reader fills
    std::deque<std::unique_ptr<Round>> posted_;  // rounds for the workers, oldest first
    bool scanned_ = false;  // the workers have scanned the oldest round, not filed it yet
    Barrier barrier_;
};

}  // namespace orvel
