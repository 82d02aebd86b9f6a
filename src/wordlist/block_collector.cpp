/*
 * Runs the shared side of collecting on several cores: a bounded pool of blocks passes between the
 * reading thread and the workers, and the collections are merged at the end. The pool is guarded
 * by mutex_, and a reader waiting on changed_ wakes when a block comes back. Collected is the last
 * step, since it joins the workers and moves main_ out.
 */
#include "block_collector.h"

namespace orvel {

BlockCollector::BlockCollector(const Collator& collator, unsigned jobs, bool counting,
                               std::size_t blockSize, std::size_t maxBlocks)
    : collator_(collator),
      blockSize_(blockSize),
      counting_(counting),
      jobs_(jobs),
      main_(collator),
      maxBlocks_(maxBlocks),
      reader_(*this, blockSize) {
    main_.SetCounting(counting_);
}

BlockCollector::~BlockCollector() {
    StopWorkers();
}

void BlockCollector::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
}

void BlockCollector::StopWorkers() {
    workers_.Stop();
    workers_.Join();
}

void BlockCollector::Recycle(std::unique_ptr<LineBlock> block) {
    {
        std::lock_guard lock(mutex_);
        ToPool(std::move(block));
    }
    changed_.notify_all();
}

std::unique_ptr<LineBlock> BlockCollector::TakeBlock() {
    std::unique_lock lock(mutex_);
    RethrowFailure();
    // Blocks are made only when none is free, up to maxBlocks_; after that the reader waits, which
    // bounds the memory.
    if (free_.empty() && blocks_ < maxBlocks_) {
        ++blocks_;
        std::unique_ptr<LineBlock> block = NewBlock();
        block->data =
            std::make_unique_for_overwrite<char[]>(blockSize_ + PaddedWordScanner::kPadding);
        return block;
    }
    // A failure ends the wait too, since stopped workers may bring no block back.
    changed_.wait(lock, [&] { return !free_.empty() || Failed(); });
    RethrowFailure();
    std::unique_ptr<LineBlock> block = std::move(free_.back());
    free_.pop_back();
    return block;
}

void BlockCollector::LongLine(std::string_view bytes, std::uint32_t piece, bool starts, bool ends) {
    if (!own_) {
        own_ = std::make_unique<WordCollection>(collator_);
        own_->SetCounting(counting_);
        ownBuilder_ = std::make_unique<WordListBuilder>(*own_);
    }
    // A long line can come in several parts; only the first sets its piece number.
    if (starts) {
        own_->SetPiece(piece);
    }
    ownBuilder_->Feed(bytes);
    if (ends) {
        ownBuilder_->EndInput();
    }
}

WordCollection BlockCollector::Collected() {
    EndReading();
    StopWorkers();  // the workers first take every piece left
    RethrowFailure();
    std::vector<WordCollection*> others = WorkerCollections();
    if (own_) {
        others.push_back(own_.get());  // the long lines, each in its place
    }
    main_.MergeAll(others, jobs_);
    return std::move(main_);
}

}  // namespace orvel
