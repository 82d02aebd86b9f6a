// BlockCollector: what the ways of collecting an input on several cores
// share. The caller's thread reads the input (LineBlockReader) into blocks of
// a pool of bounded size and hands each piece of whole lines on to the
// workers; it scans a line longer than a block itself, into a collection of
// its own that merges in at the end, each line in its place. How the pieces
// are shared out, and what each worker collects into, is up to the kind
// (SharedIndexCollector, OwnCollectionsCollector).
//
// A worker's failure stops the workers and reaches the reader at its next
// block, or Collected.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "collator.h"
#include "line_block_reader.h"
#include "parallel_tasks.h"
#include "word_collection.h"
#include "word_list_builder.h"

namespace orvel {

class BlockCollector : private LineBlockReader::Owner {
  public:
    virtual ~BlockCollector();
    BlockCollector(const BlockCollector&) = delete;
    BlockCollector& operator=(const BlockCollector&) = delete;

    // Reads one input to its end (its text ends at its first zero byte).
    void ReadInput(const LineBlockReader::Read& read) { reader_.ReadInput(read); }

    // Waits for every piece and merges: the collection of all inputs read.
    // Rethrows a failure of any worker.
    WordCollection Collected();

  protected:
    // maxBlocks: how many blocks may be in flight at once.
    BlockCollector(const Collator& collator, unsigned jobs, bool counting, std::size_t blockSize,
                   std::size_t maxBlocks);

    // A new block of the kind's type, its data not yet made (TakeBlock gives
    // it the block size and the scanner's padding).
    virtual std::unique_ptr<LineBlock> NewBlock() { return std::make_unique<LineBlock>(); }
    // A piece of whole lines for the workers.
    void Hand(std::unique_ptr<LineBlock> block) override = 0;
    // Collected: what is still with the reader goes to the workers, and the
    // reader waits for them as the kind needs.
    virtual void EndReading() {}
    // What the workers collected into, besides main_.
    virtual std::vector<WordCollection*> WorkerCollections() { return {}; }

    // Starts jobs_ workers, each running work(worker); the kind's
    // constructor does, once it is whole.
    template <class Work>
    void StartWorkers(const Work& work) {
        workers_.Start(jobs_, work);
    }
    // Asks the workers to end once the pieces left are taken, and joins them.
    // The kind's destructor does, before its own members go.
    void StopWorkers();
    // Throws a worker's failure, if one came.
    void RethrowFailure() const { workers_.RethrowFailure(); }
    bool Failed() const { return workers_.Failed(); }
    // The block back to the pool.
    void Recycle(std::unique_ptr<LineBlock> block);
    // The same, mutex_ held.
    void ToPool(std::unique_ptr<LineBlock> block) { free_.push_back(std::move(block)); }
    void Fail(std::exception_ptr failure) { workers_.Fail(std::move(failure)); }

    const Collator& collator_;
    const std::size_t blockSize_;
    const bool counting_;
    const unsigned jobs_;
    WordCollection main_;  // what Collected returns, the rest merged into it

    std::mutex mutex_;
    std::condition_variable changed_;
    bool closing_ = false;  // the workers end once the pieces left are taken

  private:
    std::unique_ptr<LineBlock> TakeBlock() override;
    void Return(std::unique_ptr<LineBlock> block) override { Recycle(std::move(block)); }
    void LongLine(std::string_view bytes, std::uint32_t piece, bool starts, bool ends) override;
    void Close();

    std::vector<std::unique_ptr<LineBlock>> free_;
    std::size_t blocks_ = 0;  // blocks made so far
    const std::size_t maxBlocks_;
    LineBlockReader reader_;

    // What the reader collects itself: lines longer than a block.
    std::unique_ptr<WordCollection> own_;
    std::unique_ptr<WordListBuilder> ownBuilder_;

    WorkerThreads workers_{[this] { Close(); }};
};

}  // namespace orvel
