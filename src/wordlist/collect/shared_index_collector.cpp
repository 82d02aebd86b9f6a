#include "wordlist/collect/shared_index_collector.h"

namespace orvel {

SharedIndexCollector::SharedIndexCollector(const Collator& collator, unsigned jobs, bool counting,
                                           std::size_t blockSize, std::size_t roundBlocks)
    // The round being collected, the one being filled and the block that
    // carries the start of a line over.
    : BlockCollector(collator, jobs, counting, blockSize, 2 * roundBlocks + 1),
      roundBlocks_(roundBlocks),
      filling_(std::make_unique<Round>()),
      barrier_(jobs, *this) {
    StartWorkers([this](unsigned) { Work(); });
}

SharedIndexCollector::~SharedIndexCollector() {
    StopWorkers();
}

std::unique_ptr<LineBlock> SharedIndexCollector::NewBlock() {
    return std::make_unique<Block>();
}

void SharedIndexCollector::Work() {
    while (true) {
        Round* round = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !posted_.empty(); });
            if (posted_.empty()) {
                return;  // closing, and nothing left to do
            }
            round = posted_.front().get();  // every worker joins in every round
        }
        // Scanning: each worker takes whole pieces.
        try {
            for (std::size_t b; !Failed() && (b = round->nextBlock++) < round->blocks.size();) {
                Block& block = static_cast<Block&>(*round->blocks[b]);
                Fill(block);
                block.scanner.Scan(block.Piece(),
                                   [&block](std::string_view word) { block.words.Add(word); });
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        barrier_.ArriveAndWait();
        // Collecting: each worker takes whole parts, each part from every
        // piece in input order.
        try {
            for (std::size_t p; !Failed() && (p = round->nextPart++) < WordCollection::kParts;) {
                for (const std::unique_ptr<LineBlock>& block : round->blocks) {
                    main_.CollectRecords(p, static_cast<Block&>(*block).words, block->piece);
                }
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        barrier_.ArriveAndWait();
    }
}

void SharedIndexCollector::Barrier::ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (++arrived_ == count_) {
        collector_.AllArrived();
        arrived_ = 0;
        ++generation_;
        done_.notify_all();
        return;
    }
    const std::uint64_t mine = generation_;
    done_.wait(lock, [&] { return generation_ != mine; });
}

void SharedIndexCollector::AllArrived() noexcept {
    // Every worker waits in the barrier while this runs.
    if (!scanned_) {
        scanned_ = true;
        // What was scanned after the end of a text is not filed.
        std::unique_lock lock(mutex_);
        for (std::unique_ptr<LineBlock>& block : posted_.front()->blocks) {
            if (block->range != kNoRange && !Failed() && !KeptNow(*block)) {
                static_cast<Block&>(*block).words.Clear();
            }
        }
        return;
    }
    scanned_ = false;
    std::unique_ptr<Round> round;
    {
        std::lock_guard lock(mutex_);
        round = std::move(posted_.front());
        posted_.pop_front();
        for (std::unique_ptr<LineBlock>& block : round->blocks) {
            WordCollection::PartedWords& words = static_cast<Block&>(*block).words;
            main_.CountWords(words);
            words.Clear();
            ToPool(std::move(block));
        }
    }
    changed_.notify_all();
}

void SharedIndexCollector::Hand(std::unique_ptr<LineBlock> block) {
    filling_->blocks.push_back(std::move(block));
    if (filling_->blocks.size() >= roundBlocks_) {
        PostRound();
    }
}

void SharedIndexCollector::Flush() {
    PostRound();
}

void SharedIndexCollector::PostRound() {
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

void SharedIndexCollector::EndReading() {
    PostRound();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return posted_.empty() || Failed(); });
}

}  // namespace orvel
