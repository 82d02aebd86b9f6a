// Whether standard error is a terminal, for the progress line. POSIX asks
// isatty (terminal_posix.cpp); Windows asks for the console's mode
// (win/terminal_win.cpp).
#pragma once

namespace orvel::cli {

bool StandardErrorIsTerminal();

}  // namespace orvel::cli
