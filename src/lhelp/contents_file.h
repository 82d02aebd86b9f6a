// The contents file of a help file (a .hhc sitemap): the entries of the
// viewer's contents pane, each with its name, its page and its depth in the
// tree. Only what a sitemap says with <ul>, <object type="text/sitemap"> and
// its "Name" and "Local" parameters is read; anything else is passed over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel::lhelp {

struct ContentsEntry {
    std::string name;
    std::string page;  // as written: relative to the help file's root
    int depth = 0;     // 0 for the top level
};

std::vector<ContentsEntry> ParseContentsFile(std::string_view html);

}  // namespace orvel::lhelp
