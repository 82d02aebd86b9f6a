// Help pages as the database names them and the connector takes them apart.
//
// The database turns a keyword into a page path and the page path into a page
// reference "chmfile://FILE?path=PAGE"; the connector takes that reference
// apart again. Everything is UTF-8 bytes; nothing is escaped, so a page path
// with a space is sent with its space.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel::help {

// The page path of keyword when it begins with prefix, byte for byte, case
// counting: the keyword without those bytes ("orvel/a.html" gives "/a.html").
// An empty prefix matches nothing.
std::optional<std::string> PagePathForKeyword(std::string_view prefix, std::string_view keyword);

// "chmfile://" + fileName with every backslash turned into a slash +
// "?path=" + pagePath.
std::string ChmPageReference(std::string_view fileName, std::string_view pagePath);

// A page reference taken apart: the kind before the first colon; after the
// colon up to two slashes are skipped; the file path runs to the first "?" or
// "#" after the colon; the parameter part is the rest from that character on.
struct PageReference {
    std::string kind;
    std::string filePath;
    std::string parameters;
};
PageReference SplitPageReference(std::string_view reference);

// The page path in a parameter part: one leading "?" dropped, then what
// follows "path=", or empty when the rest does not begin with it.
std::string PagePathParameter(std::string_view parameters);

}  // namespace orvel::help
