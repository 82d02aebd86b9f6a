// The command line of orvelwords-cli, read with CLI11. The messages and the
// usage text are the tool's own; CLI11's are never shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvel::cli {

// What begins every message of the tool on standard error, and its progress
// line.
inline constexpr const char* kMessagePrefix = "orvelwords-cli: ";

// Whether the progress line may be shown on a terminal (progress.h).
enum class ProgressChoice {
    Auto,  // on a terminal, once the work has taken a moment
    On,    // on a terminal, from the start
    Off,
};

struct Options {
    std::vector<std::string> inputs;  // "-" is standard input; none means standard input
    std::optional<std::string> output;
    bool summary = false;
    bool counts = false;
    unsigned jobs = 0;  // 0: one a core
    ProgressChoice progress = ProgressChoice::Auto;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // why the arguments are not usable, when options is empty
};

ParseResult ParseArguments(const std::vector<std::string>& arguments);

extern const char* const kUsageText;

}  // namespace orvel::cli
