// What a page asks of the page area before it is laid out: how deep its
// elements nest, how deep its tables nest, how many list items it has and how
// much work its layout takes. Qt's rich text lays out what is inside a table
// again for every level of tables around it (a page of 20 nested tables takes
// 10 s, 30 never end), the items of a list take time quadratic in their
// number (20,000 take 13 s), and deep nesting overflows its stack; so a page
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
    std::size_t tags = 0;  // start and end tags, comments left out
    std::size_t listItems = 0;
    // Each tag, and each 5 bytes of text, weighted by 2.5 for every table
    // around it: in proportion to the time its layout takes.
    double work = 0;
    std::size_t depth = 0;       // the deepest nesting of open elements
    std::size_t tableDepth = 0;  // the deepest nesting of tables
};

// The limits, from measurement on Qt 6.4: at each a page lays out in about a
// second or less (90,000 paragraphs or 1 MB of text: 0.6 to 0.8 s; 4,000
// list items: 0.5 s; 8 nested tables: 4 ms; 1,000 nested lists: 50 ms). The
// bytes are a bound on the reading before any is measured.
inline constexpr std::size_t kMaxPageBytes = 4u << 20;
inline constexpr double kMaxPageWork = 200'000;
inline constexpr std::size_t kMaxPageListItems = 4'000;
inline constexpr std::size_t kMaxPageDepth = 200;
inline constexpr std::size_t kMaxPageTableDepth = 8;

// The page's shape; it is read only until it is beyond a limit (the figures
// are then at least the limits), so reading takes time linear in its size.
PageShape MeasurePage(std::string_view html);

// Whether a page of this shape may be laid out.
bool FitsPageArea(const PageShape& shape);

}  // namespace orvel::lhelp
