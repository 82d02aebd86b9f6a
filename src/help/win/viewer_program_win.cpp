// Starting the viewer on Windows: CreateProcess in its normal window state,
// without inherited handles, in the given folder, not waited for.
#ifdef _WIN32

#include <windows.h>

#include "help/viewer_program.h"
#include "platform/command_line.h"
#include "platform/system_error.h"
#include "platform/win/windows_text.h"

namespace orvel::help {

namespace fs = std::filesystem;

fs::path RunningProgramFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        // A path that does not fit is cut and the returned size equals the buffer's, so the buffer
        // doubles, from 260 to 520 and on, until the size is smaller. That size leaves out the
        // closing null.
        const DWORD size =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return {};
        }
        if (size < buffer.size()) {
            buffer.resize(size);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& folder) {
    std::wstring application;
    std::wstring commandLine;
    // Text that cannot be converted is reported as an error number, like a failed start, and does
    // not leave as an exception.
    try {
        application = win::WideFromUtf8(program);
        commandLine = win::WideFromUtf8(CommandLine(program, args));
    } catch (const SystemError& e) {
        return e.code();
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    const std::wstring directory = folder.wstring();
    // CreateProcessW may write into the command line, hence the mutable buffer. Naming the
    // application separately keeps Windows from working out the program from the command line.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                          FALSE /* no inherited handles */, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        return static_cast<int>(::GetLastError());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // Closing the two handles does not end the viewer; it only gives up this process's hold on it.
    return 0;
}

}  // namespace orvel::help

#endif  // _WIN32
