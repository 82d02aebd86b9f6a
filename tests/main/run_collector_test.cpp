// RunCollector: a run whose lines are collected on worker threads gives the
// list and the count of a run that scans each line in turn from the pane as
// it is at that moment: with and without changes of the pane at pauses, at
// every kind of piece boundary, with runs inside runs. The runs are Process's
// own loop (RunProcess) over a pane of the test's.
#include "main/run_collector.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "main/process_run.h"
#include "support/random_text.h"
#include "wordlist/collect/word_list_builder.h"

namespace orvel {
namespace {

using Lines = std::shared_ptr<const TextLines>;

struct Outcome {
    std::string list;
    std::int64_t rawWords;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.rawWords << " words:\n" << o.list;
}

// The pane's line count: its lines less one empty line at the very end.
std::int32_t PaneLineCount(const TextLines& lines) {
    return lines.Count() - (lines.Line(lines.Count() - 1).empty() ? 1 : 0);
}

// A pane whose text the pauses may change: after line P, changes[P] happens.
struct Pane {
    Lines lines;
    std::map<std::int32_t, std::function<void(Pane&)>> changes;
    void Set(const std::string& text) { lines = std::make_shared<const TextLines>(text); }
};

// What Process did before: every line read from the pane when it comes up
// and scanned on its own, on one thread.
Outcome OneLineAtATime(Pane pane, const Collator& collator) {
    WordCollection words(collator);
    WordListBuilder ThisLine(words);
    const std::int32_t bound = PaneLineCount(*pane.lines) - 1;
    for (std::int32_t count = 0; count <= bound; ++count) {
        ThisLine.ScanLine(pane.lines->Line(count));
        if (count % RunCollector::kPauseEvery == 0 && pane.changes.contains(count)) {
            pane.changes[count](pane);
        }
    }
    const FinishedWords finished = std::move(words).Finish(1);
    return {finished.ListText(), finished.RawWords()};
}

// The pane as Process's loop sees it. A pause's change comes in an event
// pass after the bar has moved to the pause's line, once.
class PaneWindow final : public ProcessWindow {
  public:
    explicit PaneWindow(Pane& pane) : pane_(pane) {}

    std::int32_t LineCount() const override { return PaneLineCount(*pane_.lines); }
    std::string_view LineBytes(std::int32_t index) override { return pane_.lines->Line(index); }
    Lines LinesAsSet() const override { return pane_.lines; }
    void SetProgressMin(std::int32_t) override {}
    void SetProgressMax(std::int32_t) override {}
    void SetProgressPosition(std::int32_t value) override { position_ = value; }
    void LetPendingEventsRun() override {
        const auto change = pane_.changes.find(position_);
        if (change != pane_.changes.end()) {
            const std::function<void(Pane&)> run = std::move(change->second);
            pane_.changes.erase(change);
            run(pane_);
        }
    }
    void ShowWords(const FinishedWords& words) override {
        outcome = {words.ListText(), words.RawWords()};
    }

    Outcome outcome{};

