// orvelwords-cli's whole job: read the inputs, collect their words, write the
// list. Kept apart from main() so that its streams can be chosen.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace orvel::cli {

// Runs the tool with the arguments after the program name. Returns the exit
// status: 0 done, 1 an input or the output failed, 2 bad usage.
int Run(const std::vector<std::string>& arguments, int inputFd, int outputFd, std::ostream& out,
        std::ostream& err);

}  // namespace orvel::cli
