#include "main/process_run.h"

namespace orvel {

void RunProcess(ProcessWindow& window,
                const std::function<std::unique_ptr<Collator>()>& makeCollator, unsigned threads,
                std::int32_t pausesPerPiece) {
    window.SetProgressPosition(0);
    window.SetProgressMin(0);
    window.SetProgressMax(window.LineCount());

    // The run's objects live in this frame and go on every path out of it.
    const std::unique_ptr<Collator> collator = makeCollator();
    const std::int32_t bound = window.LineCount() - 1;
    // While the pane holds the text it was set to, its lines are collected
    // on the workers ahead of the loop; the pauses stay where they are.
    RunCollector run(*collator, bound, window.LinesAsSet(), threads, pausesPerPiece);
    for (std::int32_t line = 0; line <= bound; ++line) {
        if (run.ReadsFromPane()) {
            // Read afresh each time: a pause may have changed the pane.
            run.ScanLine(window.LineBytes(line));
        }
        if (line % RunCollector::kPauseEvery == 0) {
            run.ReachPause(line);  // every line up to here is in
            window.LetPendingEventsRun();
            window.SetProgressPosition(line);
            window.LetPendingEventsRun();
            if (!run.ReadsFromPane() && window.LinesAsSet() != run.Lines()) {
                run.ReadFromPaneAfter(line);  // the pane changed meanwhile
            }
        }
    }
    const FinishedWords words = run.Finish();
    window.ShowWords(words);
}

}  // namespace orvel
