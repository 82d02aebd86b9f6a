// Text at the edge of the Windows API: the engine holds UTF-8, Windows wants
// UTF-16, and a failed call is reported with the system's own message.
#pragma once

#include <string>
#include <string_view>

namespace orvel::win {

// UTF-16 of UTF-8 bytes; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
void AppendWideFromUtf8(std::string_view utf8, std::wstring& out);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// The system's message for an error code (FormatMessageW), without the line
// break Windows ends it with; "Unknown error N" when the system has none.
std::string SystemMessage(unsigned long code);

// SystemError with GetLastError() and its message.
[[noreturn]] void ThrowLastError();

}  // namespace orvel::win
