// Word extraction: the byte rules for tokens and words, through the token
// form (SplitRawWords + ExtractLineWords), the one-pass padded scanner and the
// builder that feeds a collection from it.
#include "wordlist/scan/word_extraction.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/random_text.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"
#include "wordlist/scan/padded_word_scanner.h"

namespace orvel {
namespace {

using Strings = std::vector<std::string>;

// The words the padded scanner finds in text, given whole, with padding
// behind it that is no text.
Strings ScannedWords(std::string_view text) {
    std::string buffer(text);
    buffer.append(PaddedWordScanner::kPadding, 'Z');
    PaddedWordScanner scanner;
    Strings words;
    scanner.Scan(std::string_view(buffer).substr(0, text.size()),
                 [&](std::string_view w) { words.emplace_back(w); });
    return words;
}

struct ExtractionCase {
    const char* name;
    std::string line;
    Strings tokens;
    Strings words;
};

std::string Q(const std::string& s) {
    return "\"" + s + "\"";
}

const ExtractionCase kCases[] = {
    {"EmptyLine", "", {}, {}},
    {"OnlySpaces", "   ", {}, {}},
    {"TabSpaceTab", "\t \t", {}, {}},
    {"VerseReference",
     "Gen 1:1 In the beginning",
     {"Gen", "1:1", "In", "the", "beginning"},
     {"Gen", "In", "the", "beginning"}},
    {"Punctuation",
     "God created the heaven and the earth.",
     {"God", "created", "the", "heaven", "and", "the", "earth."},
     {"God", "created", "the", "heaven", "and", "the", "earth"}},
    {"LeadingTrailingBlanks",
     "  leading and trailing  ",
     {"leading", "and", "trailing"},
     {"leading", "and", "trailing"}},
    {"TabsSeparate", "a\t\tb", {"a", "b"}, {"a", "b"}},
    {"ControlBytesSeparate",
     "a\x0B"
     "b\x0C"
     "c\x1F"
     "d",
     {"a", "b", "c", "d"},
     {"a", "b", "c", "d"}},
    {"NulSeparates", std::string("a\0b", 3), {"a", "b"}, {"a", "b"}},
    {"QuotedPhraseKeepsBlanks",
     Q("in the beginning") + " was",
     {"in the beginning", "was"},
     {"inthebeginning", "was"}},
    {"EscapedQuote", "\"a\"\"b\" c", {"a\"b", "c"}, {"ab", "c"}},
    {"TwoQuotedTokens", Q("a") + " " + Q("b"), {"a", "b"}, {"a", "b"}},
    {"PlainTokenRightAfterClosingQuote", Q("abc") + "def", {"abc", "def"}, {"abc", "def"}},
    {"PunctuationAfterClosingQuote", Q("abc") + ",def", {"abc", ",def"}, {"abc", "def"}},
    {"QuoteInsidePlainToken", "abc\"def\"", {"abc\"def\""}, {"abcdef"}},
    {"QuoteInsideDoesNotOpen", "ab\"cd ef\"gh", {"ab\"cd", "ef\"gh"}, {"abcd", "efgh"}},
    {"UnterminatedAfterWord", "x \"y z", {"x", "y z"}, {"x", "yz"}},
    {"UnterminatedSwallowsLine",
     "\"unterminated quote here",
     {"unterminated quote here"},
     {"unterminatedquotehere"}},
    {"EmptyQuoted", "\"\"", {""}, {}},
    {"LoneQuote", "\"", {""}, {}},
    {"QuotedSpace", "\" \"", {" "}, {}},
    {"QuotedQuote", "\"\"\"", {"\""}, {}},
    {"EmptyTokenThenEscapes",
     "say \"\"hello\"\" now",
     {"say", "", "hello\"\"", "now"},
     {"say", "hello", "now"}},
    {"Apostrophes", "LORD'S don't", {"LORD'S", "don't"}, {"LORDS", "dont"}},
    {"Hyphen", "well-favoured", {"well-favoured"}, {"wellfavoured"}},
    {"Brackets", "Selah. [A Psalm]", {"Selah.", "[A", "Psalm]"}, {"Selah", "A", "Psalm"}},
    {"NoLetters", "123 456 --- ...", {"123", "456", "---", "..."}, {}},
    {"Underscore", "_under_score", {"_under_score"}, {"underscore"}},
    {"NonAsciiLettersDropped",
     "\xC3\x89"
     "den caf\xC3\xA9",
     {"\xC3\x89"
      "den",
      "caf\xC3\xA9"},
     {"den", "caf"}},
    {"NoBreakSpaceJoins",
     "foo\xC2\xA0"
     "bar",
     {"foo\xC2\xA0"
      "bar"},
     {"foobar"}},
    {"TypographicQuotesAreOrdinary",
     "\xE2\x80\x9Cquoted\xE2\x80\x9D",
     {"\xE2\x80\x9Cquoted\xE2\x80\x9D"},
     {"quoted"}},
    {"QuoteAfterBlanksOpens", "  \"a b\"  c", {"a b", "c"}, {"ab", "c"}},
    {"HighBytesNeverBlank",
     "a\xA0\x85"
     "b",
     {"a\xA0\x85"
      "b"},
     {"ab"}},
    {"RepeatsAllHandedOn", "the the the", {"the", "the", "the"}, {"the", "the", "the"}},
};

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

// The builder's line, through the scanner into a collection: the words, each
// as often as the row has it, and the count of all of them.
TEST_P(ExtractionTable, BuilderCollectsTheSameWords) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    WordCollection scanned(*collator);
    WordCollection expected(*collator);
    scanned.SetCounting(true);
    expected.SetCounting(true);
    WordListBuilder builder(scanned);
    builder.ScanLine(GetParam().line);
    for (const std::string& w : GetParam().words) {
        expected.CollectWord(w);
    }
    const FinishedWords got = std::move(scanned).Finish(1);
    const FinishedWords want = std::move(expected).Finish(1);
    EXPECT_EQ(got.CountedListText(), want.CountedListText());
    EXPECT_EQ(got.RawWords(), static_cast<std::int64_t>(GetParam().words.size()));
}

TEST_P(ExtractionTable, PaddedScannerFindsTheSameWords) {
    // The line at every offset from a 16-byte boundary, with padding behind it
    // that must never be read as text.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        std::string buffer(offset, 'x');
        buffer += GetParam().line;
        buffer.append(PaddedWordScanner::kPadding, 'Z');
        PaddedWordScanner scanner;
        Strings words;
        scanner.Scan(std::string_view(buffer).substr(offset, GetParam().line.size()),
                     [&](std::string_view w) { words.emplace_back(w); });
        EXPECT_EQ(words, GetParam().words) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ExtractionTable, ::testing::ValuesIn(kCases),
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

// The scanner is handed whole runs of lines by the command-line tool: a quote
// left open must end with its line, under every kind of line break.
TEST(PaddedWordScanner, ManyLinesAtOnceGiveTheWordsOfEachLine) {
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        testing::RandomText random(7);
        const Strings lines = random.Lines(400);
        std::string text;
        Strings expected;
        TokenList ThisLine;
        for (const std::string& line : lines) {
            text += line + lineBreak;
            ExtractLineWords(line, ThisLine, [&](std::string_view w) { expected.emplace_back(w); });
        }
        EXPECT_EQ(ScannedWords(text), expected)
            << "line break " << ::testing::PrintToString(lineBreak);
    }
}

TEST(PaddedWordScanner, AgreesWithTheTokenFormOnRandomLines) {
    testing::RandomText random(2024);
    TokenList ThisLine;
    for (const std::string& line : random.Lines(5000)) {
        Strings expected;
        ExtractLineWords(line, ThisLine, [&](std::string_view w) { expected.emplace_back(w); });
        ASSERT_EQ(ScannedWords(line), expected) << ::testing::PrintToString(line);
    }
}

}  // namespace
}  // namespace orvel
