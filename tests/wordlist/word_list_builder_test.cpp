// WordListBuilder: the words of a file fed in pieces of any size are the words
// of the file loaded whole, decoded and split into lines.
#include "wordlist/collect/word_list_builder.h"

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/extraction_cases.h"
#include "support/random_text.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel {
namespace {

// Two routes lead from the same bytes to a word list, and the tests hold them against each other.
// LoadedWhole decodes a file, splits it into lines and collects what ExtractLineWords gives;
// FedInPieces hands the raw bytes to a WordListBuilder in random pieces. Either way the words end
// in a WordCollection, whose list and raw count make up a Result. The later tests drive the
// builder directly, on texts made for one rule each. The builder must have had its last input
// before its collection is finished.
struct Result {
    std::string list;
    std::int64_t rawWords;
    bool operator==(const Result&) const = default;
};

Result LoadedWhole(const std::vector<std::string>& files, const Collator& collator) {
    WordCollection collection(collator);
    TokenList ThisLine;
    for (const std::string& file : files) {
        ForEachLine(DecodeUtf8(file), [&](std::string_view line) {
            ExtractLineWords(line, ThisLine,
                             [&](std::string_view w) { collection.CollectWord(w); });
        });
    }
    const FinishedWords words = std::move(collection).Finish(1);
    return {words.ListText(), words.RawWords()};
}

// Takes the generator by reference, so that each call goes on with its sequence and cuts the files
// elsewhere. maxPiece must be at least 1: with 0 the loop would never advance.
Result FedInPieces(const std::vector<std::string>& files, const Collator& collator,
                   std::mt19937& rng, std::size_t maxPiece) {
    WordCollection collection(collator);
    WordListBuilder builder(collection);
    for (const std::string& file : files) {
        std::size_t at = 0;
        while (at < file.size()) {
            // A draw of 0 feeds an empty piece, which must change nothing. The cap keeps at from
            // passing the end: with 4 bytes left, a draw of 64 gives 4.
            const std::size_t n = std::min(
                file.size() - at, std::uniform_int_distribution<std::size_t>(0, maxPiece)(rng));
            builder.Feed(std::string_view(file).substr(at, n));
            at += n;
        }
        // Ends the last line of a file that has no line end, so that its last word can't join the
        // first of the next file.
        builder.EndInput();
    }
    const FinishedWords words = std::move(collection).Finish(1);
    return {words.ListText(), words.RawWords()};
}

// GoogleTest prints a Result through this when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << r.rawWords << " words:\n" << r.list;
}

TEST(WordListBuilder, PiecesOfAnySizeGiveTheWordsOfTheWholeFile) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    std::mt19937 rng(11);
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        testing::RandomText random(seed);
        std::vector<std::string> files = {random.File(40)};
        if (seed % 3 == 0) {
            files.push_back(random.File(10));  // inputs follow each other: a line ends with each
        }
        // The length is given because the literal starts with a zero byte, at which a plain
        // conversion would stop. Seeds 15, 30, 45 and 60 also have a second file, whose words must
        // still come after the zero byte in the first.
        if (seed % 5 == 0) {
            files[0].insert(files[0].size() / 3, std::string("\0tail \"words", 12));
        }
        const Result whole = LoadedWhole(files, *collator);
        for (const std::size_t maxPiece : {1, 3, 64, 100000}) {
            ASSERT_EQ(FedInPieces(files, *collator, rng, maxPiece), whole)
                << "seed " << seed << ", pieces up to " << maxPiece;
        }
    }
}

