// The page a control's keyword names, and the page reference the help system
// builds of the help file and that page and takes apart again.
#include "help/page_reference.h"

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace orvel::help {
namespace {

// Checks both halves of a page lookup on plain strings: a keyword loses its prefix to become a
// page path, and that path joins a help file in a reference that is split again.
// SplitPageReference leaves the parameters whole, and PagePathParameter then takes the page path
// out of them, so the split tests call the two in that order. An absent page path and an empty one
// are different results for a keyword, while a reference without a page path gives an empty
// string.
struct KeywordCase {
    const char* label;
    const char* prefix;
    const char* keyword;
    std::optional<std::string> pagePath;
};
void PrintTo(const KeywordCase& c, std::ostream* os) {
    *os << c.label;
}
class KeywordTest : public testing::TestWithParam<KeywordCase> {};
TEST_P(KeywordTest, PrefixIsComparedByteForByte) {
    EXPECT_EQ(PagePathForKeyword(GetParam().prefix, GetParam().keyword), GetParam().pagePath);
}
// What is left after the prefix is returned as it stands, so "orvelx" gives "x" and the prefix
// alone gives an empty path, which still counts as a match. An empty prefix begins every string,
// so it needs a case of its own to match nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordTest,
    testing::Values(KeywordCase{"PageOfAButton", "orvel", "orvel/main/tform_main.btn_open.html",
                                "/main/tform_main.btn_open.html"},
                    KeywordCase{"SpaceKept", "orvel", "orvel/general instructions.html",
                                "/general instructions.html"},
                    KeywordCase{"NoSlashNeeded", "orvel", "orvelx", "x"},
                    KeywordCase{"PrefixAlone", "orvel", "orvel", ""},
                    KeywordCase{"CaseCounts", "orvel", "ORVEL/main/tform_main.btn_open.html",
                                std::nullopt},
                    KeywordCase{"OtherKeyword", "orvel", "main", std::nullopt},
                    KeywordCase{"EmptyPrefixMatchesNothing", "", "orvel/a.html", std::nullopt}),
    [](const auto& info) { return info.param.label; });

// Backslashes in the file path become slashes when the reference is built, so splitting does not
// give back the original spelling. The parameters keep their leading "?path=".
TEST(PageReference, BuiltWithSlashesAndTakenApartAgain) {
    const std::string reference =
        ChmPageReference(".\\DadUR\\trial.ldp.chm", "/general instructions.html");
    EXPECT_EQ(reference, "chmfile://./DadUR/trial.ldp.chm?path=/general instructions.html");
    const PageReference parts = SplitPageReference(reference);
    EXPECT_EQ(parts.kind, "chmfile");
    EXPECT_EQ(parts.filePath, "./DadUR/trial.ldp.chm");
    EXPECT_EQ(parts.parameters, "?path=/general instructions.html");
    EXPECT_EQ(PagePathParameter(parts.parameters), "/general instructions.html");
}

struct SplitCase {
    const char* label;
    const char* reference;
    const char* filePath;
    const char* pagePath;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}
class SplitTest : public testing::TestWithParam<SplitCase> {};
TEST_P(SplitTest, FilePathAndPagePath) {
    const PageReference parts = SplitPageReference(GetParam().reference);
    EXPECT_EQ(parts.filePath, GetParam().filePath);
    EXPECT_EQ(PagePathParameter(parts.parameters), GetParam().pagePath);
}
// The file path ends at the first "?" or "#". In "f.chm?path=/p#top" the question mark comes
// first, so the later "#top" belongs to the page path. Of three slashes after the colon two are
// skipped and the third stays as the root of an absolute path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        SplitCase{"AtMostTwoSlashesSkipped", "chmfile:///abs/f.chm?path=/p", "/abs/f.chm", "/p"},
        SplitCase{"NoSlashes", "chmfile:f.chm?path=/p", "f.chm", "/p"},
        SplitCase{"HashEndsTheFile", "chmfile://f.chm#top", "f.chm", ""},
        SplitCase{"HashInsideThePagePathStays", "chmfile://f.chm?path=/p#top", "f.chm", "/p#top"},
        SplitCase{"OtherParameter", "chmfile://f.chm?page=/p", "f.chm", ""},
        SplitCase{"NoParameters", "chmfile://f.chm", "f.chm", ""}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace orvel::help
