#include "cli_options.h"

namespace orvel::cli {

const char* const UsageText =
    "Usage: orvelwords-cli [-o FILE] [--summary] [--counts] [--jobs N] [FILE ...]\n"
    "Lists the distinct words of the texts: the words with a capital initial, then\n"
    "those with a small initial, each group in the locale's order with case ignored,\n"
    "each word in the form first met, one per line ended by CR LF.\n"
    "Reads standard input when no FILE is given, or for \"-\".\n"
    "\n"
    "  -o, --output FILE  write the list to FILE (replaced only once complete)\n"
    "      --summary      print \"words: N\" and \"unique: M\" to standard error\n"
    "      --counts       follow each word by a tab and how often it was met\n"
    "  -j, --jobs N       collect on N cores (default: every core); the list is the\n"
    "                     same whatever N is\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n"
    "\n"
    "The order follows LC_ALL, LC_COLLATE or LANG, as the C library picks it.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 on bad usage.\n";

namespace {

std::optional<unsigned> ParseJobs(const std::string& value) {
    if (value.empty() || value.size() > 4 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned jobs = static_cast<unsigned>(std::stoul(value));
    if (jobs < 1 || jobs > 1024) {
        return std::nullopt;
    }
    return jobs;
}

}  // namespace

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
        } else if (a == "--counts") {
            options.counts = true;
        } else if (a == "-j" || a == "--jobs" || a.starts_with("--jobs=")) {
            std::string value;
            if (a.starts_with("--jobs=")) {
                value = a.substr(7);
            } else if (i + 1 == arguments.size()) {
                return {std::nullopt, "option " + a + " needs a number"};
            } else {
                value = arguments[++i];
            }
            const auto jobs = ParseJobs(value);
            if (!jobs) {
                return {std::nullopt,
                        "the number of jobs must be a whole number from 1 to 1024, not \"" + value +
                            "\""};
            }
            options.jobs = *jobs;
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
