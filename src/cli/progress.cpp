#include "progress.h"

#include <algorithm>
#include <cstdio>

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

std::string ProgressLine::Text(std::uintmax_t done, std::uintmax_t total, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string text = "orvelwords-cli: " + Size(static_cast<double>(done));
    if (total > 0) {
        const auto percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
        text += " of " + Size(static_cast<double>(total)) + " (" + std::to_string(percent) + "%)";
    } else {
        text += " read";
    }
    text += ", " + Size(rate) + "/s";
    if (total > 0 && rate > 0) {
        const double left = done >= total ? 0 : static_cast<double>(total - done) / rate;
        text += ", " + Duration(left) + " left";
    }
    return text;
}

ProgressLine::ProgressLine(std::uintmax_t total, std::chrono::milliseconds delay, Writer write)
    : total_(total), write_(std::move(write)) {
    thread_ = std::thread([this, delay] {
        const Clock::time_point start = Clock::now();
        std::unique_lock lock(mutex_);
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
        std::string blank(shownWidth_ + 2, ' ');
        blank.front() = blank.back() = '\r';
        write_(blank);
    }
}

void ProgressLine::Draw(double seconds) {
    std::string line = "\r";
    line += Text(done_.load(std::memory_order_relaxed), total_, seconds);
    if (line.size() - 1 < shownWidth_) {
        line.resize(shownWidth_ + 1, ' ');  // over the end of a longer line before
    }
    shownWidth_ = line.size() - 1;
    write_(line);
}

}  // namespace orvel::cli
