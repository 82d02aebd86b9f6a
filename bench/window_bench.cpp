// The window's own figures on one file, one line each: "open" (click to text
// shown), "process" (click to both labels set) and "pane" (a bare input pane
// given the same text, already decoded, through setPlainText), each the
// median of the runs in seconds; "peak_kib", the process's peak memory in KiB
// (the peak working set on Windows); "words" and "unique", the two labels the
// last run left. scripts/bench runs it offscreen (QT_QPA_PLATFORM=offscreen).
// A failure the window reports ends it with its message and exit code 1; a
// window that cannot be built (a missing layout) ends it through its uncaught
// exception.
//
// --stall: one Open of FILE; prints "open_stall", the longest stretch in
// seconds the GUI thread went without an event pass from the click to the
// text shown (a timer asks for a pass all the time), and "reopen_stall", the
// same for a second Open of FILE over an edited copy of its text.
// --key: opens FILE, puts the cursor at the end of its text and types one
// key; prints "open", the seconds from the click to the text shown, then
// "key", the seconds until the window is idle again, or "key_over LIMIT" when
// it is still busy after LIMIT seconds (then it ends).
//
//   orvel_window_bench FILE [RUNS]
//   orvel_window_bench --stall FILE
//   orvel_window_bench --key FILE [LIMIT]
#ifdef _WIN32
#include <windows.h>
// windows.h comes first.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "main/auto_size_label.h"
#include "main/stored_layout.h"
#include "main/text_pane.h"
#include "main/tform_main.h"
#include "support/pane_text.h"
#include "wordlist/reading/text_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long PeakMemoryKib() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// The window, shown, with Open answered by file.
struct BenchWindow {
    BenchWindow(const orvel::LayoutRegistry& layouts, const QString& file) : window(layouts) {
        window.setDialogRunner([file](QFileDialog&) { return std::optional<QString>(file); });
        window.setFailureReporter([](const std::string& message) {
            std::fprintf(stderr, "window_bench: %s\n", message.c_str());
            std::exit(1);
        });
        window.show();
        QApplication::processEvents();
    }
    Tform_main window;
};

// The longest stretch without an event pass during one click of Open.
double LongestStallOfOpen(Tform_main& window) {
    Clock::time_point last = Clock::now();
    double longest = 0;
    const auto pass = [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, pass);
    timer.start(0);
    last = Clock::now();
    window.btn_Open->click();
    QApplication::processEvents();  // the text is drawn
    pass();
    return longest;
}

int LongestStall(const orvel::LayoutRegistry& layouts, const QString& file) {
    BenchWindow bench(layouts, file);
    const double first = LongestStallOfOpen(bench.window);
    // Once more over an edited copy of the same text, which goes as a whole.
    QTextCursor(bench.window.memo_bible->document()).insertText(QStringLiteral("x"));
    const double again = LongestStallOfOpen(bench.window);
    std::printf("open_stall %.4f\nreopen_stall %.4f\nlines %d\n", first, again,
                bench.window.memo_bible->lineCount());
    return 0;
}

int KeyAtTheEnd(const orvel::LayoutRegistry& layouts, const QString& file, double limit) {
    BenchWindow bench(layouts, file);
    const Clock::time_point opening = Clock::now();
    bench.window.btn_Open->click();
    QApplication::processEvents();  // the text is drawn
    std::printf("open %.4f\n", SecondsSince(opening));
    std::fflush(stdout);
    orvel::TextPane& pane = *bench.window.memo_bible;
    pane.setFocus();
    pane.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    // A stuck window is not waited for beyond the limit.
    std::thread([limit] {
        std::this_thread::sleep_for(std::chrono::duration<double>(limit));
        std::printf("key_over %.0f\n", limit);
        std::fflush(stdout);
        std::_Exit(0);
    }).detach();
    const Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&pane, &press);
    QApplication::sendEvent(&pane, &release);
    QApplication::processEvents();  // the key is drawn
    std::printf("key %.4f\n", SecondsSince(start));
    std::fflush(stdout);
    std::_Exit(0);  // the watchdog may not outlive its process's objects
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: orvel_window_bench FILE [RUNS] | --stall FILE | --key FILE [LIMIT]\n");
        return 2;
    }
    QApplication application(argc, argv);
    orvel::LayoutRegistry layouts;
    orvel::RegisterMainLayouts(layouts);
    layouts.SetRequired(true);
    if (argc > 2 && std::strcmp(argv[1], "--stall") == 0) {
        return LongestStall(layouts, QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 2 && std::strcmp(argv[1], "--key") == 0) {
        return KeyAtTheEnd(layouts, QString::fromLocal8Bit(argv[2]),
                           argc > 3 ? std::atof(argv[3]) : 300.0);
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::vector<double> open, process, paneOnly;
    std::string words, unique;
    for (int run = 0; run < runs; ++run) {
        BenchWindow bench(layouts, file);
        Tform_main& window = bench.window;

        Clock::time_point start = Clock::now();
        window.btn_Open->click();
        QApplication::processEvents();  // the text is drawn
        open.push_back(SecondsSince(start));

        start = Clock::now();
        window.btn_Process->click();
        QApplication::processEvents();  // both labels are drawn
        process.push_back(SecondsSince(start));
        words = window.lbl_OrvelWords1->text().toStdString();
        unique = window.lbl_KeyWords->text().toStdString();

        // The pane by itself, given the text already decoded, every line
        // break made CR LF.
        const QString text = QString::fromStdString(
            orvel::testing::DecodeText(orvel::ReadWholeFile(file.toStdString())));
        orvel::TextPane pane;
        pane.resize(window.memo_bible->size());
        pane.show();
        QApplication::processEvents();
        start = Clock::now();
        pane.setPlainText(text);
        QApplication::processEvents();
        paneOnly.push_back(SecondsSince(start));
    }
    std::printf("open %.4f\nprocess %.4f\npane %.4f\npeak_kib %ld\nwords %s\nunique %s\n",
                Median(open), Median(process), Median(paneOnly), PeakMemoryKib(), words.c_str(),
                unique.c_str());
    return 0;
}
