// terminal.h on Windows: a console is a terminal; a pipe or a file is not.
#include <windows.h>

#include "terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace orvel::cli
