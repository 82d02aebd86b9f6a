#include <unistd.h>

#include <cerrno>

#include "terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void WriteStandardError(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
}

}  // namespace orvel::cli
