// BlockCollector: what the ways of collecting an input on several cores
// share. The caller's thread reads the input (LineBlockReader) into blocks of
// a pool of bounded size and hands each piece of whole lines on to the
// workers; it scans a line longer than a block itself, into a collection of
// its own that merges in at the end, each line in its place. How the pieces
// are shared out, and what each worker collects into, is up to the kind
// (SharedIndexCollector, OwnCollectionsCollector).
//
// A plain file is read in parallel instead (ReadRanges): the caller's thread
// only cuts it into ranges of about a block each, ending after a line
// break, by reading a few bytes before each border; each worker reads its
// range itself (Fill). The text still ends at the file's first zero byte:
// the worker whose range holds it cuts its piece there, and every later
// range of that file is dropped (Kept). A piece is collected only once every
// range before it is known to be text, so nothing after the zero byte ever
// reaches a collection.
//
// A worker's failure stops the workers and reaches the reader at its next
// block, or Collected.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/line_block_reader.h"

namespace orvel {

class BlockCollector : private LineBlockReader::Owner {
  public:
    virtual ~BlockCollector();
    BlockCollector(const BlockCollector&) = delete;
    BlockCollector& operator=(const BlockCollector&) = delete;

    // Reads one input to its end (its text ends at its first zero byte).
    void ReadInput(const LineBlockReader::Read& read) { reader_.ReadInput(read); }
    // Reads one input in ranges, each read by the worker that takes it (its
    // text ends at its first zero byte, or where the input is found to end).
    void ReadRanges(const std::shared_ptr<const RangedInput>& input);

    // Waits for every piece and merges: the collection of all inputs read.
    // Rethrows a failure of any worker.
    WordCollection Collected();

  protected:
    static constexpr std::uint32_t kNoRange = static_cast<std::uint32_t>(-1);
    // The collections on several cores ask for no huge pages: there the
    // pages save no processor time (user time 5.2 - 5.3 s on 1 GiB on
    // every core either way), and where the system hands its free memory
    // back to a virtual machine's host their faults cost up to 4 s of
    // system time (every core 0.92 s against 0.57 s, 1.46 against 1.09 s).
    // One core keeps them for its tables: its lookups miss the translation
    // cache less.
    static constexpr bool kHugePages = false;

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
    // Once the workers are joined, before the collections merge: what the
    // workers kept aside goes into main_.
    virtual void Settle() {}
    // Every piece handed is on its way to the workers (none waits for more).
    virtual void Flush() {}
    // How many blocks ReadRanges may have out of the pool at once: a range
    // is read only by the worker that takes it, so fewer blocks keep every
    // worker busy than when the reader fills them.
    virtual std::size_t RangedBlocks() const { return maxBlocks_; }

    // A piece of ReadRanges: reads it, cut at a zero byte; any other block
    // stays as it is. Throws the input's failures. Then Kept: whether the
    // piece is text (no range before it ends its input's text), waiting
    // until that is known.
    void Fill(LineBlock& block);
    bool Kept(const LineBlock& block);
    // The same, mutex_ held, once every range up to the block's is known.
    bool KeptNow(const LineBlock& block) const {
        return block.range == kNoRange || (known_ > block.range && ranges_[block.range].kept);
    }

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
    void ToPool(std::unique_ptr<LineBlock> block) {
        block->source.reset();
        block->range = kNoRange;
        free_.push_back(std::move(block));
    }
    void Fail(std::exception_ptr failure) { workers_.Fail(std::move(failure)); }

    const Collator& collator_;
    const std::size_t blockSize_;
    const bool counting_;
    const unsigned jobs_;
    WordCollection main_;  // what Collected returns, the rest merged into it
    const std::size_t maxBlocks_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::condition_variable work_;  // for the kind's workers, when they wait apart
    bool closing_ = false;          // the workers end once the pieces left are taken

  private:
    std::unique_ptr<LineBlock> TakeBlock() override { return TakeBlock(maxBlocks_); }
    // The same, with at most most blocks out of the pool.
    std::unique_ptr<LineBlock> TakeBlock(std::size_t most);
    void Return(std::unique_ptr<LineBlock> block) override { Recycle(std::move(block)); }
    void LongLine(std::string_view bytes, std::uint32_t piece, bool starts, bool ends) override;
    void Close();
    // How ranges stand, by their numbers (mutex_ held).
    enum class RangeState : std::uint8_t { Pending, Text, Ends };
    struct Range {
        std::uint32_t input;  // the number of its input's first range
        RangeState state = RangeState::Pending;
        bool kept = false;
    };
    void ReadRangesOf(const std::shared_ptr<const RangedInput>& input);
    std::uint32_t NewRange(std::uint32_t input);
    void Mark(std::uint32_t range, bool ends);
    // Waits until every range before range is known (or a failure).
    void WaitForRangesBefore(std::uint32_t range, std::unique_lock<std::mutex>& lock);
    // Where the range from pos of input ends (after a line break, about a
    // block on), 0 when a line longer than a block starts at pos; size
    // becomes smaller when the input is found shorter.
    std::uint64_t CutAfter(const RangedInput& input, std::uint64_t pos, std::uint64_t& size);
    // Collects the line longer than a block at pos itself, as range; where
    // the next line starts, or 0 when the text ends in it.
    std::uint64_t ReadLongLine(const RangedInput& input, std::uint64_t pos, std::uint64_t size,
                               std::uint32_t range);

    std::vector<std::unique_ptr<LineBlock>> free_;
    std::size_t blocks_ = 0;  // blocks made so far
    LineBlockReader reader_;

    std::vector<Range> ranges_;
    std::condition_variable rangesKnown_;  // known_ moved on
    std::uint32_t known_ = 0;              // ranges before it are all known
    std::uint32_t cutInput_ = kNoRange;    // the input whose text ended, by its first range
    std::atomic<std::uint32_t> endedInput_{kNoRange};  // the same, as soon as seen

    // What the reader collects itself: lines longer than a block.
    std::unique_ptr<WordCollection> own_;
    std::unique_ptr<WordListBuilder> ownBuilder_;

    WorkerThreads workers_{[this] { Close(); }};
};

}  // namespace orvel
