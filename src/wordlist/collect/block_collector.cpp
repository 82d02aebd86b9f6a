/*
 * Collects words on several cores from blocks that the reader fills or, for a ranged input, that
 * are filled later by whoever calls Fill. Ranges are numbered as they are cut and marked once
 * read, in whatever order that happens; known_ then moves over them in number order and settles
 * which are kept. For a block with a range, Fill must come before Kept. The pool and the range
 * states share mutex_, and Collected ends the run by joining the workers and moving main_ out.
 */
#include "wordlist/collect/block_collector.h"

#include <algorithm>
#include <cstring>

namespace orvel {

BlockCollector::BlockCollector(const Collator& collator, unsigned jobs, bool counting,
                               std::size_t blockSize, std::size_t maxBlocks)
    : collator_(collator),
      blockSize_(blockSize),
      counting_(counting),
      jobs_(jobs),
      main_(collator, kHugePages),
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
    // Threads may also be waiting for work, or for an earlier range to become known, and would
    // miss a notice on changed_ alone.
    work_.notify_all();
    rangesKnown_.notify_all();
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

std::unique_ptr<LineBlock> BlockCollector::TakeBlock(std::size_t most) {
    std::unique_lock lock(mutex_);
    RethrowFailure();
    // Blocks now out of the pool: with 8 made and 3 free, 5 are out, so a limit of 5 waits and a
    // limit of 6 goes on.
    const auto out = [&] { return blocks_ - free_.size(); };
    changed_.wait(lock, [&] { return out() < most || Failed(); });
    RethrowFailure();
    if (free_.empty() && blocks_ < maxBlocks_) {
        ++blocks_;
        std::unique_ptr<LineBlock> block = NewBlock();
        block->data =
            std::make_unique_for_overwrite<char[]>(blockSize_ + PaddedWordScanner::kPadding);
        return block;
    }
    // With most no larger than maxBlocks_ this wait passes at once: fewer than most blocks are
    // out, so one is free or was made above.
    changed_.wait(lock, [&] { return !free_.empty() || Failed(); });
    RethrowFailure();
    std::unique_ptr<LineBlock> block = std::move(free_.back());
    free_.pop_back();
    return block;
}

void BlockCollector::LongLine(std::string_view bytes, std::uint32_t piece, bool starts, bool ends) {
    if (!own_) {
        own_ = std::make_unique<WordCollection>(collator_, kHugePages);
        own_->SetCounting(counting_);
        ownBuilder_ = std::make_unique<WordListBuilder>(*own_);
    }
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
    Settle();
    std::vector<WordCollection*> others = WorkerCollections();
    if (own_) {
        others.push_back(own_.get());  // the long lines, each in its place
    }
    main_.MergeAll(others, jobs_);
    return std::move(main_);
}

}  // namespace orvel

