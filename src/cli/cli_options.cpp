#include "cli_options.h"

namespace orvel::cli {

const char* const UsageText =
    "Usage: orvelwords-cli [-o FILE] [--summary] [FILE ...]\n"
    "Lists the distinct words of the texts: the words with a capital initial, then\n"
    "those with a small initial, each group in the locale's order with case ignored,\n"
    "each word in the form first met, one per line ended by CR LF.\n"
    "Reads standard input when no FILE is given, or for \"-\".\n"
    "\n"
    "  -o, --output FILE  write the list to FILE (replaced only once complete)\n"
    "      --summary      print \"words: N\" and \"unique: M\" to standard error\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n"
    "\n"
    "The order follows LC_ALL, LC_COLLATE or LANG, as the C library picks it.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 on bad usage.\n";

ParseResult ParseArguments(const std::vector<std::string>& arguments) {
    Options options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
            options.inputs.push_back(a);
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "-o" || a == "--output") {
            if (i + 1 == arguments.size()) {
                return {std::nullopt, "option " + a + " needs a file name"};
            }
            if (options.output) {
                return {std::nullopt, "only one output file can be given"};
            }
            options.output = arguments[++i];
        } else if (a.starts_with("--output=")) {
            if (options.output) {
                return {std::nullopt, "only one output file can be given"};
            }
            options.output = a.substr(9);
        } else if (a.starts_with("-o") && a.size() > 2) {
            if (options.output) {
                return {std::nullopt, "only one output file can be given"};
            }
            options.output = a.substr(2);
        } else if (a == "--summary") {
            options.summary = true;
        } else if (a == "-h" || a == "--help") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else {
            return {std::nullopt, "unknown option " + a};
        }
    }
    if (options.output && options.output->empty()) {
        return {std::nullopt, "the output file name is empty"};
    }
    return {std::move(options), {}};
}

}  // namespace orvel::cli
