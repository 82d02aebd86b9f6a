// RunCollector: the words of one Process run over the input pane's lines 0 to
// the run's bound, with a pause after every kPauseEvery-th line.
//
// When the pane still holds the lines it was set to (TextPane::linesAsSet),
// worker threads collect them ahead of the run, in pieces that each end right
// after a pause line (the first piece is line 0 alone). At each pause the run
// first waits until every line up to the pause is in, so a pause still comes
// after its line; the workers are meanwhile further on. When the pane's text
// changes during the pause after line P, the pieces lying wholly at or before
// P are kept, the rest of the lines up to P are scanned again from the lines
// as they were set, and every line after P is read from the pane when the run
// comes to it, as the pane holds it then.
//
// Each piece has a collection of its own, numbered by its first line, and the
// lines read by the run go to one more, numbered by its first line too; the
// merge keeps the spelling met first in the text. So the result is, byte for
// byte, that of scanning every line in turn on one thread.
//
// Not the engine's OwnCollectionsCollector: that one cuts a byte stream into
// blocks and is read only at the end, where a run waits at each pause and
// drops the pieces after it when the pane changes.
//
// Qt-free: the workers read only the lines, never the pane.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "main/text_lines.h"
#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"

namespace orvel {

class RunCollector {
  public:
    static constexpr std::int32_t kPauseEvery = 100;
    // Text a worker takes at least, when the run sizes its pieces itself.
    static constexpr std::size_t kBytesPerWorker = 512 * 1024;

    // lines: the pane's lines as set, or null when the run reads every line
    // from the pane. pausesPerPiece pauses in a piece on threads workers; or
    // with 0, one piece a worker on up to threads workers, each taking at
    // least kBytesPerWorker of the text.
    RunCollector(const Collator& collator, std::int32_t bound,
                 std::shared_ptr<const TextLines> lines, unsigned threads,
                 std::int32_t pausesPerPiece = 0);
    ~RunCollector();
    RunCollector(const RunCollector&) = delete;
    RunCollector& operator=(const RunCollector&) = delete;

    // The lines the workers collect from; null once the run reads the pane.
    std::shared_ptr<const TextLines> Lines() const { return fromPane_ ? nullptr : set_; }
    // Whether the run reads its next line from the pane and hands it to ScanLine.
    bool ReadsFromPane() const { return fromPane_; }
    // The run's next line, as read from the pane.
    void ScanLine(std::string_view line);

    // The run is at the pause after line: waits until every line up to it is
    // in. A worker's failure comes out here.
    void ReachPause(std::int32_t line);
    // The pane's text changed during the pause after line: the lines after it
    // are read from the pane.
    void ReadFromPaneAfter(std::int32_t line);

    // After the last line: the words of the whole run.
    FinishedWords Finish();

  private:
    struct Piece {
        std::int32_t first = 0;
        std::int32_t last = 0;
        std::unique_ptr<WordCollection> words;
        bool done = false;
        std::exception_ptr failure;
    };

    void Work(unsigned worker);
    std::unique_ptr<WordCollection> Collect(const Piece& piece) const;
    std::size_t PieceOf(std::int32_t line) const;
    void StopWorkers();
    void WakeTheRun();
    // The run's own collection, whose first line is first.
    void StartOwn(std::int32_t first);

    const Collator& collator_;
    const std::int32_t bound_;
    const std::shared_ptr<const TextLines> set_;  // what the workers read
    bool fromPane_ = false;
    std::int64_t linesPerPiece_ = 1;  // in every piece after the first, the last aside
    unsigned threads_ = 1;

    std::vector<Piece> pieces_;  // in line order
    std::size_t kept_ = 0;       // once the run reads the pane: the pieces that count
    std::size_t waited_ = 0;     // pieces known to be done
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable pieceDone_;
    // A piece's failure is the piece's outcome, met at its pause; only a
    // failure outside a piece stops the workers.
    WorkerThreads workers_{[this] { WakeTheRun(); }};

    std::unique_ptr<WordCollection> own_;
    std::unique_ptr<WordListBuilder> ownBuilder_;
};

}  // namespace orvel
