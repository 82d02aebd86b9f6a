// The hostile files that the tool and the window are both put through, made at
// test time in a temporary folder (some are large; none is kept), each with
// the list and the word count it must give.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvel::hostile {

struct HostileFile {
    std::string name;  // the test row's name
    std::filesystem::path path;
    std::string expectedList;  // the list text
    std::int64_t expectedWords;
};

// Sizes in bytes of the two large files; the window gets smaller ones.
struct Sizes {
    std::size_t oneLine = 100u << 20;
    std::size_t scripts = 50u << 20;
};

// Writes every hostile file into folder (which must exist) and gives them.
std::vector<HostileFile> MakeHostileFiles(const std::filesystem::path& folder, Sizes sizes);

// A folder name and a file name with spaces, quotes and non-ASCII letters.
inline constexpr const char* kAwkwardFolderName = "Dad UR 'single' \"double\" ünïcödé";
inline constexpr const char* kAwkwardFileName = "bible \"orvel\" — Ελληνικά 'x'.txt";

}  // namespace orvel::hostile
