/*
 * Asks the system about the standard error descriptor on each call and stores nothing, so a resize
 * shows at once.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::size_t StandardErrorColumns() {
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

}  // namespace orvel::cli
