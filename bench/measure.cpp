// orvel_measure: runs one command several times and reports its whole-process
// wall time (median, min, max) and its peak memory.
//
//   orvel_measure [--runs N] [--warmup N] [--stdin FILE] [--stdout FILE] -- PROGRAM [ARG ...]
//
// Prints one line of key=value pairs on standard output:
//   runs=5 median_s=0.0123 min_s=0.0120 max_s=0.0131 maxrss_kib=4321
//
// Peak memory is ru_maxrss from wait4 of the command: the largest resident set
// of the process, or, for a shell running a pipeline, of the largest single
// process the shell waited for (not their sum). The runner is made a child
// subreaper, so a descendant that outlives its parent is still reaped and
// counted. maxrss_kib is the largest over the measured runs.
//
// A warm-up run (not counted) puts the input in the page cache first, so every
// command reads the same warm file. A run that fails (exit status not 0, or
// killed by a signal) stops the measurement: exit status 1, nothing printed on
// standard output.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system_error.h"
#include "support/program_run.h"

namespace {

struct Options {
    int runs = 5;
    int warmup = 1;
    std::string stdinPath = "/dev/null";
    std::string stdoutPath = "/dev/null";
    std::vector<std::string> command;
};

struct RunResult {
    double seconds = 0;
    long maxrssKib = 0;
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr,
                 "orvel_measure: %s\n"
                 "usage: orvel_measure [--runs N] [--warmup N] [--stdin FILE] [--stdout FILE] "
                 "-- PROGRAM [ARG ...]\n",
                 why);
    std::exit(2);
}

int PositiveNumber(const char* text, int low) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < low || n > 1000) {
        Usage("bad number");
    }
    return static_cast<int>(n);
}

Options Parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) {
            Usage("missing value or command");
        }
        if (arg == "--runs") {
            options.runs = PositiveNumber(argv[++i], 1);
        } else if (arg == "--warmup") {
            options.warmup = PositiveNumber(argv[++i], 0);
        } else if (arg == "--stdin") {
            options.stdinPath = argv[++i];
        } else if (arg == "--stdout") {
            options.stdoutPath = argv[++i];
        } else {
            Usage(("unknown option " + arg).c_str());
        }
    }
    for (; i < argc; ++i) {
        options.command.emplace_back(argv[i]);
    }
    if (options.command.empty()) {
        Usage("no command");
    }
    return options;
}

// One run: spawn, wait for the command and every descendant left behind.
// Returns false when the run failed.
bool RunOnce(const Options& options, RunResult& result) {
    // Made ready before the clock starts: only the run itself is timed.
    orvel::testing::ProgramStart program(options.command,
                                         {options.stdinPath, options.stdoutPath, ""});
    const char* const name = options.command[0].c_str();

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = program.Start(pid);
    if (spawned != 0) {
        std::fprintf(stderr, "orvel_measure: cannot run %s: %s\n", name,
                     orvel::SystemMessage(spawned).c_str());
        return false;
    }

    int status = 0;
    struct rusage usage {};
    pid_t got = 0;
    do {
        got = ::wait4(pid, &status, 0, &usage);
    } while (got < 0 && errno == EINTR);
    if (got != pid) {
        std::perror("orvel_measure: wait4");
        return false;
    }
    long maxrss = usage.ru_maxrss;
    // Orphans of the command (a pipeline stage its shell did not wait for) come
    // to us as subreaper; the run is over only when they are gone too.
    while (true) {
        int orphanStatus = 0;
        struct rusage orphanUsage {};
        const pid_t orphan = ::wait4(-1, &orphanStatus, 0, &orphanUsage);
        if (orphan < 0 && errno == EINTR) {
            continue;
        }
        if (orphan < 0) {
            break;  // ECHILD: nothing left
        }
        maxrss = std::max(maxrss, orphanUsage.ru_maxrss);
    }
    const auto stop = std::chrono::steady_clock::now();

    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "orvel_measure: %s killed by signal %d\n", name, WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "orvel_measure: %s exited with status %d\n", name,
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return false;
    }
    result.seconds = std::chrono::duration<double>(stop - start).count();
    result.maxrssKib = maxrss;
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("orvel_measure: prctl(PR_SET_CHILD_SUBREAPER)");
        return 1;
    }
    RunResult result;
    for (int i = 0; i < options.warmup; ++i) {
        if (!RunOnce(options, result)) {
            return 1;
        }
    }
    std::vector<double> seconds;
    long maxrss = 0;
    for (int i = 0; i < options.runs; ++i) {
        if (!RunOnce(options, result)) {
            return 1;
        }
        seconds.push_back(result.seconds);
        maxrss = std::max(maxrss, result.maxrssKib);
    }
    std::printf("runs=%d median_s=%.6f min_s=%.6f max_s=%.6f maxrss_kib=%ld\n", options.runs,
                Median(seconds), *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), maxrss);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
