// The viewer's answers without a window: every reply code from the record it
// gets, and the contents file read into the entries of the contents pane.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help/help_protocol.h"
#include "lhelp/contents_file.h"
#include "lhelp/page_shape.h"
#include "lhelp/request_answer.h"

namespace orvel::lhelp {
namespace {

using help::RequestRecord;

class FakeDisplay : public PageDisplay {
  public:
    bool OpenHelpFile(const std::string& path) override {
        opened.push_back(path);
        return path == "/help/trial.chm";
    }
    bool HasPage(const std::string& page) const override { return pages.count(page) != 0; }
    void ShowPage(const std::string& page, const std::string& fragment) override {
        shown.push_back(page + "|" + fragment);
    }
    std::string DefaultPage() const override { return "general instructions.html"; }

    std::set<std::string> pages{"/general instructions.html", "/main/tform_main.btn_open.html"};
    std::vector<std::string> opened;
    std::vector<std::string> shown;
};

std::vector<std::uint8_t> Record(const std::string& file, const std::string& url,
                                 std::uint32_t type = 1) {
    const RequestRecord record = help::BuildRequestRecord(file, url);
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    bytes[0] = static_cast<std::uint8_t>(type);
    return bytes;
}

struct AnswerCase {
    const char* label;
    std::vector<std::uint8_t> message;
    help::ReplyCode code;
    const char* shown;  // the page shown, "" for none
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.label;
}

std::vector<std::uint8_t> WithoutZero() {
    auto bytes = Record("/help/trial.chm", "/main/tform_main.btn_open.html");
    std::memset(bytes.data() + help::kUrlOffset, 'a', help::kPathFieldSize);
    return bytes;
}

class Answer : public testing::TestWithParam<AnswerCase> {};
TEST_P(Answer, RepliesWithTheCodeOfHowFarItGot) {
    FakeDisplay display;
    EXPECT_EQ(AnswerRequest(GetParam().message, display),
              static_cast<std::uint32_t>(GetParam().code));
    const std::string shown = GetParam().shown;
    EXPECT_EQ(display.shown,
              shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown});
}
INSTANTIATE_TEST_SUITE_P(
    Codes, Answer,
    testing::Values(
        AnswerCase{"Shown", Record("/help/trial.chm", "/main/tform_main.btn_open.html"),
                   help::ReplyCode::Success, "/main/tform_main.btn_open.html|"},
        AnswerCase{"ShownAtItsAnchor",
                   Record("/help/trial.chm", "/main/tform_main.btn_open.html#errors"),
                   help::ReplyCode::Success, "/main/tform_main.btn_open.html|errors"},
        AnswerCase{"EmptyPathShowsTheDefaultPage", Record("/help/trial.chm", ""),
                   help::ReplyCode::Success, "/general instructions.html|"},
        AnswerCase{"PathWithoutSlash", Record("/help/trial.chm", "general instructions.html"),
                   help::ReplyCode::Success, "/general instructions.html|"},
        AnswerCase{"NoSuchPage", Record("/help/trial.chm", "/main/nothing.html"),
                   help::ReplyCode::InvalidUrl, ""},
        AnswerCase{"FileCannotBeOpened", Record("/help/other.chm", "/general instructions.html"),
                   help::ReplyCode::InvalidFile, ""},
        AnswerCase{"EmptyFileName", Record("", "/general instructions.html"),
                   help::ReplyCode::InvalidFile, ""},
        AnswerCase{"UnknownRequestType", Record("/help/trial.chm", "/a.html", 2),
                   help::ReplyCode::Unknown, ""},
        AnswerCase{"TooShort", std::vector<std::uint8_t>(1035, 0), help::ReplyCode::Error, ""},
        AnswerCase{"TooLong", std::vector<std::uint8_t>(1037, 0), help::ReplyCode::Error, ""},
        AnswerCase{"FieldWithoutItsZero", WithoutZero(), help::ReplyCode::Error, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Answer, OpensTheFileNamedInTheRecordInUtf8) {
    FakeDisplay display;
    AnswerRequest(Record("/home/J\xc3\xbcrgen/Hilfe/trial.chm", "/a.html"), display);
    EXPECT_EQ(display.opened, std::vector<std::string>{"/home/J\xc3\xbcrgen/Hilfe/trial.chm"});
}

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
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "Orvelwords");
    EXPECT_EQ(entries[0].page, "general instructions.html");
    EXPECT_EQ(entries[0].depth, 0);
    EXPECT_EQ(entries[1].name, "Open");
    EXPECT_EQ(entries[1].page, "main/tform_main.btn_open.html");
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_EQ(entries[2].name, "Save & more");
    EXPECT_EQ(entries[2].page, "");
    EXPECT_EQ(entries[3].name, "Last");
    EXPECT_EQ(entries[3].depth, 0);
}

TEST(ContentsFile, BrokenFileGivesWhatItCanAndNoMore) {
    EXPECT_TRUE(ParseContentsFile("").empty());
    EXPECT_TRUE(ParseContentsFile("<ul><object type=\"text/sitemap\"><param name=").empty());
    EXPECT_TRUE(ParseContentsFile("</ul></ul><object type=\"text/sitemap\">").empty());
}

TEST(ContentsFile, EntitiesAreDecodedOnce) {
    const auto nameOf = [](const std::string& value) {
        const auto entries =
            ParseContentsFile("<ul><object type=\"text/sitemap\"><param name=\"Name\" value=\"" +
                              value + "\"></object>");
        return entries.empty() ? std::string("(none)") : entries[0].name;
    };
    EXPECT_EQ(nameOf("&amp;lt;b&amp;gt;"), "&lt;b&gt;");
    EXPECT_EQ(nameOf("&amp;amp;"), "&amp;");
    EXPECT_EQ(nameOf("&lt;&gt;&quot;&#39;&amp;"), "<>\"'&");
    EXPECT_EQ(nameOf("a &amp b &nbsp; &"), "a &amp b &nbsp; &");
}

TEST(ContentsFile, EntriesDeeperThanThePaneShowsHangUnderTheDeepestLevel) {
    std::string html;
    for (int i = 0; i < 40; ++i) {
        html += "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"x\"></object>";
    }
    html +=
        "</ul></ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"y\"></object>";
    const std::vector<ContentsEntry> entries = ParseContentsFile(html);
    ASSERT_EQ(entries.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(entries[i].depth, std::min(i, kMaxContentsDepth - 1));
    }
    EXPECT_EQ(entries[40].depth, kMaxContentsDepth - 1);
}

struct ShapeCase {
    const char* label;
    std::string html;
    std::size_t depth;
    std::size_t tableDepth;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.label;
}

class Shape : public testing::TestWithParam<ShapeCase> {};
TEST_P(Shape, NestsAsQtReadsThePage) {
    const PageShape shape = MeasurePage(GetParam().html);
    EXPECT_EQ(shape.depth, GetParam().depth);
    EXPECT_EQ(shape.tableDepth, GetParam().tableDepth);
    EXPECT_EQ(shape.bytes, GetParam().html.size());
}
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
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<b>", kMaxPageDepth))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<b>", kMaxPageDepth + 1))));
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<table>", kMaxPageTableDepth))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<table>", kMaxPageTableDepth + 1))));
    const auto work = static_cast<std::size_t>(kMaxPageWork);
    EXPECT_TRUE(FitsPageArea(MeasurePage(repeated("<br>", work))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(repeated("<br>", work + 1))));
    // Inside a table, everything weighs more.
    EXPECT_FALSE(FitsPageArea(MeasurePage("<table>" + repeated("<br>", work / 2))));
    EXPECT_TRUE(FitsPageArea(MeasurePage(std::string(work * 5, 'x'))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(std::string(work * 5 + 5, 'x'))));
    EXPECT_FALSE(FitsPageArea(MeasurePage(std::string(kMaxPageBytes + 1, '<'))));
    EXPECT_TRUE(FitsPageArea(MeasurePage("<ul>" + repeated("<li>x", kMaxPageListItems))));
    EXPECT_FALSE(FitsPageArea(MeasurePage("<ul>" + repeated("<li>x", kMaxPageListItems + 1))));
}

}  // namespace
}  // namespace orvel::lhelp
