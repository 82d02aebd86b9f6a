// The viewer's answer to a request, without a window: every reply code from
// the record it gets, and the file it opens.
#include "lhelp/request_answer.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "help/help_protocol.h"

namespace orvel::lhelp {
namespace {

using help::RequestRecord;

// Checks AnswerRequest against a display that only records what it is told, so no window is
// needed. Record builds a valid request, which single cases then spoil in one respect.
// AnswerRequest is to open the file, look for the page and show it, and the reply code tells how
// far that went. The fake keeps the opened paths and the shown pages in order, and each test makes
// its own.
class FakeDisplay : public PageDisplay {
  public:
    bool OpenHelpFile(const std::string& path) override {
        // Noted before the result is known, so a file that is refused counts as opened too.
        opened.push_back(path);
        return path == "/help/trial.chm";
    }
    bool HasPage(const std::string& page) const override { return pages.count(page) != 0; }
    void ShowPage(const std::string& page, const std::string& fragment) override {
        // Page and fragment are joined with "|", so a page shown without an anchor ends in a bare
        // "|".
        shown.push_back(page + "|" + fragment);
    }
    // Has no leading slash, while the names in pages do; AnswerRequest has to add it before it
    // looks the page up.
    std::string DefaultPage() const override { return "general instructions.html"; }

    std::set<std::string> pages{"/general instructions.html", "/main/tform_main.btn_open.html"};
    std::vector<std::string> opened;
    std::vector<std::string> shown;
};

std::vector<std::uint8_t> Record(const std::string& file, const std::string& url,
                                 std::uint32_t type = 1) {
    const RequestRecord record = help::BuildRequestRecord(file, url);
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    // Replaces only the first byte of the record, so the type has to be below 256.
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
    // Fills the whole URL field, which leaves no room for the closing zero. The rest of the record
    // stays valid, so the field alone causes the error.
    std::memset(bytes.data() + help::kUrlOffset, 'a', help::kPathFieldSize);
    return bytes;
}

class Answer : public testing::TestWithParam<AnswerCase> {};
TEST_P(Answer, RepliesWithTheCodeOfHowFarItGot) {
    FakeDisplay display;
    EXPECT_EQ(AnswerRequest(GetParam().message, display),
              static_cast<std::uint32_t>(GetParam().code));
    const std::string shown = GetParam().shown;
    // An empty string stands for no call to ShowPage at all, which is an empty list and not a list
    // holding one empty string.
    EXPECT_EQ(display.shown,
              shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown});
}
// The failing cases differ in what is wrong first. "FileCannotBeOpened" asks for a page that
// exists, so the code can only come from the file. "UnknownRequestType" names a page that does not
// exist and still gets Unknown, so the type is judged before the page. The sizes 1035 and 1037 are
// one byte to either side of the accepted 1036.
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
    // The reply is ignored: "/a.html" is not among the fake's pages, but the file is opened before
    // the page is looked up. The two bytes c3 bc are one letter in UTF-8 and have to arrive
    // unchanged.
    AnswerRequest(Record("/home/J\xc3\xbcrgen/Hilfe/trial.chm", "/a.html"), display);
    EXPECT_EQ(display.opened, std::vector<std::string>{"/home/J\xc3\xbcrgen/Hilfe/trial.chm"});
}

}  // namespace
}  // namespace orvel::lhelp
