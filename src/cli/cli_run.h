// orvelwords-cli's whole job: read the inputs, collect their words, write the
// list. Kept apart from main() so that its streams can be chosen.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::cli {

// Where the progress line (progress.h) may go: standard error, when it is a
// terminal. The default, no terminal, never shows it.
struct ProgressTerminal {
    bool isTerminal = false;
    std::function<void(std::string_view)> write;
    std::function<std::size_t()> columns;  // its width now; 0 or none: not known
};

// Runs the tool with the arguments after the program name. Returns the exit
// status: 0 done, 1 an input, the output or anything else failed, 2 bad
// usage. Every failure is said on err; none leaves as an exception.
int Run(const std::vector<std::string>& arguments, int inputFd, int outputFd, std::ostream& out,
        std::ostream& err, const ProgressTerminal& terminal = {});

}  // namespace orvel::cli
