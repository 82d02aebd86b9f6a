// orvelwords-cli: the word list of texts, for scripts and large inputs.
#include <unistd.h>

#include <iostream>

#include "cli_run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return orvel::cli::Run(arguments, STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr);
}
