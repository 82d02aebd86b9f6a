#include "viewer_program.h"

#include <cstdlib>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace orvel::help {

namespace fs = std::filesystem;

namespace {

bool IsProgramFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return false;
    }
#ifndef _WIN32
    return ::access(path.c_str(), X_OK) == 0;
#else
    return true;
#endif
}

std::vector<std::string> SplitFolders(std::string_view list, char separator) {
    std::vector<std::string> folders;
    while (true) {
        auto end = list.find(separator);
        folders.emplace_back(list.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        list.remove_prefix(end + 1);
    }
    return folders;
}

}  // namespace

ViewerLookup FindViewerProgram(std::string_view lhelpPath, const ViewerSearch& search) {
    fs::path name{std::string(lhelpPath)};
    if (search.windows && !name.has_extension()) {
        name += ".exe";
    }
    if (name.has_parent_path()) {
        return {name.string(), IsProgramFile(name)};
    }
    std::vector<fs::path> folders;
    if (!search.programFolder.empty() && search.programFolder.is_absolute()) {
        folders.push_back(search.programFolder);
    }
    for (const std::string& folder :
         SplitFolders(search.pathVariable, search.windows ? ';' : ':')) {
        fs::path candidate{folder};
        // An empty entry means the current folder and a relative one depends
        // on it: neither is searched.
        if (candidate.is_absolute()) {
            folders.push_back(candidate);
        }
    }
    for (const fs::path& folder : folders) {
        fs::path candidate = folder / name;
        if (IsProgramFile(candidate)) {
            return {candidate.string(), true};
        }
    }
    return {name.string(), false};
}

ViewerSearch CurrentViewerSearch() {
    ViewerSearch search;
#ifdef _WIN32
    search.windows = true;
#endif
    if (const char* path = std::getenv("PATH")) {
        search.pathVariable = path;
    }
    search.programFolder = RunningProgramFolder();
    return search;
}

}  // namespace orvel::help
