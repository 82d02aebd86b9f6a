/*
 * Starts a child process with its standard streams on files, waits for it and reduces the way it
 * ended to one number. The calls are layered: the caught run reads back the output of
 * RunBuiltProgram, which puts any emulator in front and hands over to RunProgram, whose body
 * differs by platform. On POSIX that body prepares a ProgramStart, spawns from it, waits, and lets
 * ExitStatus decode the result. A failed start is reported as -1, not as an exception.
 */
#include "support/program_run.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/command_line.h"
#include "platform/win/windows_text.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace orvel::testing {

#ifdef _WIN32

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const Streams& streams, const std::vector<std::string>* /*environment*/) {
    // TRUE makes the files opened with this structure inheritable; without it the child could not
    // use their handles, even though CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    std::vector<HANDLE> opened;
    const auto open = [&](const std::string& name, DWORD standard, DWORD access,
                          DWORD disposition) {
        if (name.empty()) {
            return ::GetStdHandle(standard);
        }
        const HANDLE handle = ::CreateFileW(win::WideFromUtf8(name).c_str(), access,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            opened.push_back(handle);
        }
        return handle;
    };
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open(streams.in, STD_INPUT_HANDLE, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open(streams.out, STD_OUTPUT_HANDLE, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open(streams.err, STD_ERROR_HANDLE, GENERIC_WRITE, CREATE_ALWAYS);
    // CreateProcessW may write into its command line, so it gets a mutable string of its own.
    std::wstring commandLine = win::WideFromUtf8(CommandLine(program, args));
    PROCESS_INFORMATION process{};
    int status = -1;
    if (::CreateProcessW(win::WideFromUtf8(program).c_str(), commandLine.data(), nullptr, nullptr,
                         TRUE, 0, nullptr, nullptr, &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        status = static_cast<int>(code);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    // The child holds inherited copies, so closing these does not disturb it. Handles from
    // GetStdHandle belong to this process and were never put in the list.
    for (HANDLE handle : opened) {
        ::CloseHandle(handle);
    }
    return status;
}

#else

ProgramStart::ProgramStart(std::vector<std::string> command, const Streams& streams,
                           const std::vector<std::string>* environment)
    : command_(std::move(command)), ownEnvironment_(environment == nullptr) {
    posix_spawn_file_actions_init(&actions_);
    const int created = O_WRONLY | O_CREAT | O_TRUNC;
    if (!streams.in.empty()) {
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, streams.in.c_str(), O_RDONLY, 0);
    }
    if (!streams.out.empty()) {
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, streams.out.c_str(), created,
                                         0644);
    }
    if (!streams.err.empty()) {
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, streams.err.c_str(), created,
                                         0644);
    }
    // argv_ points into the strings of command_, hence the loop by reference. Changing command_
    // after this would leave the pointers dangling, as would copying the object; environment_ and
    // envp_ are tied in the same way.
    for (std::string& arg : command_) {
        argv_.push_back(arg.data());
    }
    // The spawned program finds the end of its arguments by this null pointer; the environment
    // array ends likewise.
    argv_.push_back(nullptr);
    if (environment != nullptr) {
        environment_ = *environment;
        for (std::string& entry : environment_) {
            envp_.push_back(entry.data());
        }
        envp_.push_back(nullptr);
    }
}

ProgramStart::~ProgramStart() {
    posix_spawn_file_actions_destroy(&actions_);
}

int ProgramStart::Start(pid_t& pid) {
    // With no command argv_ holds only the closing null, so there would be no program name to look
    // up.
    if (command_.empty()) {
        return EINVAL;
    }
    // posix_spawnp returns its error number instead of setting errno, so the result can be passed
    // straight on.
    return posix_spawnp(&pid, argv_[0], &actions_, nullptr, argv_.data(),
                        ownEnvironment_ ? environ : envp_.data());
}

int ExitStatus(int waitStatus) {
    // A program that exits with 3 gives 3; one ended by signal 9 gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const Streams& streams, const std::vector<std::string>* environment) {
    std::vector<std::string> command{program};
    command.insert(command.end(), args.begin(), args.end());
    ProgramStart start(std::move(command), streams, environment);
    pid_t pid = 0;
    if (start.Start(pid) != 0) {
        return -1;
    }
    int wait = 0;
    // A signal handled in this process can interrupt the wait while the child still runs. Only
    // that case is tried again; another error gives -1.
    while (::waitpid(pid, &wait, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return ExitStatus(wait);
}

#endif

std::vector<std::string> BuiltProgramCommand(const std::string& program) {
    std::vector<std::string> command;
#ifdef ORVEL_TEST_EMULATOR
    // The emulator's words, separated by '|'.
    const std::string_view emulator = ORVEL_TEST_EMULATOR;
    // For "a|b" the first pass takes "a" and moves from to 2, the second finds no bar, takes "b"
    // up to the size 3 and moves from to 4, which ends the loop.
    for (std::size_t from = 0; from <= emulator.size();) {
        const std::size_t bar = std::min(emulator.find('|', from), emulator.size());
        command.emplace_back(emulator.substr(from, bar - from));
        from = bar + 1;
    }
#endif
    command.push_back(program);
    return command;
}

bool UnderEmulator() {
    // Only the number of words matters here, so the empty program name does no harm: without an
    // emulator the command is that one word.
    return BuiltProgramCommand("").size() > 1;
}

int RunBuiltProgram(const std::string& program, const std::vector<std::string>& args,
                    const Streams& streams, const std::vector<std::string>* environment) {
    std::vector<std::string> command = BuiltProgramCommand(program);
    command.insert(command.end(), args.begin(), args.end());
    // This has to be a copy, since the erase below shifts the other words down over the first one.
    const std::string first = command.front();
    command.erase(command.begin());
    return RunProgram(first, command, streams, environment);
}

Outcome RunBuiltProgramCaught(const std::string& program, const std::vector<std::string>& args,
                              const std::string& stdinFile, const std::filesystem::path& folder,
                              const std::vector<std::string>* environment) {
    const std::filesystem::path outFile = folder / ".stdout";
    const std::filesystem::path errFile = folder / ".stderr";
    const auto take = [](const std::filesystem::path& file) {
        std::string bytes;
        {
            // The inner block closes the file before it is removed, because Windows refuses to
            // delete a file that is open this way.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // A file that was never created reads as empty text, and the error code keeps its failed
        // removal from throwing.
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return bytes;
    };
    Outcome outcome;
    outcome.status = RunBuiltProgram(program, args, {stdinFile, outFile.string(), errFile.string()},
                                     environment);
    outcome.out = take(outFile);
    outcome.err = take(errFile);
    return outcome;
}

}  // namespace orvel::testing
