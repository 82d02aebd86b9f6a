// The contents file read into the entries of the contents pane: names, pages
// and depths, a broken file, entities, and entries nested deeper than the
// pane shows.
#include "lhelp/contents_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel::lhelp {
namespace {

// Feeds ParseContentsFile contents files written in the tests and compares the flat list it
// returns, in file order, with the expected names, pages and depths. Depth counts the lists around
// an entry, starting at 0 in the outermost. The inputs go from a well-formed file through cut-off
// markup and entities to nesting beyond kMaxContentsDepth. Each test stands alone and shares no
// state.
TEST(ContentsFile, ReadsNamesPagesAndDepths) {
    const char* html = R"(<HTML><BODY><UL>
<LI> <OBJECT type="text/sitemap">
  <param name="Name" value="Orvelwords">
  <param name="Local" value="general instructions.html"></OBJECT>
  <UL>
  <li><object type='text/sitemap'><param name=Name value=Open>
      <param name="Local" value="main/tform_main.btn_open.html"></object>
  <li><object type="text/sitemap"><param name="Name" value="Save &amp; more"></object>
  </UL>
<LI><OBJECT type="text/site properties"><param name="Name" value="not an entry"></OBJECT>
<LI><OBJECT type="text/sitemap"><param name="Name" value="Last"></OBJECT>
</UL></BODY></HTML>)";
    const std::vector<ContentsEntry> entries = ParseContentsFile(html);
    // Five objects but four entries: the "text/site properties" object is passed over, although it
    // has a name.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Orvelwords");
    EXPECT_EQ(entries[0].page, "general instructions.html");
    EXPECT_EQ(entries[0].depth, 0);
    EXPECT_EQ(entries[1].name, "Open");
    EXPECT_EQ(entries[1].page, "main/tform_main.btn_open.html");
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_EQ(entries[2].name, "Save & more");
    // An entry without a Local parameter is kept as a heading, with an empty page.
    EXPECT_EQ(entries[2].page, "");
    EXPECT_EQ(entries[3].name, "Last");
    EXPECT_EQ(entries[3].depth, 0);
}

TEST(ContentsFile, BrokenFileGivesWhatItCanAndNoMore) {
    EXPECT_TRUE(ParseContentsFile("").empty());
    EXPECT_TRUE(ParseContentsFile("<ul><object type=\"text/sitemap\"><param name=").empty());
    // End tags with no list open must not push the depth below zero, and an object without a name
    // yields no entry.
    EXPECT_TRUE(ParseContentsFile("</ul></ul><object type=\"text/sitemap\">").empty());
}

TEST(ContentsFile, EntitiesAreDecodedOnce) {
    // "(none)" keeps a missing entry apart from an entry whose name is empty.
    const auto nameOf = [](const std::string& value) {
        const auto entries =
            ParseContentsFile("<ul><object type=\"text/sitemap\"><param name=\"Name\" value=\"" +
                              value + "\"></object>");
        return entries.empty() ? std::string("(none)") : entries[0].name;
    };
    // One pass turns "&amp;lt;" into "&lt;"; decoding the result again would give "<".
    EXPECT_EQ(nameOf("&amp;lt;b&amp;gt;"), "&lt;b&gt;");
    EXPECT_EQ(nameOf("&amp;amp;"), "&amp;");
    EXPECT_EQ(nameOf("&lt;&gt;&quot;&#39;&amp;"), "<>\"'&");
    // An entity without its semicolon, one the parser does not know and a bare ampersand stay as
    // written.
    EXPECT_EQ(nameOf("a &amp b &nbsp; &"), "a &amp b &nbsp; &");
}

TEST(ContentsFile, EntriesDeeperThanThePaneShowsHangUnderTheDeepestLevel) {
    std::string html;
    for (int i = 0; i < 40; ++i) {
        html += "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></object>";
    }
    // Closing two of the 40 lists leaves 38 open, so "y" really sits at depth 37 and is still cut
    // to the deepest level. A parser that stopped counting at the limit would put it two levels
    // too high.
    html +=
        "</ul></ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"y\"></object>";
    const std::vector<ContentsEntry> entries = ParseContentsFile(html);
    ASSERT_EQ(entries.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(entries[i].depth, std::min(i, kMaxContentsDepth - 1));
    }
    EXPECT_EQ(entries[40].depth, kMaxContentsDepth - 1);
}

}  // namespace
}  // namespace orvel::lhelp