namespace orvel {
namespace {

// How many bytes before a range's border are read at a time to find the
// last line break before it.
constexpr std::size_t kBorderWindow = 4096;

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

// An input's first range is asked for with kNoRange and names the input by its own number; the
// later ones carry that number.
std::uint32_t BlockCollector::NewRange(std::uint32_t input) {
    std::lock_guard lock(mutex_);
    const auto range = static_cast<std::uint32_t>(ranges_.size());
    ranges_.push_back(Range{input == kNoRange ? range : input});
    return range;
}

// Records what reading a range showed, then settles it and the marked ranges right after it. If
// range 1 ends the text before range 0 is read, it waits; once range 0 is marked as text, both are
// kept, and a range 2 of the same input is dropped.
void BlockCollector::Mark(std::uint32_t range, bool ends) {
    {
        std::lock_guard lock(mutex_);
        Range& marked = ranges_[range];
        marked.state = ends ? RangeState::Ends : RangeState::Text;
        if (ends) {
            // Set before the earlier ranges are known, so that the reader can stop cutting this
            // input early; what is kept rests on cutInput_ alone.
            endedInput_.store(marked.input, std::memory_order_relaxed);
        }
        if (range != known_) {
            return;  // it waits for those before it
        }
        for (; known_ < ranges_.size() && ranges_[known_].state != RangeState::Pending; ++known_) {
            Range& next = ranges_[known_];
            // One cutInput_ is enough, because the ranges of an input are numbered in a row and
            // settled before those of the next.
            next.kept = next.input != cutInput_;
            if (next.kept && next.state == RangeState::Ends) {
                cutInput_ = next.input;
            }
        }
    }
    rangesKnown_.notify_all();
}

void BlockCollector::WaitForRangesBefore(std::uint32_t range, std::unique_lock<std::mutex>& lock) {
    rangesKnown_.wait(lock, [&] { return known_ >= range || Failed(); });
}

void BlockCollector::Fill(LineBlock& block) {
    if (!block.source) {
        return;
    }
    const std::size_t got = block.source->ReadAt(block.data.get(), block.length, block.at);
    // A file that shrank ends where it ends now; a zero byte ends the text.
    const void* const zero = std::memchr(block.data.get(), 0, got);
    const std::size_t text =
        zero != nullptr
            ? static_cast<std::size_t>(static_cast<const char*>(zero) - block.data.get())
            : got;
    // A zero byte and a short read both leave less text than asked for: with 4096 bytes wanted and
    // a zero at 100, length becomes 100 and the range ends its text.
    const bool ends = text < block.length;
    block.offset = 0;
    block.length = text;
    // Without a source, a second Fill leaves the block alone.
    block.source.reset();
    Mark(block.range, ends);
}

bool BlockCollector::Kept(const LineBlock& block) {
    if (block.range == kNoRange) {
        return true;
    }
    std::unique_lock lock(mutex_);
    // The block's own range must be known too, hence the + 1. Fill marks it, so without that call
    // this would wait until a failure.
    WaitForRangesBefore(block.range + 1, lock);
    return KeptNow(block);
}

std::uint64_t BlockCollector::CutAfter(const RangedInput& input, std::uint64_t pos,
                                       std::uint64_t& size) {
    char window[kBorderWindow];
    std::uint64_t end = std::min(size, pos + blockSize_);
    while (end < size) {
        for (std::uint64_t high = end; high > pos;) {
            // Windows go backwards from the border and stop at pos: from 10000 down to 0 they
            // start at 5904, 1808 and 0.
            const std::uint64_t low = high - std::min<std::uint64_t>(kBorderWindow, high - pos);
            const std::size_t want = static_cast<std::size_t>(high - low);
            const std::size_t got = input.ReadAt(window, want, low);
            if (got < want) {
                size = low + got;  // it shrank: search again up to its new end
                break;
            }
            for (std::size_t i = got; i > 0; --i) {
                if (IsLineBreak(window[i - 1])) {
                    return low + i;
                }
            }
            high = low;
            if (high == pos) {
                return 0;  // no line break in a whole block
            }
        }
        // After a short read this makes end equal to the new size, so the loop stops and the range
        // runs to the end of the input.
        end = std::min(size, end);
    }
    return end;
}

std::uint64_t BlockCollector::ReadLongLine(const RangedInput& input, std::uint64_t pos,
                                           std::uint64_t size, std::uint32_t range) {
    std::unique_ptr<LineBlock> buffer = TakeBlock();
    const std::uint32_t piece = reader_.TakePiece();
    bool starts = true;
    std::uint64_t next = 0;  // the text ends in the line, unless a line break comes
    bool ends = false;
    try {
        while (pos < size) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, size - pos));
            const std::size_t got = input.ReadAt(buffer->data.get(), want, pos);
            std::size_t used = got;
            for (std::size_t i = 0; i < got; ++i) {
                const char c = buffer->data[i];
                if (c == 0) {
                    used = i;
                    ends = true;
                    break;
                }
                if (IsLineBreak(c)) {
                    // The line break counts as part of the line, so next is at least 1 and cannot
                    // be taken for the 0 that means the text ended.
                    used = i + 1;
                    next = pos + used;
                    break;
                }
            }
            const bool last = ends || next != 0 || got < want || pos + got == size;
            LongLine(std::string_view(buffer->data.get(), used), piece, starts, last);
            starts = false;
            if (last) {
                ends = ends || got < want;
                break;
            }
            pos += got;
        }
    } catch (...) {
        Recycle(std::move(buffer));
        throw;
    }
    Recycle(std::move(buffer));
    input.Reached(next != 0 ? next : size);
    // With no next line the range ends its input's text, be it by a zero byte, a short read or the
    // end of the input.
    Mark(range, ends || next == 0);
    return next;
}

void BlockCollector::ReadRanges(const std::shared_ptr<const RangedInput>& input) {
    try {
        ReadRangesOf(input);
    } catch (...) {
        // A range left unknown would hold up the workers: they stop.
        Fail(std::current_exception());
        throw;
    }
}

void BlockCollector::ReadRangesOf(const std::shared_ptr<const RangedInput>& input) {
    std::uint64_t size = input->Size();
    std::uint64_t pos = 0;
    std::uint32_t first = kNoRange;
    const auto textEnded = [&] {
        return first != kNoRange && endedInput_.load(std::memory_order_relaxed) == first;
    };
    while (pos < size && !textEnded()) {
        const std::uint64_t cut = CutAfter(*input, pos, size);
        // Tested before cut is used, since an input that shrank to nothing also gives a cut of 0.
        if (pos >= size) {
            break;  // the input shrank to where it is read up to
        }
        const std::uint32_t range = NewRange(first);
        first = first == kNoRange ? range : first;
        if (cut == 0) {
            // A line longer than a block: collected here, in its place, once
            // everything before it is known to be text.
            Flush();
            {
                std::unique_lock lock(mutex_);
                WaitForRangesBefore(range, lock);
                RethrowFailure();
                if (cutInput_ == first) {
                    // Mark locks mutex_ itself. The range already has its number, so it must be
                    // marked even though it is dropped, or known_ would stop here and hold up the
                    // ranges of later inputs.
                    lock.unlock();
                    Mark(range, true);
                    break;
                }
            }
            pos = ReadLongLine(*input, pos, size, range);
            if (pos == 0) {
                break;
            }
            continue;
        }
        std::unique_ptr<LineBlock> block = TakeBlock(RangedBlocks());
        block->source = input;
        block->at = pos;
        block->offset = 0;
        block->length = static_cast<std::size_t>(cut - pos);
        block->piece = reader_.TakePiece();
        block->range = range;
        input->Reached(cut);
        // Handed on only when all its fields are set, since the block belongs to the receiver from
        // here.
        Hand(std::move(block));
        pos = cut;
    }
}

}  // namespace orvel
