// PaddedWordScanner: the words of the token form, found in one pass: on
// every row of the extraction table at every alignment, on random lines, and
// on many lines handed over at once.
#include "wordlist/scan/padded_word_scanner.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/extraction_cases.h"
#include "support/random_text.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel {
namespace {

using testing::ExtractionCase;
using testing::kExtractionCases;
using testing::Strings;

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

class ScannerTable : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(ScannerTable, PaddedScannerFindsTheSameWords) {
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

INSTANTIATE_TEST_SUITE_P(Lines, ScannerTable, ::testing::ValuesIn(kExtractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
