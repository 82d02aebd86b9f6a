// Text at the edge of the Windows API: the program holds UTF-8, Windows wants
// UTF-16. A failed conversion throws SystemError (system_error.h).
#pragma once

#include <string>
#include <string_view>

namespace orvel::win {

// UTF-16 of UTF-8 bytes; a malformed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
void AppendWideFromUtf8(std::string_view utf8, std::wstring& out);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace orvel::win
