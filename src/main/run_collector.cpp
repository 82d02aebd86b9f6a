#include "main/run_collector.h"

#include <algorithm>
#include <string>

namespace orvel {

RunCollector::RunCollector(const Collator& collator, std::int32_t bound,
                           std::shared_ptr<const TextLines> lines, unsigned threads,
                           std::int32_t pausesPerPiece)
    : collator_(collator), bound_(bound), set_(bound >= 0 ? std::move(lines) : nullptr) {
    if (set_ == nullptr) {
        fromPane_ = true;
        StartOwn(0);
        return;
    }
    threads_ = std::max(threads, 1u);
    // Pieces are whole pauses, so that a pause waits only for the pieces up
    // to it; by default one piece a worker, since every piece costs a
    // collection and its merge.
    const std::int64_t pauses = bound_ / kPauseEvery;  // after the one at line 0
    std::int64_t perPiece = pausesPerPiece;
    if (perPiece <= 0) {
        // A worker's collection takes a few MiB of the allocator whatever it
        // holds, and the allocator keeps them from run to run: a short text
        // goes to fewer workers.
        const std::size_t wanted = (set_->SizeInBytes() + kBytesPerWorker - 1) / kBytesPerWorker;
        threads_ = static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, threads_));
        perPiece = std::max<std::int64_t>(1, (pauses + threads_ - 1) / threads_);
    }
    linesPerPiece_ = perPiece * kPauseEvery;
    pieces_.push_back(Piece{0, 0, nullptr, false, nullptr});
    for (std::int64_t first = 1; first <= bound_; first += linesPerPiece_) {
        const std::int64_t last = std::min<std::int64_t>(bound_, first + linesPerPiece_ - 1);
        pieces_.push_back(Piece{static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
                                nullptr, false, nullptr});
    }
    threads_ = static_cast<unsigned>(std::min<std::size_t>(threads_, pieces_.size()));
    workers_.Start(threads_, [this](unsigned worker) { Work(worker); });
}

RunCollector::~RunCollector() {
    StopWorkers();
}

void RunCollector::StopWorkers() {
    workers_.Stop();
    workers_.Join();
}

void RunCollector::WakeTheRun() {
    { std::lock_guard lock(mutex_); }
    pieceDone_.notify_all();
}

void RunCollector::Work(unsigned /*worker*/) {
    while (!workers_.StopAsked()) {
        const std::size_t i = next_.fetch_add(1);
        if (i >= pieces_.size()) {
            return;
        }
        std::unique_ptr<WordCollection> words;
        std::exception_ptr failure;
        try {
            words = Collect(pieces_[i]);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            pieces_[i].words = std::move(words);
            pieces_[i].failure = failure;
            pieces_[i].done = true;
        }
        pieceDone_.notify_all();
    }
}

std::unique_ptr<WordCollection> RunCollector::Collect(const Piece& piece) const {
    auto words = std::make_unique<WordCollection>(collator_);
    words->SetPiece(static_cast<std::uint32_t>(piece.first));
    WordListBuilder builder(*words);
    // Lines past the end of the text read as empty.
    const std::int32_t last = std::min(piece.last, set_->Count() - 1);
    if (piece.first > last) {
        return words;
    }
    if (set_->OnlyLineBreaks()) {
        const std::string_view span = set_->Span(piece.first, last);
        if (set_->PaddedAfter(last)) {
            builder.ScanWhole(span);
        } else {
            // The end of the text: the scanner's padding comes with a copy.
            std::string padded(span);
            padded.append(PaddedWordScanner::kPadding, '\0');
            builder.ScanWhole(std::string_view(padded.data(), span.size()));
        }
    } else {
        // Other breaks end a line too, where the scanner would go on.
        for (std::int32_t line = piece.first; line <= last; ++line) {
            builder.ScanLine(set_->Line(line));
        }
    }
    return words;
}

std::size_t RunCollector::PieceOf(std::int32_t line) const {
    if (line <= 0) {
        return 0;
    }
    return std::min(pieces_.size() - 1, static_cast<std::size_t>(1 + (line - 1) / linesPerPiece_));
}

void RunCollector::ScanLine(std::string_view line) {
    ownBuilder_->ScanLine(line);
}

void RunCollector::ReachPause(std::int32_t line) {
    if (fromPane_) {
        return;
    }
    const std::size_t through = PieceOf(line);
    if (waited_ > through) {
        return;
    }
    std::unique_lock lock(mutex_);
    while (waited_ <= through) {
        pieceDone_.wait(lock, [&] { return pieces_[waited_].done || workers_.Failed(); });
        if (!pieces_[waited_].done) {
            workers_.RethrowFailure();
        }
        if (pieces_[waited_].failure) {
            std::rethrow_exception(pieces_[waited_].failure);
        }
        ++waited_;
    }
}

void RunCollector::ReadFromPaneAfter(std::int32_t line) {
    if (fromPane_) {
        return;
    }
    ReachPause(line);
    StopWorkers();
    const std::size_t at = PieceOf(line);
    const Piece& cut = pieces_[at];
    if (cut.last <= line) {
        kept_ = at + 1;
        StartOwn(line + 1);
    } else {
        // The piece goes on past the pause: its lines up to the pause are
        // scanned again, from the text that was there when they came up.
        kept_ = at;
        StartOwn(cut.first);
        for (std::int32_t l = cut.first; l <= line; ++l) {
            ownBuilder_->ScanLine(set_->Line(l));
        }
    }
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(kept_), pieces_.end());
    fromPane_ = true;
}

void RunCollector::StartOwn(std::int32_t first) {
    own_ = std::make_unique<WordCollection>(collator_);
    own_->SetPiece(static_cast<std::uint32_t>(first));
    ownBuilder_ = std::make_unique<WordListBuilder>(*own_);
}

FinishedWords RunCollector::Finish() {
    if (!fromPane_) {
        ReachPause(bound_);
        StopWorkers();
        kept_ = pieces_.size();
    }
    std::vector<WordCollection*> collections;
    for (std::size_t i = 0; i < kept_; ++i) {
        collections.push_back(pieces_[i].words.get());
    }
    if (own_ != nullptr) {
        collections.push_back(own_.get());
    }
    // Into the first: the earliest piece's spelling stays whatever the order.
    WordCollection* const first = collections.front();
    first->MergeAll(std::span<WordCollection* const>(collections).subspan(1), threads_);
    // Nothing else runs while the words are sorted: every core may.
    return std::move(*first).Finish(CoresOfThisMachine());
}

}  // namespace orvel
