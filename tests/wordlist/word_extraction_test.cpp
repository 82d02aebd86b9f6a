// Word extraction: the byte rules for tokens and words, through the token
// form (SplitRawWords + ExtractLineWords). The padded scanner and the builder
// are checked against the same table in their own tests.
#include "wordlist/scan/word_extraction.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/extraction_cases.h"

namespace orvel {
namespace {

using testing::ExtractionCase;
using testing::kExtractionCases;
using testing::Strings;

class ExtractionTable : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(ExtractionTable, SplitRawWordsGivesTheTokens) {
    TokenList ThisLine;
    ThisLine.tokens = {"left over from the line before"};
    SplitRawWords(GetParam().line, ThisLine);
    EXPECT_EQ(ThisLine.tokens, GetParam().tokens);
}

TEST_P(ExtractionTable, ExtractLineWordsHandsOnTheWords) {
    TokenList ThisLine;
    Strings words;
    ExtractLineWords(GetParam().line, ThisLine, [&](std::string_view w) { words.emplace_back(w); });
    EXPECT_EQ(words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Lines, ExtractionTable, ::testing::ValuesIn(kExtractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanseNonAlpha, KeepsExactlyTheLetterBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    cleanseNonAlpha(all);
    EXPECT_EQ(all, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    std::string empty;
    cleanseNonAlpha(empty);
    EXPECT_EQ(empty, "");
}

TEST(TrimBlanks, RemovesOnlyBlankBytesAtTheEnds) {
    EXPECT_EQ(TrimBlanks(" \t a b \x01"), "a b");
    EXPECT_EQ(TrimBlanks("\xA0x\xA0"), "\xA0x\xA0");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
}

}  // namespace
}  // namespace orvel
