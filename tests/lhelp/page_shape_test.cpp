// A page measured as Qt reads it: how deep its elements and its tables nest,
// and the limits beyond which a page does not fit the page area.
#include "lhelp/page_shape.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace orvel::lhelp {
namespace {

// Measures small pages with MeasurePage and compares element depth, table depth and size with
// values worked out by hand, then tests FitsPageArea on both sides of its limits. The table of
// cases covers tags that are left open, implied, quoted or misspelled, where the nesting differs
// from a plain count of tags. The limits come from the header's constants, so the second part
// follows them when they change.
struct ShapeCase {
    const char* label;
    std::string html;
    std::size_t depth;
    std::size_t tableDepth;
};
// Found by gtest through the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.label;
}

class Shape : public testing::TestWithParam<ShapeCase> {};
TEST_P(Shape, NestsAsQtReadsThePage) {
    const PageShape shape = MeasurePage(GetParam().html);
    EXPECT_EQ(shape.depth, GetParam().depth);
    EXPECT_EQ(shape.tableDepth, GetParam().tableDepth);
    // The size is that of the whole input, also in the case where only a marked fragment of it is
    // read.
    EXPECT_EQ(shape.bytes, GetParam().html.size());
}
// In "CellsOutsideRowsMakeNestedTables" the first cell gives table, row and cell, and "</tr>"
// leaves the table open. The second leaves two tables open, and the third adds table, row and cell
// to those: depth 5, three tables. The labels become test names, so they have to be unique and
// free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Pages, Shape,
    testing::Values(
        ShapeCase{"Text", "no tags at all", 0, 0},
        ShapeCase{"EndedElements", "<html><body><p>a</p><p>b</p></body></html>", 3, 0},
        ShapeCase{"UnclosedParagraphsAndItemsDoNotNest", "<p>a<p>b<p>c<ul><li>a<li>b<li>c", 3, 0},
        ShapeCase{"UnclosedCellsAndRowsDoNotNest", "<table><tr><td>a<td>b<tr><td>c<td>d", 3, 1},
        ShapeCase{"VoidAndSelfClosed", "<br><img src=a><hr><meta x><b/><i /><span/>", 0, 0},
        ShapeCase{"Comments", "<!-- <b><b><b> --><!DOCTYPE html><i>", 1, 0},
        ShapeCase{"EndTagOfNothingOpenIsPassedOver", "<b><i></u></x></i></b>", 2, 0},
        ShapeCase{"EndTagClosesWhatIsInside", "<b><i><u></b><s>", 3, 0},
        ShapeCase{"CellOutsideATableMakesOne", "<td>a", 3, 1},
        ShapeCase{"CellsOutsideRowsMakeNestedTables", "<td></tr><td></tr><td>", 5, 3},
        ShapeCase{"RowOutsideATableMakesOne", "<tr><td>", 3, 1},
        ShapeCase{"TermsGoToTheirList", "<dl><dd><b><dd><i><dt>", 3, 0},
        ShapeCase{"QuotedValuesHideTags", "<b title=\"></b><i>\" alt='<u>'><s>", 2, 0},
        ShapeCase{"UnicodeBlankBeforeAttributes", "<b\xc2\xa0title=\"></b>\"><i>", 2, 0},
        ShapeCase{"NamesWithEntitiesCountAsTables", "<t&#97;ble><tr><td>", 4, 2},
        ShapeCase{"OnlyTheMarkedFragmentIsRead", "<b title=\"<!--StartFragment--><table><table>\">",
                  2, 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Shape, PagesBeyondALimitDoNotFit) {
    const auto repeated = [](std::string_view piece, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) {
            out += piece;
        }
        return out;
    };
    // The tags are never closed, so the number of repeats is the depth.
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<b>", kMaxPageDepth))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<b>", kMaxPageDepth + 1))));
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<table>", kMaxPageTableDepth))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<table>", kMaxPageTableDepth + 1))));
    const auto work = static_cast<std::size_t>(kMaxPageWork);
    // A line break costs one unit of work, so exactly kMaxPageWork of them still fit.
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<br>", work))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<br>", work + 1))));
    // Inside a table, everything weighs more.
    EXPECT_FALSE(FitsPageArea(MeasurePage("<table>" + repeated("<br>", work / 2))));
    // Five characters of text cost as much as one line break, so five more than the full amount is
    // one unit over.
    EXPECT_TRUE(FitsPageArea(MeasurePage(std::string(work * 5, 'x'))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(std::string(work * 5 + 5, 'x'))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(std::string(kMaxPageBytes + 1, '<'))));
    // List items have a limit of their own. They do not nest when left open, so depth plays no
    // part here.
    EXPECT_TRUE(FitsPageArea(MeasurePage("<ul>" + repeated("<li>x", kMaxPageListItems))));
    EXPECT_FALSE(FitsPageArea(MeasurePage("<ul>" + repeated("<li>x", kMaxPageListItems + 1))));
}

}  // namespace
}  // namespace orvel::lhelp
