/*
 * Turns an operating system error number into readable text, through FormatMessageW on Windows and
 * strerror_r elsewhere. On Windows the calling thread's last error can also be thrown as a
 * SystemError holding both number and text.
 */
#include "platform/system_error.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win/windows_text.h"
#else
#include <cstring>
#endif

namespace orvel {

#ifdef _WIN32

std::string SystemMessage(int code) {
    const DWORD error = static_cast<DWORD>(code);
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) {
        // Copied out before the system's buffer is freed below.
        text.assign(buffer, length);
    }
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "Unknown error " + std::to_string(error);
    }
    return win::Utf8FromWide(text);
}

namespace win {

void ThrowLastError() {
    // Read before anything else, since the calls that build the message may change the last error.
    const DWORD code = ::GetLastError();
    throw SystemError(static_cast<int>(code), SystemMessage(static_cast<int>(code)));
}

}  // namespace win

#else

std::string SystemMessage(int code) {
    // strerror_r: strerror may share one buffer between threads. glibc's
    // form returns the text, which need not be in the buffer.
    char buffer[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return ::strerror_r(code, buffer, sizeof buffer);
#else
    // This form returns zero on success and writes the text into buffer.
    if (::strerror_r(code, buffer, sizeof buffer) != 0) {
        return "Unknown error " + std::to_string(code);
    }
    return buffer;
#endif
}

#endif

}  // namespace orvel
