// Starting the viewer on Windows: CreateProcess in its normal window state,
// without inherited handles, in the given folder, not waited for.
#ifdef _WIN32

#include <windows.h>

#include "viewer_program.h"
#include "wide_text.h"

namespace orvel::help {

namespace fs = std::filesystem;

namespace {

// One argument quoted the way the C runtime splits a command line.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

}  // namespace

fs::path RunningProgramFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD size =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (size == 0) {
            return {};
        }
        if (size < buffer.size()) {
            buffer.resize(size);
            return fs::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& folder) {
    const std::wstring application = Wide(program);
    std::wstring commandLine;
    AppendQuoted(commandLine, application);
    for (const std::string& arg : args) {
        commandLine += L' ';
        AppendQuoted(commandLine, Wide(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    const std::wstring directory = folder.wstring();
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                          FALSE /* no inherited handles */, 0, nullptr,
                          directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        return static_cast<int>(::GetLastError());
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 0;
}

}  // namespace orvel::help

#endif  // _WIN32
