// orvelwords-cli: the word list of texts, for scripts and large inputs.
#include <iostream>

#include "cli/cli_run.h"
#include "cli/terminal.h"
#include "wordlist/reading/text_file.h"

namespace {

// The progress line goes straight to standard error, past its stream's
// buffer; a failed write only loses the line.
orvel::cli::ProgressTerminal StandardErrorTerminal() {
    return {orvel::cli::StandardErrorIsTerminal(),
            [](std::string_view bytes) { orvel::WriteAll(2, bytes); },
            orvel::cli::StandardErrorColumns};
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
// windows.h comes first.
#include <shellapi.h>

#include "platform/win/windows_text.h"

namespace {

// The arguments as UTF-8, whatever the system's code page.
std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv + 1, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(orvel::win::Utf8FromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // The same bytes as everywhere: no CR added before LF, no end at Ctrl-Z.
    for (int fd : {0, 1, 2}) {
        ::_setmode(fd, _O_BINARY);
    }
    std::ios::sync_with_stdio(false);
    return orvel::cli::Run(Arguments(argc, argv), 0, 1, std::cout, std::cerr,
                           StandardErrorTerminal());
}

#else
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return orvel::cli::Run(arguments, STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr,
                           StandardErrorTerminal());
}
#endif
