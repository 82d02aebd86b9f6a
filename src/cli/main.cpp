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

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A run on every core grows a few hundred megabytes of index, blocks and
// records on all its threads at once, and frees most of it only at the end.
// By default the C library grows each thread's heap a page at a time, under
// the lock of the whole address space, which stalls every thread that
// touches fresh memory meanwhile; it hands larger chunks back to the system
// and gives the next ones fresh (zeroed) pages again. Here heaps grow 64 MiB
// at a time, chunks up to 32 MiB come from them and stay for reuse, and the
// memory goes back when the program ends, as it soon does. Measured on 1 GiB
// of 1.2 million distinct words: every core 10 % faster (a quarter fewer
// page faults, mprotect calls 3,200 -> 90), one core 7 %, peak memory 2 to
// 6 % higher.
void PrepareAllocator() {
#if defined(__GLIBC__)
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    PrepareAllocator();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return orvel::cli::Run(arguments, STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr,
                           StandardErrorTerminal());
}
#endif
