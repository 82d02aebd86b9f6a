// Finding and starting the help viewer program.
//
// The viewer is looked for in the program's own folder and then in the
// absolute folders of PATH, never in the current working directory or a
// relative folder of PATH: a program planted wherever the user happens to work
// would otherwise run with the user's rights.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::help {

struct ViewerSearch {
    std::filesystem::path programFolder;  // the folder of the running program
    std::string pathVariable;             // the value of PATH
    bool windows = false;                 // ".exe" appended, ";" between PATH folders
};

// The viewer program for the setting lhelpPath. A setting with a folder part
// is taken as it is. A bare name is looked for as above; the first existing
// file wins. When nothing is found, the name comes back unchanged (with ".exe"
// on Windows) and found is false. Paths in and out are UTF-8 (utf8_path.h),
// PATH included.
struct ViewerLookup {
    std::string path;
    bool found = false;
};
ViewerLookup FindViewerProgram(std::string_view lhelpPath, const ViewerSearch& search);

// The running program's file, and its folder, from the system (not from Qt,
// whose form of a path that is not UTF-8 names no file); empty when it cannot
// be told.
std::filesystem::path RunningProgramFile();
std::filesystem::path RunningProgramFolder();

// The search as this process sees it: its own folder and its PATH.
ViewerSearch CurrentViewerSearch();

// Starts program with args in folder, in its normal window state, without the
// program's handles, and does not wait for it. 0 when it started, else the
// platform's error number.
int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& folder);

}  // namespace orvel::help
