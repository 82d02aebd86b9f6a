// Where the help file is looked for: first relative to the working folder,
// as the database's file name says; then, for a relative name, in the
// program's own folder (a build, an unpacked download) and in the installed
// data folder (<prefix>/share/orvelwords, reached from the program's folder
// as the build's install folders lie, so a package moved to another prefix
// still finds it). So F1 works wherever the program was started. No Qt.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orvel::help {

// The folders after the working folder for a program in programFolder.
std::vector<std::filesystem::path> HelpFileFolders(const std::filesystem::path& programFolder);

// Whether the help file named fileName (UTF-8) is there. The name itself is
// tried first (a relative one against the working folder); then, for a
// relative name only, folder / fileName for each of folders in turn, and
// elsewhere is the absolute path of the one found there.
struct HelpFileLookup {
    bool found = false;
    std::optional<std::filesystem::path> elsewhere;  // set when found outside the working folder
};
HelpFileLookup FindHelpFile(std::string_view fileName,
                            const std::vector<std::filesystem::path>& folders);

}  // namespace orvel::help
