// The progress line's text, and the line as a terminal sees it: drawn in
// place while reading, cleared at the end.
#include "cli/progress.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace orvel::cli {
namespace {

using namespace std::chrono_literals;

struct TextCase {
    std::uintmax_t done, total;
    double seconds;
    const char* text;
};

class ProgressText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, SaysBytesRateAndTimeLeft) {
    const TextCase& c = GetParam();
    EXPECT_EQ(ProgressLine::Text(c.done, c.total, c.seconds), c.text);
}

constexpr std::uintmax_t kMiB = 1024 * 1024;
INSTANTIATE_TEST_SUITE_P(
    Texts, ProgressText,
    ::testing::Values(
        TextCase{0, 4096 * kMiB, 0, "orvelwords-cli: 0 B of 4.0 GiB (0%), 0 B/s"},
        TextCase{1024 * kMiB, 4096 * kMiB, 2,
                 "orvelwords-cli: 1.0 GiB of 4.0 GiB (25%), 512.0 MiB/s, 6 s left"},
        TextCase{100 * kMiB, 1000 * kMiB, 10,
                 "orvelwords-cli: 100.0 MiB of 1000.0 MiB (10%), 10.0 MiB/s, 1 min 30 s left"},
        TextCase{kMiB, 4096 * kMiB, 1,
                 "orvelwords-cli: 1.0 MiB of 4.0 GiB (0%), 1.0 MiB/s, "
                 "1 h 08 min left"},
        TextCase{300, 300, 1, "orvelwords-cli: 300 B of 300 B (100%), 300 B/s, 0 s left"},
        // A file that grew while it was read.
        TextCase{600, 300, 1, "orvelwords-cli: 600 B of 300 B (100%), 600 B/s, 0 s left"},
        // A pipe: the total is not known, nor the time left.
        TextCase{3 * kMiB / 2, 0, 3, "orvelwords-cli: 1.5 MiB read, 512.0 KiB/s"}));

struct FitCase {
    std::uintmax_t done, total;
    std::size_t columns;
    const char* text;
};

class ProgressFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ProgressFit, LeavesOutWhatDoesNotFit) {
    const FitCase& c = GetParam();
    EXPECT_EQ(ProgressLine::Text(c.done, c.total, 2, c.columns), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ProgressFit,
    ::testing::Values(
        FitCase{1024 * kMiB, 4096 * kMiB, 64,
                "orvelwords-cli: 1.0 GiB of 4.0 GiB (25%), 512.0 MiB/s, 6 s left"},
        FitCase{1024 * kMiB, 4096 * kMiB, 63, "1.0 GiB of 4.0 GiB (25%), 512.0 MiB/s, 6 s left"},
        FitCase{1024 * kMiB, 4096 * kMiB, 40, "1.0 GiB of 4.0 GiB (25%), 6 s left"},
        FitCase{1024 * kMiB, 4096 * kMiB, 20, "25%, 6 s left"},
        FitCase{1024 * kMiB, 4096 * kMiB, 10, "25%"}, FitCase{1024 * kMiB, 4096 * kMiB, 3, "25"},
        FitCase{1024 * kMiB, 4096 * kMiB, 1, ""},
        FitCase{3 * kMiB, 0, 39, "3.0 MiB read, 1.5 MiB/s"},
        FitCase{3 * kMiB, 0, 20, "3.0 MiB read"}, FitCase{3 * kMiB, 0, 10, "3.0 MiB"}),
    [](const auto& info) {
        return (info.param.total > 0 ? "Total" : "Pipe") + std::to_string(info.param.columns);
    });

// At every width, from one that holds nothing to one that holds it all, the
// text stays a column short of the edge, and never loses what a wider one
// holds last.
TEST(ProgressFit, EveryWidth) {
    for (const auto& [done, total] : {std::pair<std::uintmax_t, std::uintmax_t>{0, 0},
                                      {5 * kMiB, 0},
                                      {0, 4096 * kMiB},
                                      {100 * kMiB, 1000 * kMiB},
                                      {300, 300}}) {
        const std::string whole = ProgressLine::Text(done, total, 1);
        for (std::size_t columns = 1; columns <= whole.size() + 2; ++columns) {
            const std::string text = ProgressLine::Text(done, total, 1, columns);
            EXPECT_LT(text.size(), columns) << text;
            if (columns > whole.size()) {
                EXPECT_EQ(text, whole);
            }
        }
    }
}

TEST(ProgressLine, ShortWorkShowsNothing) {
    std::string terminal;
    {
        ProgressLine line(1000, 1000ms, [&](std::string_view s) { terminal += s; });
        line.Read(1000);
    }
    EXPECT_EQ(terminal, "");
}

TEST(ProgressLine, RedrawsInPlaceAndClearsTheLineAtTheEnd) {
    std::string terminal;
    {
        ProgressLine line(0, 0ms, [&](std::string_view s) { terminal += s; });
        std::this_thread::sleep_for(300ms);
        line.Read(2'000'000);
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_EQ(terminal.rfind("\rorvelwords-cli: 0 B read, 0 B/s", 0), 0u) << terminal;
    EXPECT_NE(terminal.find("\rorvelwords-cli: 1.9 MiB read, "), std::string::npos) << terminal;
    // The last thing written blanks the widest line drawn and returns.
    const std::size_t clear = terminal.rfind('\r', terminal.size() - 2);
    const std::string last = terminal.substr(clear);
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(last.front(), '\r');
    EXPECT_EQ(last.back(), '\r');
    EXPECT_EQ(last.find_first_not_of(' ', 1), last.size() - 1) << "blanks between the returns";
    std::size_t widest = 0;
    for (std::size_t at = 0; (at = terminal.find('\r', at)) < clear; ++at) {
        widest = std::max(widest, terminal.find('\r', at + 1) - at - 1);
    }
    EXPECT_EQ(last.size() - 2, widest);
}

}  // namespace
}  // namespace orvel::cli

namespace orvel::cli {
namespace {

// The terminal gets narrower while the line is shown: from then on every
// draw, its blanks over a longer line before, and the final clear stay
// within the new width.
TEST(ProgressLine, FollowsTheTerminalsWidth) {
    std::mutex mutex;
    std::string terminal;
    std::atomic<std::size_t> columns{80};
    std::size_t narrowFrom = 0;
    {
        ProgressLine line(
            4096 * kMiB, 0ms,
            [&](std::string_view s) {
                std::lock_guard lock(mutex);
                terminal += s;
            },
            [&] { return columns.load(); });
        line.Read(1024 * kMiB);
        std::this_thread::sleep_for(300ms);
        {
            std::lock_guard lock(mutex);
            narrowFrom = terminal.size();
            columns = 30;
        }
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_GT(narrowFrom, 0u);
    EXPECT_NE(terminal.find("\rorvelwords-cli: 1.0 GiB of 4.0 GiB (25%), "), std::string::npos)
        << terminal;
    const std::string narrow = terminal.substr(narrowFrom);
    EXPECT_NE(narrow.find("\r25%, "), std::string::npos) << narrow;
    for (std::size_t at = 0; at + 1 < narrow.size(); at = narrow.find('\r', at + 1)) {
        const std::size_t next = narrow.find('\r', at + 1);
        EXPECT_LT(next - at - 1, 30u) << narrow;
    }
}

}  // namespace
}  // namespace orvel::cli
