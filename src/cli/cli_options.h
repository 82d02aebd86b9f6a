// The command line of orvelwords-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvel::cli {

struct Options {
    std::vector<std::string> inputs;  // "-" is standard input; none means standard input
    std::optional<std::string> output;
    bool summary = false;
    bool counts = false;
    unsigned jobs = 0;  // 0: one a core
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options;
    std::string error;  // why the arguments are not usable, when options is empty
};

ParseResult ParseArguments(const std::vector<std::string>& arguments);

extern const char* const UsageText;

}  // namespace orvel::cli
