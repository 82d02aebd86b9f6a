// Whether standard error is a terminal, and how wide it is, for the progress
// line. POSIX asks isatty and the terminal's window size
// (terminal_posix.cpp); Windows asks for the console's mode and its window
// (win/terminal_win.cpp).
#pragma once

#include <cstddef>

namespace orvel::cli {

bool StandardErrorIsTerminal();

// The width of standard error's terminal in columns, as it is now; 0 when it
// is not known.
std::size_t StandardErrorColumns();

}  // namespace orvel::cli
