/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion calls. One direction writes into
 * an oversized string and trims it; the other asks for the size first and converts in a second
 * call. Empty text returns early, because these calls fail on a length of zero.
 */
#include "platform/win/windows_text.h"

#include <windows.h>

#include "platform/system_error.h"

namespace orvel::win {

void AppendWideFromUtf8(std::string_view utf8, std::wstring& out) {
    if (utf8.empty()) {
        return;
    }
    const std::size_t at = out.size();
    // A UTF-8 byte never gives more than one UTF-16 unit.
    out.resize(at + utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                             out.data() + at, static_cast<int>(utf8.size()));
    if (length <= 0) {
        // Gives the caller back the text out held before.
        out.resize(at);
        ThrowLastError();
    }
    // The three bytes of a euro sign, for example, reserve three units and keep one.
    out.resize(at + static_cast<std::size_t>(length));
}

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring out;
    AppendWideFromUtf8(utf8, out);
    return out;
}

std::string Utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        ThrowLastError();
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

}  // namespace orvel::win
