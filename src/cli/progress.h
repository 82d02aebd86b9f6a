// The tool's progress line: bytes read (of the total, where the inputs'
// size is known), the rate and the time left, redrawn in place on standard
// error while the inputs are read, and cleared when the work ends.
//
// Run (cli_run.h) makes one only when standard error is a terminal and the
// user did not switch it off; the line never reaches standard output, so it
// never changes the list. Reads are counted from any thread; a thread of the
// line's own draws it, so a read that blocks does not stop the clock.
//
// The line always fits the terminal's width, asked for again at each redraw
// so that it follows a resize: it stops a column short of the right edge
// (where a terminal would wrap it onto a second row that a carriage return
// never reaches again), leaving out what does not fit.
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
    // The terminal's width in columns; 0 when it is not known.
    using Columns = std::function<std::size_t()>;

    // A terminal whose width is not known is taken to be this wide.
    static constexpr std::size_t kAssumedColumns = 80;

    // total: the bytes to read, 0 when not known. The line appears once delay
    // has passed, so that short work never shows it, and is redrawn every
    // fifth of a second. columns, when given, is asked before every redraw
    // and before the line is cleared.
    ProgressLine(std::uintmax_t total, std::chrono::milliseconds delay, Writer write,
                 Columns columns = {});
    // Stops drawing and clears the line, if it was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Read(std::size_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }

    // The line's text after seconds of work that read done bytes of total
    // (0: not known), in fewer than columns characters (0: no limit). What
    // does not fit is left out in this order: the program's name, the rate,
    // the sizes (the percentage and the time left stay); then the text is cut.
    static std::string Text(std::uintmax_t done, std::uintmax_t total, double seconds,
                            std::size_t columns = 0);

  private:
    void Draw(double seconds);
    // The columns a line may take on the terminal now.
    std::size_t Room() const;

    const std::uintmax_t total_;
    const Writer write_;
    const Columns columns_;
    std::atomic<std::uintmax_t> done_{0};
    std::size_t shownWidth_ = 0;  // of the line on the terminal; 0: nothing shown
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace orvel::cli
