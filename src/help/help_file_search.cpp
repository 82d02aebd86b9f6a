/*
 * Tries the name as given, then under each folder in order; the first regular file wins, and a
 * directory of that name does not count.
 */
#include "help/help_file_search.h"

#include <system_error>

#include "help/utf8_path.h"

#ifndef ORVEL_DATA_FROM_PROGRAM
#define ORVEL_DATA_FROM_PROGRAM "../share/orvelwords"
#endif

namespace orvel::help {

namespace fs = std::filesystem;

std::vector<fs::path> HelpFileFolders(const fs::path& programFolder) {
    if (programFolder.empty()) {
        return {};
    }
    return {programFolder,
            (programFolder / PathFromUtf8(ORVEL_DATA_FROM_PROGRAM)).lexically_normal()};
}

HelpFileLookup FindHelpFile(std::string_view fileName, const std::vector<fs::path>& folders) {
    // With ec the file tests do not throw: a path that cannot be examined counts as not found.
    std::error_code ec;
    const fs::path name = PathFromUtf8(fileName);
    if (fs::is_regular_file(name, ec)) {
        return {true, std::nullopt};
    }
    // has_root_path also catches Windows names such as "\book.chm", which are not absolute but
    // would discard most of the folder when joined to it.
    if (name.is_absolute() || name.has_root_path()) {
        return {};
    }
    for (const fs::path& folder : folders) {
        const fs::path candidate = (folder / name).lexically_normal();
        if (candidate.is_absolute() && fs::is_regular_file(candidate, ec)) {
            return {true, candidate};
        }
    }
    return {};
}

}  // namespace orvel::help
