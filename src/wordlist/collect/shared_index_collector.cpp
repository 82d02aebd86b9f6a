#include "wordlist/collect/shared_index_collector.h"

// The scanner hands on words from several places; the one that runs for
// nearly every word takes the sink in, so that sorting a word costs no call.
#if defined(__GNUC__)
#define ORVEL_SINK_INLINE __attribute__((always_inline))
#else
#define ORVEL_SINK_INLINE
#endif

namespace orvel {

SharedIndexCollector::SharedIndexCollector(const Collator& collator, unsigned jobs, bool counting,
                                           std::size_t blockSize, std::size_t maxBlocks)
    : BlockCollector(collator, jobs, counting, blockSize, maxBlocks), slots_(maxBlocks + 1) {
    known_.resize(jobs_);
    StartWorkers([this](unsigned worker) { Work(worker); });
}

SharedIndexCollector::~SharedIndexCollector() {
    StopWorkers();
}

std::unique_ptr<LineBlock> SharedIndexCollector::NewBlock() {
    return std::make_unique<Block>();
}

void SharedIndexCollector::Work(unsigned worker) {
    // Each worker starts looking for parts to file at parts of its own, so
    // that it mostly files the same parts and their index stays in its cache.
    const std::size_t first = std::size_t{worker} * WordCollection::kParts / jobs_;
    // The words this worker met often in a piece it voted on are left out
    // of the pieces it scans later. It votes on its first piece and on one
    // in kVoteEvery after it, the texts' common words being the same
    // throughout.
    constexpr std::uint64_t kVoteEvery = 64;
    // Made on the worker's own thread, as its other memory is.
    std::unique_ptr<KnownWords>& mine = known_[worker];
    try {
        mine = std::make_unique<KnownWords>();
    } catch (...) {
        Fail(std::current_exception());
        return;
    }
    KnownWords& known = *mine;
    std::uint64_t scannedHere = 0;
    while (true) {
        if (FileReady(first)) {
            continue;
        }
        std::uint64_t place = 0;
        {
            std::unique_lock lock(mutex_);
            ++waiting_;
            work_.wait(lock,
                       [&] { return Failed() || closing_ || nextScan_ < handed_ || AnyToFile(); });
            --waiting_;
            if (Failed()) {
                return;
            }
            if (nextScan_ == handed_) {
                if (closing_ && !AnyToFile()) {
                    return;  // those still at work file what their scans make ready
                }
                continue;
            }
            place = nextScan_++;
        }
        Block& block = static_cast<Block&>(*slots_[place % slots_.size()].block);
        const bool voting = scannedHere++ % kVoteEvery == 0;
        try {
            Fill(block);
            PartedWords& words = block.words;
            if (voting) {
                known.StartPiece();
                block.scanner.Scan(block.Piece(),
                                   [&words, &known](std::string_view word)
                                       ORVEL_SINK_INLINE { words.AddVoting(word, known); });
            } else if (counting_) {
                block.scanner.Scan(block.Piece(),
                                   [&words, &known](std::string_view word)
                                       ORVEL_SINK_INLINE { words.AddCountingKnown(word, known); });
            } else {
                block.scanner.Scan(block.Piece(),
                                   [&words, &known](std::string_view word)
                                       ORVEL_SINK_INLINE { words.AddUnlessKnown(word, known); });
            }
            words.Seal();
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
        // A piece counted waits to know whether it is text (the ranges before
        // it are being read, if not all read yet).
        const bool counted = counting_ && !voting;
        const bool kept = counted && Kept(block);
        bool moved = false;
        bool learn = false;
        {
            std::lock_guard lock(mutex_);
            // Once scanned, the piece may be filed and its block reused:
            // whether it is text that will be filed is asked first.
            learn = voting && KeptNow(block);
            moved = Scanned(place);
            moved = moved && waiting_ > 0;
        }
        if (moved) {
            work_.notify_all();
        }
        if (counted) {
            known.EndCounting(kept);
        }
        // The words of a piece not known by now to be filed (one after a
        // zero byte, or one with ranges before it not read yet) are not
        // learnt.
        if (learn) {
            known.EndPiece();
        }
    }
}

bool SharedIndexCollector::Scanned(std::uint64_t place) {
    slots_[place % slots_.size()].scanned = true;
    std::uint64_t ready = ready_.load(std::memory_order_relaxed);
    const std::uint64_t from = ready;
    for (; ready < handed_; ++ready) {
        Slot& slot = slots_[ready % slots_.size()];
        if (!slot.scanned) {
            break;
        }
        // What was scanned after the end of a text is not filed. Every
        // range before this piece's is known by now: those of the pieces
        // before it were read when they were scanned, and a long line's
        // before the pieces after it were handed.
        if (slot.block->range != kNoRange && !KeptNow(*slot.block)) {
            static_cast<Block&>(*slot.block).words.Clear();
        }
    }
    ready_.store(ready, std::memory_order_seq_cst);
    return ready != from;
}

bool SharedIndexCollector::AnyToFile() const {
    const std::uint64_t ready = ready_.load(std::memory_order_seq_cst);
    for (const Part& part : parts_) {
        if (!part.held.load(std::memory_order_seq_cst) &&
            part.filed.load(std::memory_order_acquire) < ready) {
            return true;
        }
    }
    return false;
}

bool SharedIndexCollector::FileReady(std::size_t first) {
    bool any = false;
    for (std::size_t i = 0; i < WordCollection::kParts && !Failed(); ++i) {
        const std::size_t p = (first + i) % WordCollection::kParts;
        Part& part = parts_[p];
        // Once it lets the part go, the worker looks again: a piece that
        // became ready meanwhile may have found the part held.
        while (part.filed.load(std::memory_order_relaxed) <
                   ready_.load(std::memory_order_seq_cst) &&
               !part.held.exchange(true, std::memory_order_acquire)) {
            std::uint64_t filed = part.filed.load(std::memory_order_relaxed);
            try {
                for (std::uint64_t ready;
                     filed < (ready = ready_.load(std::memory_order_acquire));) {
                    for (; filed < ready && !Failed(); ++filed) {
                        Slot& slot = slots_[filed % slots_.size()];
                        main_.CollectRecords(p, static_cast<Block&>(*slot.block).words,
                                             slot.block->piece);
                        part.filed.store(filed + 1, std::memory_order_relaxed);
                        if (slot.partsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                            Filed(filed);
                        }
                    }
                    if (Failed()) {
                        break;
                    }
                }
            } catch (...) {
                part.held.store(false, std::memory_order_seq_cst);
                Fail(std::current_exception());
                return true;
            }
            part.held.store(false, std::memory_order_seq_cst);
            any = true;
            if (Failed()) {
                return true;
            }
        }
    }
    return any;
}

void SharedIndexCollector::Filed(std::uint64_t place) {
    {
        std::lock_guard lock(mutex_);
        Slot& slot = slots_[place % slots_.size()];
        WordCollection::PartedWords& words = static_cast<Block&>(*slot.block).words;
        main_.CountWords(words);
        words.Clear();
        ToPool(std::move(slot.block));
        slot.scanned = false;
        ++back_;
    }
    changed_.notify_all();
}

void SharedIndexCollector::Hand(std::unique_ptr<LineBlock> block) {
    {
        std::unique_lock lock(mutex_);
        RethrowFailure();
        Slot& slot = slots_[handed_ % slots_.size()];
        changed_.wait(lock, [&] { return !slot.block || Failed(); });
        RethrowFailure();
        slot.block = std::move(block);
        slot.scanned = false;
        slot.partsLeft.store(WordCollection::kParts, std::memory_order_relaxed);
        ++handed_;
    }
    work_.notify_one();
}

void SharedIndexCollector::Settle() {
    for (const std::unique_ptr<KnownWords>& known : known_) {
        if (!known) {
            continue;  // a worker that failed first
        }
        known->ForEachCount([this](std::uint64_t record, std::uint64_t count) {
            main_.AddCount(record, static_cast<std::int64_t>(count));
        });
    }
}

void SharedIndexCollector::EndReading() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return back_ == handed_ || Failed(); });
}

}  // namespace orvel
