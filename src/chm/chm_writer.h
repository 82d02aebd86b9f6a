// Writes a compiled HTML help (CHM) file from a set of files: every file
// stored uncompressed in content section 0, a listing in PMGL chunks (with a
// PMGI index chunk when there are several), and the internal files readers
// look for (#SYSTEM with the title, the default page and the contents file;
// ::DataSpace/NameList). The output depends only on the input: no clock, no
// machine, so the same pages always give the same bytes.
//
// The build runs it through orvel_chm_writer (tools/chm_writer).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvel::chm {

struct SourceFile {
    std::string name;  // its path inside the help file, "/main/page.html"
    std::string bytes;
};

struct HelpFileSettings {
    std::string title;
    std::string defaultTopic;  // a file's path without the leading slash
    std::string contentsFile;  // likewise; empty for none
};

class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of the help file. Throws WriteError for a name that is empty,
// does not begin with "/", names an internal file, is longer than 512 bytes,
// or comes twice (names are compared case-blind, as readers look them up).
std::string WriteChm(const std::vector<SourceFile>& files, const HelpFileSettings& settings);

}  // namespace orvel::chm