  private:
    Pane& pane_;
    std::int32_t position_ = -1;
};

// Process's loop, as the window runs it, over the pane.
Outcome Collected(Pane pane, const Collator& collator, unsigned threads,
                  std::int32_t pausesPerPiece) {
    PaneWindow window(pane);
    RunProcess(
        window, [&] { return collator.Clone(); }, threads, pausesPerPiece);
    return window.outcome;
}

// Random text with case variants met first in every part of it, quotes that
// stay open to their line's end, and empty lines.
std::string RandomFile(std::uint32_t seed, int lines) {
    return testing::RandomText(seed).File(lines);
}

struct Case {
    const char* name;
    int lines;
    // Changes of the pane, set up on the pane given.
    std::function<void(Pane&)> script;
};

class RunCollectorTest : public ::testing::Test {
  protected:
    void ExpectSameAsOneLineAtATime(const Pane& pane, const std::string& what) {
        const Outcome expected = OneLineAtATime(pane, *collator_);
        for (const unsigned threads : {1u, 3u, 8u}) {
            for (const std::int32_t perPiece : {0, 1, 2, 3}) {
                EXPECT_EQ(Collected(pane, *collator_, threads, perPiece), expected)
                    << what << ", " << threads << " threads, " << perPiece << " pauses a piece";
            }
        }
    }
    const std::unique_ptr<Collator> collator_ = MakeCollator("en_US");
};

TEST_F(RunCollectorTest, SameAsOneLineAtATime) {
    const Case cases[] = {
        {"no change", 1234, [](Pane&) {}},
        {"one line", 1, [](Pane&) {}},
        {"100 lines", 100, [](Pane&) {}},
        {"101 lines", 101, [](Pane&) {}},
        {"change at the first pause", 650,
         [](Pane& p) { p.changes[0] = [](Pane& q) { q.Set(RandomFile(99, 700)); }; }},
        // With 2 or 3 pauses a piece, the pause at 500 lies inside a piece:
        // the piece's lines up to it are scanned again from the old text.
        {"change inside a piece", 900,
         [](Pane& p) { p.changes[500] = [](Pane& q) { q.Set(RandomFile(98, 900)); }; }},
        {"change at a piece's last line", 900,
         [](Pane& p) { p.changes[600] = [](Pane& q) { q.Set(RandomFile(97, 900)); }; }},
        {"shorter text: lines past its end read as empty", 800,
         [](Pane& p) { p.changes[300] = [](Pane& q) { q.Set(RandomFile(96, 350)); }; }},
        // The piece before the last ends too close to the end of the text
        // to be scanned where it lies.
        {"short lines at the end", 1, [](Pane& p) { p.Set(RandomFile(93, 200) + "x\r\ny\r\nz"); }},
        {"pane emptied", 500, [](Pane& p) { p.changes[100] = [](Pane& q) { q.Set(""); }; }},
        {"changes at two pauses", 1000,
         [](Pane& p) {
             p.changes[200] = [](Pane& q) { q.Set(RandomFile(95, 1000)); };
             p.changes[700] = [](Pane& q) { q.Set(RandomFile(94, 1000)); };
         }},
        {"the same text set again", 700,
         [](Pane& p) {
             p.changes[400] = [](Pane& q) {
                 q.lines = std::make_shared<const TextLines>(*q.lines);
             };
         }},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        for (int round = 0; round < 3; ++round) {
            Pane pane;
            pane.Set(RandomFile(seed++, c.lines));
            c.script(pane);
            ExpectSameAsOneLineAtATime(pane, c.name);
        }
    }
}

TEST_F(RunCollectorTest, BreaksTheScannerDoesNotKnowEndLines) {
    // U+2029 and the frame marks end a pane line: a quote open before one
    // ends there, as it does when the line is scanned on its own.
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "\"open Quote " + std::to_string(i % 5) + "\xE2\x80\xA9" + "shut words\"\r\n";
        text +=
            "Mark \xEF\xB7\x90 mark\xEF\xB7\x91"
            "MARK again \"\r\n";
    }
    Pane pane;
    pane.Set(text);
    ASSERT_FALSE(pane.lines->OnlyLineBreaks());
    ExpectSameAsOneLineAtATime(pane, "other breaks");
    pane.changes[300] = [](Pane& q) { q.Set(RandomFile(5, 400)); };
    ExpectSameAsOneLineAtATime(pane, "other breaks, then a change");
}

TEST_F(RunCollectorTest, RunInsideAPause) {
    // A second run, start to end, inside a pause of the first; each gives
    // its own result.
    Pane pane;
    pane.Set(RandomFile(11, 900));
    Outcome inner;
    pane.changes[200] = [&](Pane& q) {
        Pane shorter;
        shorter.Set(RandomFile(12, 300));
        inner = Collected(shorter, *collator_, 4, 1);
        EXPECT_EQ(inner, OneLineAtATime(shorter, *collator_));
        q.lines = shorter.lines;  // the inner run's text stays in the pane
    };
    const Outcome expected = OneLineAtATime(pane, *collator_);
    EXPECT_EQ(Collected(pane, *collator_, 4, 2), expected);
}

TEST_F(RunCollectorTest, WithoutLinesEveryLineComesFromThePane) {
    Pane pane;
    pane.Set(RandomFile(21, 500));
    const std::int32_t bound = PaneLineCount(*pane.lines) - 1;
    RunCollector run(*collator_, bound, nullptr, 4);
    EXPECT_TRUE(run.ReadsFromPane());
    for (std::int32_t count = 0; count <= bound; ++count) {
        run.ScanLine(pane.lines->Line(count));
        run.ReachPause(count);
    }
    const FinishedWords words = run.Finish();
    EXPECT_EQ((Outcome{words.ListText(), words.RawWords()}), OneLineAtATime(pane, *collator_));
}

TEST_F(RunCollectorTest, RunLeftEarlyStopsItsWorkers) {
    // A failure ends a run where it is: the workers stop, nothing hangs, and
    // the pieces they had not taken are never collected, so that leaving at
    // the first pause costs a small part of collecting every piece. (Time on
    // the process's threads, so that other work on the machine counts for
    // nothing.)
    const auto lines = std::make_shared<const TextLines>(RandomFile(31, 50000));
    const auto cpuTime = [](const auto& work) {
        const std::clock_t start = std::clock();
        work();
        return static_cast<double>(std::clock() - start);
    };
    constexpr int WholeRuns = 3, kRunsLeftEarly = 20;
    const double whole = cpuTime([&] {
        for (int i = 0; i < WholeRuns; ++i) {
            RunCollector run(*collator_, lines->Count() - 1, lines, 8, 1);
            run.ReachPause(lines->Count() - 1);  // every piece in, none merged
        }
    });
    const double leftEarly = cpuTime([&] {
        for (int i = 0; i < kRunsLeftEarly; ++i) {
            RunCollector run(*collator_, lines->Count() - 1, lines, 8, 1);
            run.ReachPause(0);
        }
    });
    EXPECT_LT(leftEarly / kRunsLeftEarly * 4, whole / WholeRuns)
        << "a run left at its first pause went on collecting";
}

}  // namespace
}  // namespace orvel
