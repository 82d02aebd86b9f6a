// What a page asks of the page area before it is laid out: how deep its
// elements nest, how deep its tables nest, how many elements and bytes it
// has. Qt's rich text takes time quadratic in the nesting of most elements
// and doubling with every level of nested tables (a page of 20 nested tables
// takes 10 s, 30 never ends), and deep nesting overflows its stack; so a page
// beyond the limits below is not laid out at all.
//
// The tags are read as Qt's HTML reader reads them (quoted attribute values,
// comments, void and self-closed elements, the elements it closes or inserts
// on its own, the <!--StartFragment--> cut), so that the depth found is never
// less than the depth Qt builds. No Qt here.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvel::lhelp {

struct PageShape {
    std::size_t bytes = 0;
    std::size_t tags = 0;        // start and end tags, comments left out
    std::size_t depth = 0;       // the deepest nesting of open elements
    std::size_t tableDepth = 0;  // the deepest nesting of tables
};

// The limits, from measurement on Qt 6.4: at these a page lays out in well
// under a second, also in a sanitizer build.
inline constexpr std::size_t kMaxPageBytes = 4u << 20;
inline constexpr std::size_t kMaxPageTags = 100'000;
inline constexpr std::size_t kMaxPageDepth = 200;
inline constexpr std::size_t kMaxPageTableDepth = 8;

// The page's shape; it is read only until it is beyond a limit (the figures
// are then at least the limits), so reading takes time linear in its size.
PageShape MeasurePage(std::string_view html);

// Whether a page of this shape may be laid out.
bool FitsPageArea(const PageShape& shape);

}  // namespace orvel::lhelp
