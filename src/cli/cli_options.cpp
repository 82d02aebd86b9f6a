#include "cli/cli_options.h"

#include <algorithm>

#include <CLI/CLI.hpp>

namespace orvel::cli {

const char* const kUsageText =
    "Usage: orvelwords-cli [-o FILE] [--summary] [--counts] [--jobs N] [FILE ...]\n"
    "Lists the distinct words of the texts: the words with a capital initial, then\n"
    "those with a small initial, each group in the locale's order with case ignored,\n"
    "each word in the form first met, one per line ended by CR LF.\n"
    "Reads standard input when no FILE is given, or for \"-\".\n"
    "\n"
    "  -o, --output FILE  write the list to FILE (replaced only once complete)\n"
    "      --summary      print \"words: N\" and \"unique: M\" to standard error\n"
    "      --counts       follow each word by a tab and how often it was met\n"
    "  -j, --jobs N       collect on up to N cores (default: every core; an input\n"
    "                     under 8 MiB on one); the list is the same whatever N is\n"
    "      --progress     show the progress line from the start\n"
    "      --no-progress  never show the progress line\n"
    "  -h, --help         print this help and exit\n"
    "      --version      print the version and exit\n"
    "\n"
    "When standard error is a terminal and the work takes more than a moment, a line\n"
    "there shows the bytes read, of how many, the rate and the time left, as much as\n"
    "fits the terminal's width; it is cleared at the end, and never written to a\n"
    "pipe or a file.\n"
#ifdef _WIN32
    "The order follows the user's locale of Windows (the regional format in Settings).\n"
#else
    "The order follows LC_ALL, LC_COLLATE or LANG, as the C library picks it.\n"
#endif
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

bool IsOptionName(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

// The options that take a value, and what is said when it is empty.
struct ValueOption {
    const char* shortName;
    const char* longName;
    const char* needs;  // what the value is, for "option -o needs a file name"
    const char* emptyMessage;
};
constexpr ValueOption kValueOptions[] = {
    {"-o", "--output", "a file name", "the output file name is empty"},
    {"-j", "--jobs", "a number",
     "the number of jobs must be a whole number from 1 to 1024, not \"\""},
};

const ValueOption* ValueOptionNamed(const std::string& a) {
    for (const ValueOption& option : kValueOptions) {
        if (a == option.shortName || a == option.longName) {
            return &option;
        }
    }
    return nullptr;
}

// CLI11 reports an option without its value in its own words; ours name the
// option as it was typed. The value is missing where the option ends the
// line or another option follows it.
std::string MissingValueMessage(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool last = i + 1 == arguments.size() || IsOptionName(arguments[i + 1]);
        if (const ValueOption* option = ValueOptionNamed(arguments[i]); option && last) {
            return "option " + arguments[i] + " needs " + option->needs;
        }
    }
    return "an option needs a value";
}

// What CLI11 would read otherwise than the tool means it: "--counts=no" a
// flag switched off (a flag takes no value here, so such a word is refused,
// as an unknown option is), and "--output=" with nothing after the "=" an
// option whose value is the next word (here an empty value, as "-o ''" is).
std::optional<std::string> MisreadOption(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (ValueOptionNamed(a) != nullptr) {
            ++i;  // the next word is the value, whatever it looks like
            continue;
        }
        const std::size_t equals = a.find('=');
        if (!a.starts_with("--") || equals == std::string::npos) {
            continue;
        }
        const ValueOption* option = ValueOptionNamed(a.substr(0, equals));
        if (option == nullptr) {
            return "unknown option " + a;
        }
        if (equals + 1 == a.size()) {
            return option->emptyMessage;
        }
    }
    return std::nullopt;
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> outputs;
    std::vector<std::string> jobs;
    bool progress = false;

    CLI::App app;
    app.set_help_flag();  // the usage text is the tool's own
    app.allow_extras();   // unknown options are reported below, in the tool's words
    // Options start with a dash on every platform; CLI11 would also take
    // "/name" for an option on Windows and drop a file such as "/tmp/a.txt".
    app.allow_windows_style_options(false);
    for (auto [names, values] : {std::pair{"-o,--output", &outputs}, {"-j,--jobs", &jobs}}) {
        app.add_option(names, *values)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    app.add_flag("--summary", options.summary);
    app.add_flag("--counts", options.counts);
    CLI::Option* progressFlag = app.add_flag("--progress,!--no-progress", progress);
    app.add_flag("-h,--help", options.help);
    app.add_flag("--version", options.version);
    app.add_option("FILE", options.inputs);

    // Everything after "--" is a file; CLI11 reads what comes before, and
    // takes it last first.
    const auto filesOnly = std::find(arguments.begin(), arguments.end(), "--");
    const std::vector<std::string> before(arguments.begin(), filesOnly);
    if (const auto misread = MisreadOption(before)) {
        return {std::nullopt, *misread};
    }
    std::vector<std::string> reversed(before.rbegin(), before.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        return {std::nullopt, MissingValueMessage(before)};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, e.what()};
    }
    // CLI11 would take "-5" for a number; every word that starts with a dash
    // and is no option is refused, so that no option is ever read as a file.
    std::vector<std::string> unread = app.remaining();
    unread.insert(unread.end(), options.inputs.begin(), options.inputs.end());
    for (const std::string& a : unread) {
        if (IsOptionName(a)) {
            return {std::nullopt, "unknown option " + a};
        }
    }
    if (filesOnly != arguments.end()) {
        options.inputs.insert(options.inputs.end(), filesOnly + 1, arguments.end());
    }
    if (outputs.size() > 1) {
        return {std::nullopt, "only one output file can be given"};
    }
    for (const std::string& value : jobs) {
        const auto count = ParseJobs(value);
        if (!count) {
            return {
                std::nullopt,
                "the number of jobs must be a whole number from 1 to 1024, not \"" + value + "\""};
        }
        options.jobs = *count;
    }
    if (!outputs.empty()) {
        if (outputs.front().empty()) {
            return {std::nullopt, "the output file name is empty"};
        }
        options.output = outputs.front();
    }
    if (progressFlag->count() > 0) {
        options.progress = progress ? ProgressChoice::On : ProgressChoice::Off;
    }
    return {std::move(options), {}};
}

}  // namespace orvel::cli
