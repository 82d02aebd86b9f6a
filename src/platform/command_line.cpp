/*
 * Puts a program and its arguments into one string; backslashes are held back until the next
 * character, or the end, shows whether they must be doubled.
 */
#include "platform/command_line.h"

namespace orvel {

void AppendQuotedArgument(std::string& line, std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) {
        line += arg;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five: four for the pair, one to escape the quote.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

std::string CommandLine(std::string_view program, const std::vector<std::string>& args) {
    std::string line;
    AppendQuotedArgument(line, program);
    for (const std::string& arg : args) {
        line += ' ';
        AppendQuotedArgument(line, arg);
    }
    return line;
}

}  // namespace orvel
