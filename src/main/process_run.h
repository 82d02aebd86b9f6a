// RunProcess: Process's loop, the one the window's Process button runs, over
// what the loop needs of the window (ProcessWindow): the input pane's lines,
// the progress bar, the event loop and where the words go. The window fills
// it with its controls; the tests fill it with a pane of their own and run
// the same loop.
//
// The bar goes to position 0, then min 0, then max the pane's line count, in
// that order (the bar's rules make the order count). Lines 0 to count - 1 are
// then collected (run_collector.h), the bound fixed at the start. At line 0
// and every kPauseEvery-th line after it the run pauses: it waits until every
// line up to there is in, lets pending events run, moves the bar to the line,
// lets pending events run again, and then looks whether the pane still holds
// the lines it was set to. Whatever runs in a pause (any handler, another
// Process run included) may change the pane: from then on every line is read
// afresh from the pane when the run comes to it. After the last line the
// window is shown the run's words, while the collator and the collector they
// may refer to still live.
//
// Qt-free: the window's side is the interface.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "main/run_collector.h"
#include "main/text_lines.h"
#include "wordlist/order/collator.h"

namespace orvel {

class ProcessWindow {
  public:
    virtual ~ProcessWindow() = default;

    // The input pane's line count (a final line break adds no line).
    virtual std::int32_t LineCount() const = 0;
    // Line index as the pane holds it now, without its break; empty outside
    // the pane's text. The bytes stay valid until the next call.
    virtual std::string_view LineBytes(std::int32_t index) = 0;
    // The pane's lines while it holds the text it was last set to; null
    // otherwise.
    virtual std::shared_ptr<const TextLines> LinesAsSet() const = 0;

    virtual void SetProgressMin(std::int32_t value) = 0;
    virtual void SetProgressMax(std::int32_t value) = 0;
    virtual void SetProgressPosition(std::int32_t value) = 0;

    // One pass of the event loop: any handler may run in it.
    virtual void LetPendingEventsRun() = 0;

    // The end of the run: its list and its count of words (ListText and
    // RawWords) go where the window shows them.
    virtual void ShowWords(const FinishedWords& words) = 0;

  protected:
    ProcessWindow() = default;
    ProcessWindow(const ProcessWindow&) = default;
    ProcessWindow& operator=(const ProcessWindow&) = default;
};

// Runs Process over window. makeCollator is called once, after the bar is
// set up; the run collects on threads workers with pausesPerPiece pauses a
// piece (0: the collector sizes its pieces itself). Whatever a step throws
// ends the run there and comes out of it.
void RunProcess(ProcessWindow& window,
                const std::function<std::unique_ptr<Collator>()>& makeCollator, unsigned threads,
                std::int32_t pausesPerPiece = 0);

}  // namespace orvel
