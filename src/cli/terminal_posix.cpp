#include <unistd.h>

#include "terminal.h"

namespace orvel::cli {

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace orvel::cli
