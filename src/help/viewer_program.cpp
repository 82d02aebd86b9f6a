/*
 * Turns the viewer setting into a program path by looking at the file system. The search settings
 * come in as a value, which the current process's folder and PATH can fill, so the lookup itself
 * reads no environment. Candidate folders are gathered first, the program's own ahead of those in
 * PATH, and then tried in that order.
 */
#include "help/viewer_program.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "platform/win/windows_text.h"
#else
#include <unistd.h>
#endif

#include "help/utf8_path.h"

namespace orvel::help {

namespace fs = std::filesystem;

namespace {

// The error code overload makes a missing or unreachable path count as no program instead of
// throwing. Outside Windows the user must also be allowed to execute the file.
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

// Empty pieces are kept: "/a::/b" gives "/a", "" and "/b", and an empty list gives one empty
// piece. The caller drops them because they are not absolute.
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
    fs::path name = PathFromUtf8(lhelpPath);
    if (search.windows && !name.has_extension()) {
        name += ".exe";
    }
    // Any folder part, even a relative one, ends the lookup here without a search.
    if (name.has_parent_path()) {
        return {Utf8Path(fs::path(name).make_preferred()), IsProgramFile(name)};
    }
    std::vector<fs::path> folders;
    if (!search.programFolder.empty() && search.programFolder.is_absolute()) {
        folders.push_back(search.programFolder);
    }
    for (const std::string& folder :
         SplitFolders(search.pathVariable, search.windows ? ';' : ':')) {
        fs::path candidate = PathFromUtf8(folder);
        // An empty entry means the current folder and a relative one depends
        // on it: neither is searched.
        if (candidate.is_absolute()) {
            folders.push_back(candidate);
        }
    }
    for (const fs::path& folder : folders) {
        fs::path candidate = folder / name;
        if (IsProgramFile(candidate)) {
            return {Utf8Path(candidate.make_preferred()), true};
        }
    }
    return {Utf8Path(name), false};
}

ViewerSearch CurrentViewerSearch() {
    ViewerSearch search;
#ifdef _WIN32
    search.windows = true;
    if (const wchar_t* path = ::_wgetenv(L"PATH")) {
        search.pathVariable = win::Utf8FromWide(path);
    }
#else
    if (const char* path = std::getenv("PATH")) {
        search.pathVariable = path;
    }
#endif
    search.programFolder = RunningProgramFolder();
    return search;
}

fs::path RunningProgramFolder() {
    return RunningProgramFile().parent_path();
}

}  // namespace orvel::help
