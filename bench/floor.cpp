// orvel_floor: the floor under collecting a file on several cores, the work
// that needs no word index: every thread reads its own range of the file
// (pread, 1 MiB at a time) and scans it for words, which it only counts.
// With --classify it only classifies every byte (blank, letter, other), 64
// at a time as the scanner does, and finds no word: the floor under the
// scan itself.
//
//   orvel_floor FILE THREADS [--classify]
//
// Prints "words=N seconds=S" (the word count is approximate: a word cut by
// the edge of a thread's range or of a read counts as two; with --classify
// N is the number of letters). scripts/bench times the whole process, as it
// does every command.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "wordlist/scan/padded_word_scanner.h"

int main(int argc, char** argv) {
    const bool classifyOnly = argc == 4 && std::string(argv[3]) == "--classify";
    if (argc != 3 && !classifyOnly) {
        std::fprintf(stderr, "usage: orvel_floor FILE THREADS [--classify]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat info {};
    const long threads = std::strtol(argv[2], nullptr, 10);
    if (fd < 0 || ::fstat(fd, &info) != 0 || threads < 1 || threads > 1024) {
        std::fprintf(stderr, "orvel_floor: cannot read %s with %s threads\n", argv[1], argv[2]);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto size = static_cast<std::uint64_t>(info.st_size);
    constexpr std::size_t kRead = 1024 * 1024;
    std::atomic<std::uint64_t> words{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (long t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const std::uint64_t from = size * t / threads, to = size * (t + 1) / threads;
            const auto buffer =
                std::make_unique_for_overwrite<char[]>(kRead + orvel::PaddedWordScanner::kPadding);
            orvel::PaddedWordScanner scanner;
            std::uint64_t mine = 0;
            const auto count = [&mine](std::string_view) { ++mine; };
            for (std::uint64_t at = from; at < to;) {
                const ssize_t got =
                    ::pread(fd, buffer.get(), std::min<std::uint64_t>(kRead, to - at),
                            static_cast<off_t>(at));
                if (got <= 0) {
                    failed = true;
                    return;
                }
                std::fill_n(buffer.get() + got, orvel::PaddedWordScanner::kPadding, '\0');
                if (classifyOnly) {
                    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.get());
                    for (ssize_t k = 0; k < got; k += 64) {
                        mine += static_cast<unsigned>(
                            std::popcount(orvel::PaddedWordScanner::Classify(bytes + k).letter));
                    }
                } else {
                    scanner.Scan(std::string_view(buffer.get(), static_cast<std::size_t>(got)),
                                 count);
                }
                at += static_cast<std::uint64_t>(got);
            }
            words += mine;
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (failed) {
        std::fprintf(stderr, "orvel_floor: reading %s failed\n", argv[1]);
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("words=%llu seconds=%.4f\n", static_cast<unsigned long long>(words.load()),
                took.count());
    return 0;
}
