// From bytes to a pane's text and lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unicode/ustring.h>
#endif

#include <random>
#include <string>
#include <vector>

#include "support/pane_text.h"
#include "support/random_text.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/reading/text_decoding.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel {
namespace {

// Checks how raw bytes become text and how text splits into lines, with tables of fixed cases and
// with random input. The tables give exact expected results, one test for each row; the random
// tests compare two independent routes instead, first the decoder against ICU, then the word list
// of decoded text against that of the raw bytes. In a row here, bytes is the input and text the
// expected result, both std::string so that they can hold zero bytes.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string text;
};

// A hex escape takes in every hex digit after it, so a literal is split where a letter such as b
// or A follows one. Input with a zero byte passes its length, 12 for "before\0after", as the
// string would otherwise end at the zero. E2 80 before "b" is a valid start cut short and gives
// one mark; in E0 80 80 the first 80 cannot follow E0, so each byte gets its own, three in all.
const DecodeCase kDecodeCases[] = {
    {"Ascii", "In the beginning", "In the beginning"},
    {"ValidMultiByte", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xF0\x9F\x98\x80",
     "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xF0\x9F\x98\x80"},
    {"ByteOrderMarkStays", "\xEF\xBB\xBFGen", "\xEF\xBB\xBFGen"},
    {"CodePageByte", "caf\xE9 ok", "caf? ok"},
    {"LoneContinuation",
     "a\x80"
     "b",
     "a?b"},
    {"EachMaximalSubpartIsOneMark",
     "a\xE2\x80"
     "b",
     "a?b"},
    {"TwoBadBytesTwoMarks", "\xC0\xAF", "??"},
    {"OverlongThreeByte", "\xE0\x80\x80", "???"},
    {"Surrogate", "\xED\xA0\x80", "???"},
    {"AboveUnicode", "\xF4\x90\x80\x80", "????"},
    {"InvalidLeadBytes", "\xF5\xFF\xFE", "???"},
    {"BrokenByAscii",
     "\xF0\x9F\x98"
     "A",
     "?A"},
    {"IncompleteAtTheEndDropped", "end\xF0\x9F\x98", "end"},
    {"IncompleteTwoByteAtTheEnd", "x\xC3", "x"},
    {"ZeroByteEndsTheText", std::string("before\0after", 12), "before"},
    {"IncompleteBeforeZeroByteIsAtTheEnd", std::string("ab\xC3\0cd", 6), "ab"},
    {"OnlyZeroBytes", std::string(5, '\0'), ""},
    {"LineBreaksNormalised", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
    {"CrCrLf", "a\r\r\nb", "a\r\n\r\nb"},
    {"LfCr", "a\n\rb", "a\r\n\r\nb"},
    {"Empty", "", ""},
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesThePaneText) {
    EXPECT_EQ(testing::DecodeText(GetParam().bytes), GetParam().text);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTable, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ICU's own converter substitutes each maximal ill-formed subpart once, the
// same rule; it differs only in keeping a mark for an incomplete tail.
TEST(DecodeUtf8, AgreesWithIcuOnRandomBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "ICU, the reference converter, is not part of the Windows build";
#else
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 rng(5);
    // Mostly bytes at the edges of the UTF-8 rules: E0, ED, F0 and F4 each narrow the range of the
    // second byte, and 80, 8F, 90, 9F, A0 and BF are the ends of those ranges. Zero is left out,
    // because ICU is given a length and would read on past it.
    const unsigned char interesting[] = {0x41, 0x20, 0x80, 0xBF, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2,
                                         0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xA0, 0x9F, 0x8F, 0x90};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int length = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < length; ++i) {
            bytes.push_back(
                static_cast<char>(interesting[std::uniform_int_distribution<std::size_t>(
                    0, std::size(interesting) - 1)(rng)]));
        }
        bytes += "Z";  // no tail left incomplete: ICU and we must agree byte for byte
        // Room to spare, as a UTF-8 byte yields at most one UTF-16 unit; too small a buffer would
        // set a failure status.
        std::u16string wide(bytes.size() * 2 + 2, u'\0');
        int32_t wideLength = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()),
                             static_cast<int32_t>(wide.size()), &wideLength, bytes.data(),
                             static_cast<int32_t>(bytes.size()), '?', nullptr, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        // One UTF-16 unit takes at most three bytes of UTF-8, and a surrogate pair takes four for
        // its two.
        std::string back(static_cast<std::size_t>(wideLength) * 3 + 1, '\0');
        int32_t backLength = 0;
        u_strToUTF8(back.data(), static_cast<int32_t>(back.size()), &backLength,
                    reinterpret_cast<const UChar*>(wide.data()), wideLength, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        back.resize(static_cast<std::size_t>(backLength));
        ASSERT_EQ(DecodeUtf8(bytes), back) << ::testing::PrintToString(bytes);
    }
#endif
}

struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

// A break ends a line rather than starting one: "a\r\nb\r\n" is two lines, "\r\n" is one empty
// line and an empty text has none.
const LineCase kLineCases[] = {
    {"EmptyText", "", {}},
    {"OneLine", "a", {"a"}},
    {"TwoLines", "a\r\nb", {"a", "b"}},
    {"FinalBreakAddsNoLine", "a\r\nb\r\n", {"a", "b"}},
    {"TwoFinalBreaksEndInAnEmptyLine", "a\r\nb\r\n\r\n", {"a", "b", ""}},
    {"OnlyABreak", "\r\n", {""}},
    {"LoneLfAndCr", "a\nb\rc", {"a", "b", "c"}},
    {"EmptyLinesInside", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
};

class LineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineTable, CountsAndSplitsTextLines) {
    EXPECT_EQ(SplitLines(GetParam().text), GetParam().lines);
    // The count must match the split in every row.
    EXPECT_EQ(LineCount(GetParam().text), static_cast<std::int64_t>(GetParam().lines.size()));
}

INSTANTIATE_TEST_SUITE_P(Texts, LineTable, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Decoding must never change which words a text holds: that is what lets the
// tool read raw bytes. Check it on random files full of bad UTF-8.
TEST(DecodeUtf8, NeverChangesTheWords) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        testing::RandomText random(seed);
        std::string file = random.File(60);
        // Seeds 4, 8 and so on to 28 get a zero byte in the middle, so text after it must add no
        // words on either side.
        if (seed % 4 == 0) {
            file.insert(file.size() / 2, 1, '\0');
        }
        // The list with RawWords appended, so that a difference in that number shows even where
        // the lists are equal.
        const auto listOf = [&](std::string_view text) {
            WordCollection collection(*collator);
            TokenList ThisLine;
            ForEachLine(text, [&](std::string_view line) {
                ExtractLineWords(line, ThisLine,
                                 [&](std::string_view w) { collection.CollectWord(w); });
            });
            const FinishedWords words = std::move(collection).Finish(1);
            return words.ListText() + std::to_string(words.RawWords());
        };
        // The raw side is cut at the zero byte to match the decoded text, which ends there.
        EXPECT_EQ(listOf(DecodeUtf8(file)), listOf(UntilZeroByte(file))) << "seed " << seed;
    }
}

}  // namespace
}  // namespace orvel