// A piece may end anywhere: inside a word, between the two quotes of an
// escaped pair, right after a closing quote, inside a CR LF pair.
TEST(WordListBuilder, EverySplitPointGivesTheSameWords) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    const std::string text =
        "say \"\"hello\"\" now \"a\"\"b\"c \"in the beginning\"was\r\n"
        "well-favoured x\"y \"open quote\r\"\"\"\nLORD'S \"\" end\"";
    const Result whole = LoadedWhole({text}, *collator);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        // Starting at cut makes the middle piece empty once for each cut, which is the plain split
        // in two; steps of 7 then move the second cut on. Cuts at 0 and at the size give empty
        // outer pieces.
        for (std::size_t second = cut; second <= text.size(); second += 7) {
            WordCollection collection(*collator);
            WordListBuilder builder(collection);
            builder.Feed(std::string_view(text).substr(0, cut));
            builder.Feed(std::string_view(text).substr(cut, second - cut));
            builder.Feed(std::string_view(text).substr(second));
            builder.EndInput();
            const FinishedWords words = std::move(collection).Finish(1);
            // The parentheses keep the macro from taking the comma inside the braces as one
            // between its arguments.
            ASSERT_EQ((Result{words.ListText(), words.RawWords()}), whole)
                << "cut at " << cut << " and " << second;
        }
    }
}

// Lines one by one, as the window hands them over: the words of
// ExtractLineWords, a zero byte being a blank like any control byte.
TEST(WordListBuilder, ScanLineGivesTheWordsOfExtractLineWords) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    testing::RandomText random(41);
    std::vector<std::string> lines = {""};  // an empty line first, before any buffer exists
    for (const std::string& line : random.Lines(2000)) {
        lines.push_back(line);
    }
    // The text has 24 bytes; a length of 25 takes in the literal's closing zero, so the line ends
    // in a zero byte too.
    lines.push_back(std::string("before\0after \"open\0quote", 25));
    WordCollection expected(*collator);
    WordCollection scanned(*collator);
    WordListBuilder builder(scanned);
    TokenList ThisLine;
    for (const std::string& line : lines) {
        ExtractLineWords(line, ThisLine, [&](std::string_view w) { expected.CollectWord(w); });
        builder.ScanLine(line);
    }
    const FinishedWords got = std::move(scanned).Finish(1);
    const FinishedWords want = std::move(expected).Finish(1);
    EXPECT_EQ(got.ListText(), want.ListText());
    EXPECT_EQ(got.RawWords(), want.RawWords());
    // Inside quotes a blank is dropped and the parts join. This makes sure the expected list has
    // that case, as two lists that both lacked it would also be equal.
    EXPECT_NE(want.ListText().find("openquote"), std::string::npos);
}

TEST(WordListBuilder, AnOpenQuoteEndsWithItsInput) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    WordCollection collection(*collator);
    WordListBuilder builder(collection);
    // The blank inside the open quote joins the two words to "firstfile"; EndInput closes the
    // quote, so "second" stands alone.
    builder.Feed("\"first file");
    builder.EndInput();
    // The CR LF pair is split between two pieces, and "third" has no line end but that of its
    // input.
    builder.Feed("second\r");
    builder.Feed("\nthird");
    builder.EndInput();
    const FinishedWords words = std::move(collection).Finish(1);
    EXPECT_EQ(words.ListText(), "firstfile\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(words.RawWords(), 3);
}

TEST(WordListBuilder, AZeroByteEndsOnlyItsOwnInput) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    WordCollection collection(*collator);
    WordListBuilder builder(collection);
    // Nine bytes: "kept", the zero byte and "lost". What follows the zero is dropped, the next
    // piece and its line end included, until EndInput lets "next" count again.
    builder.Feed(std::string_view("kept\0lost", 9));
    builder.Feed("lost too\n");
    builder.EndInput();
    builder.Feed("next");
    builder.EndInput();
    EXPECT_EQ(std::move(collection).Finish(1).ListText(), "kept\r\nnext\r\n");
}

class BuilderTable : public ::testing::TestWithParam<testing::ExtractionCase> {};

// The builder's line, through the scanner into a collection: the words, each
// as often as the row has it, and the count of all of them.
TEST_P(BuilderTable, BuilderCollectsTheSameWords) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    WordCollection scanned(*collator);
    WordCollection expected(*collator);
    // Turned on in both before the first word, so that the lists compare how often each word came.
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
    // Checked against the row itself: repeated words count each time here, though the list holds
    // them once.
    EXPECT_EQ(got.RawWords(), static_cast<std::int64_t>(GetParam().words.size()));
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, BuilderTable, ::testing::ValuesIn(testing::kExtractionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvel
