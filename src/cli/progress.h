// The tool's progress line: bytes read (of the total, where the inputs'
// size is known), the rate and the time left, redrawn in place on standard
// error while the inputs are read, and cleared when the work ends.
//
// Run (cli_run.h) makes one only when standard error is a terminal and the
// user did not switch it off; the line never reaches standard output, so it
// never changes the list. Reads are counted from any thread; a thread of the
// line's own draws it, so a read that blocks does not stop the clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace orvel::cli {

class ProgressLine {
  public:
    using Writer = std::function<void(std::string_view)>;

    // total: the bytes to read, 0 when not known. The line appears once delay
    // has passed, so that short work never shows it, and is redrawn every
    // fifth of a second.
    ProgressLine(std::uintmax_t total, std::chrono::milliseconds delay, Writer write);
    // Stops drawing and clears the line, if it was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Read(std::size_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }

    // The line's text after seconds of work that read done bytes of total
    // (0: not known).
    static std::string Text(std::uintmax_t done, std::uintmax_t total, double seconds);

  private:
    void Draw(double seconds);

    const std::uintmax_t total_;
    const Writer write_;
    std::atomic<std::uintmax_t> done_{0};
    std::size_t shownWidth_ = 0;  // of the line on the terminal; 0: nothing shown
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orvel::cli
