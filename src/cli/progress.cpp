/*
 * Shows a one-line progress display from a thread of its own. The constructor starts that thread,
 * which waits out the delay and then redraws until the destructor sets stopping_ and wakes it.
 * Each redraw turns the bytes done, the total and the time since the start into the longest text
 * that fits the terminal's current width. The destructor joins the thread before it blanks the
 * line, so nothing can be drawn after the clearing.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/cli_options.h"

namespace orvel::cli {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kRedrawEvery{200};

std::string Size(double bytes) {
    const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string Duration(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes 60 and reads "1 min 00 s", not "60 s".
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s < 60) {
        std::snprintf(text, sizeof text, "%lld s", s);
    } else if (s < 3600) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld h %02lld min", s / 3600, s / 60 % 60);
    }
    return text;
}

}  // namespace

std::string ProgressLine::Text(std::uintmax_t done, std::uintmax_t total, double seconds,
                               std::size_t columns) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const std::string name = kMessagePrefix;
    const std::string speed = ", " + Size(rate) + "/s";
    // least: what stays longest, the percentage, or the bytes read when the
    // total is not known.
    std::string amount, least, left;
    if (total > 0) {
        // Capped because an input may grow after its size was taken; below, the same test keeps
        // total - done from wrapping around.
        least = std::to_string(done >= total ? 100 : done * 100 / total) + "%";
        amount = Size(static_cast<double>(done)) + " of " + Size(static_cast<double>(total)) +
                 " (" + least + ")";
        if (rate > 0) {
            const double remaining = done >= total ? 0 : static_cast<double>(total - done) / rate;
            left = ", " + Duration(remaining) + " left";
        }
    } else {
        least = Size(static_cast<double>(done));
        amount = least + " read";
    }
    // From the whole line to the least of it.
    const std::string fits[] = {name + amount + speed + left, amount + speed + left, amount + left,
                                least + left, least};
    if (columns == 0) {
        return fits[0];
    }
    for (const std::string& text : fits) {
        // Strictly less, so the last column stays free and the cursor does not wrap: 80 columns
        // take at most 79 characters.
        if (text.size() < columns) {
            return text;
        }
    }
    return least.substr(0, columns - 1);
}

ProgressLine::ProgressLine(std::uintmax_t total, std::chrono::milliseconds delay, Writer write,
                           Columns columns)
    : total_(total), write_(std::move(write)), columns_(std::move(columns)) {
    thread_ = std::thread([this, delay] {
        const Clock::time_point start = Clock::now();
        std::unique_lock lock(mutex_);
        // True means stopping_ was set before the delay ran out: short work ends without a line
        // ever drawn.
        if (wake_.wait_until(lock, start + delay, [this] { return stopping_; })) {
            return;
        }
        do {
            Draw(std::chrono::duration<double>(Clock::now() - start).count());
        } while (!wake_.wait_for(lock, kRedrawEvery, [this] { return stopping_; }));
    });
}

ProgressLine::~ProgressLine() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (shownWidth_ > 0) {
        // Two more than the blanks, for a carriage return at each end: a width of 40 gives 42
        // bytes, and the cursor ends at the left edge.
        std::string blank(std::min(shownWidth_, Room()) + 2, ' ');
        blank.front() = blank.back() = '\r';
        write_(blank);
    }
}

std::size_t ProgressLine::Room() const {
    const std::size_t columns = columns_ ? columns_() : 0;
    return (columns > 0 ? columns : kAssumedColumns) - 1;
}

void ProgressLine::Draw(double seconds) {
    const std::size_t room = Room();
    std::string line = "\r";
    line += Text(done_.load(std::memory_order_relaxed), total_, seconds, room + 1);
    // Over the end of a longer line before, as far as the terminal is wide now.
    const std::size_t width = std::max(line.size() - 1, std::min(shownWidth_, room));
    // Padded with spaces to cover the old text: 35 characters after a width of 40 get 5 spaces,
    // and 40 is kept as the width to clear.
    line.resize(width + 1, ' ');
    shownWidth_ = width;
    write_(line);
}

}  // namespace orvel::cli
