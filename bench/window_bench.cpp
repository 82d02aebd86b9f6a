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
//   orvel_window_bench FILE [RUNS]
#ifdef _WIN32
#include <windows.h>
// windows.h comes first.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "auto_size_label.h"
#include "pane_text.h"
#include "stored_layout.h"
#include "text_file.h"
#include "text_pane.h"
#include "tform_main.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvel_window_bench FILE [RUNS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QApplication application(argc, argv);
    orvel::LayoutRegistry layouts;
    orvel::RegisterMainLayouts(layouts);
    layouts.SetRequired(true);

    std::vector<double> open, process, paneOnly;
    std::string words, unique;
    for (int run = 0; run < runs; ++run) {
        Tform_main window(layouts);
        window.SetDialogRunner([&](QFileDialog&) { return std::optional<QString>(file); });
        window.SetFailureReporter([](const std::string& message) {
            std::fprintf(stderr, "window_bench: %s\n", message.c_str());
            std::exit(1);
        });
        window.show();
        QApplication::processEvents();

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
