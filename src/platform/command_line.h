// Arguments joined into one Windows command line, quoted so that the C
// runtime and CommandLineToArgvW split it back into the same arguments. The
// text is UTF-8 here; the caller turns the whole line into UTF-16.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Appends arg as one argument. An argument without blank or quote goes as it
// is; any other, the empty one too, goes in quotes, a quote in it as \" and
// the backslashes before a quote or before the closing quote doubled.
void AppendQuotedArgument(std::string& line, std::string_view arg);

// The program and its arguments, each quoted, separated by single blanks.
std::string CommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace orvel
