// terminal.h on Windows: a console is a terminal; a pipe or a file is not.
// Its width is its window's.
#include <windows.h>

#include "cli/terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::size_t StandardErrorColumns() {
    // The console's visible window: a wider screen buffer scrolls sideways.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return 0;
    }
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

}  // namespace orvel::cli
