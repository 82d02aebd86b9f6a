// terminal.h on Windows: a console is a terminal; a pipe or a file is not.
#include <windows.h>

#include "terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void WriteStandardError(std::string_view bytes) {
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                         nullptr) ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace orvel::cli
