// The progress line's text, and the line as a terminal sees it: drawn in
// place while reading, cleared at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "progress.h"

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
