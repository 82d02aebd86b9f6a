// Paths as the help system holds them: UTF-8 bytes in a std::string, on every
// platform. std::filesystem::path's own narrow form is the ANSI code page on
// Windows, which cannot hold most letters outside ASCII (C:\Users\José, D:\中文),
// so a path never goes through it there: these two cross between the forms
// by UTF-8. Elsewhere the bytes pass as they are, UTF-8 or not.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvel::help {

inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace orvel::help
