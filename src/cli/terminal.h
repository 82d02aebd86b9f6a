// Standard error as a terminal, for the progress line: whether it is one, and
// writing to it past any stream buffer. POSIX asks isatty (terminal_posix.cpp);
// Windows asks for the console's mode (win/terminal_win.cpp).
#pragma once

#include <string_view>

namespace orvel::cli {

bool StandardErrorIsTerminal();

// Writes the bytes to standard error as they are; a failure is ignored (the
// line is only a courtesy).
void WriteStandardError(std::string_view bytes);

}  // namespace orvel::cli
