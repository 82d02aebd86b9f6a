// ParallelCollector: the words of large inputs, collected on several cores.
//
// The reader (the caller's thread) reads each input in large blocks and cuts
// them at line breaks, so that every piece starts at the start of a line and
// can be scanned on its own; pieces go to worker threads, each with its own
// collection and collator, and the collections are merged at the end. Each
// piece is numbered in input order and a merge keeps the spelling met in the
// earliest piece, so the result is byte for byte that of one core.
//
// A line longer than a block cannot be cut: the reader scans it itself, block
// by block, carrying the open token over, so memory stays bounded by the
// blocks in flight whatever the input holds.
#pragma once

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

    static constexpr std::size_t DefaultBlockSize = 2 * 1024 * 1024;

    // A worker hands its words over to the shared collection once it holds
    // mergeAt distinct words.
    static constexpr std::size_t DefaultMergeAt = 1 << 17;

    ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                      std::size_t blockSize = DefaultBlockSize,
                      std::size_t mergeAt = DefaultMergeAt);
    ~ParallelCollector();
    ParallelCollector(const ParallelCollector&) = delete;
    ParallelCollector& operator=(const ParallelCollector&) = delete;

    // Reads one input to its end (its text ends at its first zero byte).
    void ReadInput(const Reader& read);

    // Waits for every piece and merges: the collection of all inputs read.
    // Rethrows a failure of any worker.
    WordCollection Finish();

  private:
    struct Block {
        std::unique_ptr<char[]> data;  // blockSize_ bytes and the scanner's padding
        std::size_t offset = 0;        // the piece: length bytes from offset
        std::size_t length = 0;
        std::uint32_t piece = 0;
    };
    struct Worker {
        // Workers never read their collections, so they share the collator:
        // only the merged collection, read on the caller's thread, uses it.
        std::unique_ptr<WordCollection> collection;
        std::unique_ptr<WordListBuilder> builder;
        std::size_t number = 0;
        std::thread thread;
    };

    std::unique_ptr<Block> TakeFreeBlock();
    void Dispatch(std::unique_ptr<Block> block);
    void Work(Worker& worker);
    void StopWorkers();
    void RethrowFailure();
    // The reader scans a line longer than a block itself.
    void ScanLongLine(std::string_view bytes, bool lineEnds);
    void Recycle(std::unique_ptr<Block> block);

    const Collator& collator_;
    const std::size_t blockSize_;
    const std::size_t mergeAt_;
    const bool counting_;
    std::uint32_t nextPiece_ = 0;

    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Block>> ready_;  // pieces waiting for a worker
    std::vector<std::unique_ptr<Block>> free_;
    std::size_t blocks_ = 0;  // blocks made so far
    std::size_t maxBlocks_;
    bool closing_ = false;
    std::exception_ptr failure_;

    // Where workers put their words whenever their own collections grow
    // large, so that memory stays with the number of distinct words rather
    // than that times the number of workers.
    WordCollection main_;
    std::vector<std::mutex> mainLocks_;

    // What the reader collects itself: lines longer than a block.
    std::unique_ptr<WordCollection> own_;
    std::unique_ptr<WordListBuilder> ownBuilder_;
    bool inLongLine_ = false;
};

// How many cores this machine has (at least 1).
unsigned CoresOfThisMachine();

}  // namespace orvel
