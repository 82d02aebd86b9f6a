// The contents file of a help file (a .hhc sitemap): the entries of the
// viewer's contents pane, each with its name, its page and its depth in the
// tree. Only what a sitemap says with <ul>, <object type="text/sitemap"> and
// its "Name" and "Local" parameters is read; anything else is passed over.
// The tree is as deep as the contents pane can show: entries nested deeper
// hang under the deepest level.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel::lhelp {

inline constexpr int kMaxContentsDepth = 16;

struct ContentsEntry {
    std::string name;
    std::string page;  // as written: relative to the help file's root
    int depth = 0;     // 0 for the top level, at most kMaxContentsDepth - 1
};

std::vector<ContentsEntry> ParseContentsFile(std::string_view html);

}  // namespace orvel::lhelp
