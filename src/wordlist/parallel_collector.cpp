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

ParallelCollector::Mode ParallelCollector::ModeFor(std::uintmax_t size) {
    constexpr std::uintmax_t SmallText = 64 * 1024 * 1024;
    return size > 0 && size <= SmallText ? Mode::OwnCollections : Mode::SharedIndex;
}

unsigned CoresOfThisMachine() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelCollector::ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                                     std::size_t blockSize, std::size_t roundBlocks, Mode mode)
    : collator_(collator),
      blockSize_(std::max<std::size_t>(blockSize, 1)),
      counting_(counting),
      jobs_(std::max(jobs, 1u)),
      roundBlocks_(roundBlocks > 0 ? roundBlocks : 2 * std::size_t{jobs_}),
      mode_(mode),
      main_(collator),
      filling_(std::make_unique<Round>()),
      // The round being collected, the one being filled and the block that
      // carries the start of a line over.
      maxBlocks_(2 * roundBlocks_ + 1),
      step_(jobs_, *this) {
    main_.SetCounting(counting_);
    if (mode_ == Mode::OwnCollections) {
        for (unsigned j = 0; j < jobs_; ++j) {
            workerCollections_.push_back(std::make_unique<WordCollection>(collator_));
            workerCollections_.back()->SetCounting(counting_);
        }
    }
    try {
        for (unsigned j = 0; j < jobs_; ++j) {
            if (mode_ == Mode::OwnCollections) {
                workers_.emplace_back([this, j] { WorkAlone(j); });
            } else {
                workers_.emplace_back([this] { Work(); });
            }
        }
    } catch (...) {
        StopWorkers();  // those started have nothing to do yet: they end
        throw;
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
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

void ParallelCollector::RethrowFailure() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void ParallelCollector::Fail(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (!failure_) {
        failure_ = std::move(failure);
    }
    failed_ = true;
    changed_.notify_all();
}

void ParallelCollector::Work() {
    while (true) {
        Round* round = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !posted_.empty(); });
            if (posted_.empty()) {
                return;  // closing, and nothing left to do
            }
            round = posted_.front().get();  // every worker takes part in every round
        }
        // Scanning: each worker takes whole pieces.
        try {
            for (std::size_t b; !failed_ && (b = round->nextBlock++) < round->blocks.size();) {
                Block& block = *round->blocks[b];
                block.scanner.Scan(std::string_view(block.data.get() + block.offset, block.length),
                                   [&block](std::string_view word) { block.words.Add(word); });
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        step_.ArriveAndWait();
        // Collecting: each worker takes whole parts, each part from every
        // piece in input order.
        try {
            for (std::size_t p; !failed_ && (p = round->nextPart++) < WordCollection::Parts;) {
                for (const std::unique_ptr<Block>& block : round->blocks) {
                    main_.CollectPart(p, block->words, block->piece);
                }
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        step_.ArriveAndWait();
    }
}

void ParallelCollector::WorkAlone(unsigned worker) {
    WordCollection& collection = *workerCollections_[worker];
    WordListBuilder builder(collection);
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
            if (!failed_) {
                collection.SetPiece(block->piece);
                builder.ScanWhole(
                    std::string_view(block->data.get() + block->offset, block->length));
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        Recycle(std::move(block));
    }
}

void ParallelCollector::StepBarrier::ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == count_) {
        collector_.EndStep();
        arrived_ = 0;
        ++generation_;
        done_.notify_all();
        return;
    }
    const std::uint64_t mine = generation_;
    done_.wait(lock, [&] { return generation_ != mine; });
}

void ParallelCollector::EndStep() noexcept {
    // Every worker waits in the barrier while this runs.
    if (!scanned_) {
        scanned_ = true;
        return;
    }
    scanned_ = false;
    std::unique_ptr<Round> round;
    {
        std::lock_guard lock(mutex_);
        round = std::move(posted_.front());
        posted_.pop_front();
        for (std::unique_ptr<Block>& block : round->blocks) {
            main_.CountWords(block->words);
            block->words.Clear();
            free_.push_back(std::move(block));
        }
    }
    changed_.notify_all();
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
    if (mode_ == Mode::OwnCollections) {
        {
            std::lock_guard lock(mutex_);
            RethrowFailure();
            ready_.push_back(std::move(block));
        }
        changed_.notify_one();
        return;
    }
    filling_->blocks.push_back(std::move(block));
    if (filling_->blocks.size() >= roundBlocks_) {
        PostRound();
    }
}

void ParallelCollector::PostRound() {
    if (filling_->blocks.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        RethrowFailure();
        posted_.push_back(std::move(filling_));
    }
    filling_ = std::make_unique<Round>();
    changed_.notify_all();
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

FinishedWords ParallelCollector::Finish() {
    PostRound();
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return posted_.empty() || failure_; });
    }
    StopWorkers();  // the workers alone first take every piece left
    RethrowFailure();
    std::vector<WordCollection*> others;
    for (const std::unique_ptr<WordCollection>& collection : workerCollections_) {
        others.push_back(collection.get());
    }
    if (own_) {
        others.push_back(own_.get());  // the long lines, each in its place
    }
    main_.MergeAll(others, jobs_);
    return std::move(main_).Finish(jobs_);
}

}  // namespace orvel
