#include "parallel_collector.h"

#include <algorithm>
#include <cstring>

namespace orvel {
namespace {

// Where the text after the last line break of [data, data + n) starts; 0 when
// it holds none.
std::size_t AfterLastLineBreak(const char* data, std::size_t n) {
    for (std::size_t i = n; i > 0; --i) {
        if (data[i - 1] == '\n' || data[i - 1] == '\r') {
            return i;
        }
    }
    return 0;
}

// Where the text after the first line break of [data, data + n) starts; 0
// when it holds none.
std::size_t AfterFirstLineBreak(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

unsigned CoresOfThisMachine() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelCollector::ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                                     std::size_t blockSize, std::size_t mergeAt)
    : collator_(collator),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      mergeAt_(mergeAt),
      counting_(counting),
      maxBlocks_(2 * std::max(jobs, 1u) + 2),
      main_(collator),
      mainLocks_(2 * WordCollection::IndexParts + 1) {
    main_.SetCounting(counting_);
    for (unsigned j = 0; j < std::max(jobs, 1u); ++j) {
        auto worker = std::make_unique<Worker>();
        worker->number = j;
        worker->collection = std::make_unique<WordCollection>(collator_);
        worker->collection->SetCounting(counting_);
        worker->builder = std::make_unique<WordListBuilder>(*worker->collection);
        workers_.push_back(std::move(worker));
    }
    for (auto& worker : workers_) {
        worker->thread = std::thread([this, w = worker.get()] { Work(*w); });
    }
}

ParallelCollector::~ParallelCollector() {
    StopWorkers();
}

void ParallelCollector::StopWorkers() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
}

void ParallelCollector::RethrowFailure() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void ParallelCollector::Work(Worker& worker) {
    while (true) {
        std::unique_ptr<Block> block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !ready_.empty(); });
            if (ready_.empty()) {
                return;  // closing, and nothing left to do
            }
            block = std::move(ready_.front());
            ready_.pop_front();
        }
        try {
            worker.collection->SetPiece(block->piece);
            worker.builder->ScanWhole(
                std::string_view(block->data.get() + block->offset, block->length));
            if (worker.collection->Distinct() >= mergeAt_) {
                worker.collection->MergeInto(main_, mainLocks_, worker.number * 5);
                worker.collection = std::make_unique<WordCollection>(collator_);
                worker.collection->SetCounting(counting_);
                worker.builder = std::make_unique<WordListBuilder>(*worker.collection);
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
        }
        Recycle(std::move(block));
    }
}

void ParallelCollector::Recycle(std::unique_ptr<Block> block) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(block));
    }
    changed_.notify_all();
}

std::unique_ptr<ParallelCollector::Block> ParallelCollector::TakeFreeBlock() {
    std::unique_lock lock(mutex_);
    RethrowFailure();
    if (free_.empty() && blocks_ < maxBlocks_) {
        ++blocks_;
        auto block = std::make_unique<Block>();
        block->data =
            std::make_unique_for_overwrite<char[]>(blockSize_ + PaddedWordScanner::Padding);
        return block;
    }
    changed_.wait(lock, [&] { return !free_.empty() || failure_; });
    RethrowFailure();
    std::unique_ptr<Block> block = std::move(free_.back());
    free_.pop_back();
    return block;
}

void ParallelCollector::Dispatch(std::unique_ptr<Block> block) {
    {
        std::lock_guard lock(mutex_);
        RethrowFailure();
        ready_.push_back(std::move(block));
    }
    changed_.notify_one();
}

void ParallelCollector::ScanLongLine(std::string_view bytes, bool lineEnds) {
    if (!own_) {
        own_ = std::make_unique<WordCollection>(collator_);
        own_->SetCounting(counting_);
        ownBuilder_ = std::make_unique<WordListBuilder>(*own_);
    }
    if (!inLongLine_) {
        own_->SetPiece(nextPiece_++);  // the line is a piece of its own, in its place
        inLongLine_ = true;
    }
    ownBuilder_->Feed(bytes);
    if (lineEnds) {
        ownBuilder_->EndInput();
        inLongLine_ = false;
    }
}

void ParallelCollector::ReadInput(const Reader& read) {
    std::unique_ptr<Block> block = TakeFreeBlock();
    std::size_t carried = 0;  // the start of a line, carried from the block before
    bool ended = false;
    while (!ended) {
        char* const data = block->data.get();
        std::size_t filled = carried;
        while (filled < blockSize_) {
            const std::size_t got = read(data + filled, blockSize_ - filled);
            if (got == 0) {
                ended = true;
                break;
            }
            if (const void* zero = std::memchr(data + filled, 0, got)) {
                filled = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
                ended = true;  // the text ends at a zero byte: the rest is not read
                break;
            }
            filled += got;
        }
        std::size_t start = 0;  // where the pieces of this block begin
        if (inLongLine_) {
            const std::size_t lineEnd = ended ? filled : AfterFirstLineBreak(data, filled);
            if (lineEnd == 0 && !ended) {
                ScanLongLine(std::string_view(data, filled), false);
                carried = 0;
                continue;
            }
            ScanLongLine(std::string_view(data, lineEnd), true);
            start = lineEnd;
        }
        // Whole lines go to the workers; the text after the last line break
        // waits for the next block, unless the input ends here.
        const std::size_t cut =
            ended ? filled : start + AfterLastLineBreak(data + start, filled - start);
        if (cut == start && !ended) {
            if (start == 0) {
                // A full block and not one line break: a line longer than a block.
                ScanLongLine(std::string_view(data, filled), false);
                carried = 0;
                continue;
            }
        }
        std::unique_ptr<Block> next;
        if (!ended) {
            next = TakeFreeBlock();
            carried = filled - cut;
            std::memcpy(next->data.get(), data + cut, carried);
        }
        if (cut > start) {
            block->offset = start;
            block->length = cut - start;
            block->piece = nextPiece_++;
            Dispatch(std::move(block));
        } else {
            Recycle(std::move(block));
        }
        block = std::move(next);
    }
}

WordCollection ParallelCollector::Finish() {
    StopWorkers();
    RethrowFailure();
    std::vector<WordCollection*> others;
    if (own_) {
        others.push_back(own_.get());
    }
    for (auto& worker : workers_) {
        others.push_back(worker->collection.get());
    }
    // Every part of the word index merges on its own, so the merge runs on
    // every worker's core at once.
    main_.MergeAll(others, static_cast<unsigned>(workers_.size()));
    return std::move(main_);
}

}  // namespace orvel
