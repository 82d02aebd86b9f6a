// WordCollection: the worked examples, its sets' growth, counts and merges,
// and the engine against the plain algorithm on random input.
#include "wordlist/collect/word_collection.h"

#include <algorithm>
#include <concepts>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/random_text.h"
#include "support/reference_word_list.h"
#include "wordlist/collect/parallel_collector.h"
#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"
#include "wordlist/order/word_set.h"

namespace orvel {
namespace {

using Strings = std::vector<std::string>;

// Finishes a collection on every core, as a run does.
FinishedWords Finished(WordCollection& collection) {
    // Finish takes the collection as an rvalue, so a collection passed here is used up: read the
    // returned words, and neither collect into nor finish the argument again.
    return std::move(collection).Finish(CoresOfThisMachine());
}

// Every word ends with CR LF, the last one too, so no words give an empty text and not a lone line
// end.
std::string Lines(const Strings& words) {
    std::string text;
    for (const std::string& w : words) {
        text += w + "\r\n";
    }
    return text;
}

// The collator is a member, so it outlives the collections that a test body builds on it.
class English : public ::testing::Test {
  protected:
    std::unique_ptr<Collator> collator_ = MakeCollator("en_US.UTF-8");
};

struct CollectCase {
    const char* name;
    Strings words;
    // Counts repeats as well: "Zion", "Zion", "ZION" gives 3 here beside a list of one word.
    std::int64_t rawWords;
    Strings list;
};

// Two rules decide these lists. Words whose first letter is a capital form their own group before
// the others, and within a group words that differ only in case are one entry, kept in the
// spelling met first. So "The", "THE", "tHE", "the" gives "The" for the first two and "tHE" for
// the last two.
const CollectCase kCollectCases[] = {
    {"WorkedExample1",
     {"lamp", "The", "oil", "THE", "Abel", "and", "ZEAL", "Lamp", "aNd", "the", "abel", "Oil",
      "zeal", "AND"},
     14,
     {"Abel", "AND", "Lamp", "Oil", "The", "ZEAL", "abel", "and", "lamp", "oil", "the", "zeal"}},
    {"PrefixSortsFirst", {"a", "ab", "Aa", "A"}, 4, {"A", "Aa", "a", "ab"}},
    {"RepeatsCountOnce", {"Zion", "Zion", "ZION"}, 3, {"Zion"}},
    {"GroupByFirstByteOnly", {"lORD", "lord", "Lord"}, 3, {"Lord", "lORD"}},
    {"NoWords", {}, 0, {}},
    {"OnlyCapitals", {"Moses", "Aaron"}, 2, {"Aaron", "Moses"}},
    {"OnlySmall", {"lamp", "lamps", "lamp"}, 3, {"lamp", "lamps"}},
    {"SingleWord", {"word"}, 1, {"word"}},
    {"FirstFormStays", {"The", "THE", "tHE", "the"}, 4, {"The", "tHE"}},
    {"CapitalGroupFirstWhateverTheLetters", {"abel", "ZEAL"}, 2, {"ZEAL", "abel"}},
    {"LongWordsSharingTheirFirstEightLetters",
     {"internationalization", "internationally", "INTERNATIONALIZATION", "internationalisation",
      "interNATIONALLY", "internationalizatioN", "internationalizations"},
     7,
     {"INTERNATIONALIZATION", "internationalisation", "internationalization",
      "internationalizations", "internationally"}},
    {"WordsSharingTheirFirstSixteenLetters",
     {"abcdefghijklmnop", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOP", "abcdefghijklmnoq",
      "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyZ", "abcdefghijklmnopqrstuvwxya",
      "abcdefghi", "abcdefgh", "abcdefghI"},
     10,
     {"ABCDEFGHIJKLMNOP", "abcdefgh", "abcdefghi", "abcdefghijklmnop", "abcdefghijklmnopq",
      "abcdefghijklmnopqrstuvwxya", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnoq"}},
    {"LengthBreaksTiesOfPrefixes", {"lamps", "lamp", "la", "l"}, 4, {"l", "la", "lamp", "lamps"}},
};

// English already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class CollectTable : public English, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(CollectTable, GivesTheListAndTheCount) {
    WordCollection collection(*collator_);
    for (const std::string& w : GetParam().words) {
        collection.CollectWord(w);
    }
    const FinishedWords words = Finished(collection);
    EXPECT_EQ(words.RawWords(), GetParam().rawWords);
    const std::string expected = Lines(GetParam().list);
    EXPECT_EQ(words.ListText(), expected);
    // The list has to be the capital set followed by the other set, with nothing between them.
    EXPECT_EQ(words.UpperWordList().Text() + words.WordList().Text(), expected);
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits only, without spaces.
INSTANTIATE_TEST_SUITE_P(Examples, CollectTable, ::testing::ValuesIn(kCollectCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(English, WorkedExampleOneIsSixtySixBytesInTwoSets) {
    WordCollection collection(*collator_);
    for (const char* w : {"lamp", "The", "oil", "THE", "Abel", "and", "ZEAL", "Lamp", "aNd", "the",
                          "abel", "Oil", "zeal", "AND"}) {
        collection.CollectWord(w);
    }
    const FinishedWords words = Finished(collection);
    // Each group's six words have 4 + 3 + 4 + 3 + 3 + 4 = 21 letters, so 42 for both, and twelve
    // line ends of two bytes add 24.
    EXPECT_EQ(words.ListText().size(), 66u);
    EXPECT_EQ(words.UpperWordList().Count(), 6);
    EXPECT_EQ(words.WordList().Count(), 6);
    // Positions count from 0, so 1 is the second word of each set, after "Abel" and "abel".
    EXPECT_EQ(words.UpperWordList().WordAt(1), "AND");
    EXPECT_EQ(words.WordList().WordAt(1), "and");
}

// The collection files new words in bulk; its sets must grow by the same
// rule as if every word had been added one by one, whatever their number.
TEST_F(English, CollectionSetsGrowByTheSameRule) {
    Strings seen;
    // Every generated word starts with a small "w", so all of them land in the collection's
    // WordList() and this single set can stand against it.
    WordSet oneByOne(*collator_);
    // Finishing uses a collection up, so each check collects all the words seen so far into a new
    // one.
    const auto finishedAfter = [&] {
        WordCollection collection(*collator_);
        for (const std::string& w : seen) {
            collection.CollectWord(w);
        }
        return Finished(collection);
    };
    for (int i = 0; i < 300; ++i) {
        // Appended, not added up: MinGW's GCC 12 warns of a false overlap in
        // "w" + std::string(...) here.
        std::string w = "w";
        // The last two letters spell i in base 26, which keeps all 300 words distinct, and the run
        // of "a" varies their length from 4 to 10. For i = 299 that is six "a", then "l" (299 / 26
        // = 11) and "n" (299 % 26 = 13).
        w.append(static_cast<std::size_t>(i % 7 + 1), 'a');
        w += static_cast<char>('a' + i / 26 % 26);
        w += static_cast<char>('a' + i % 26);
        seen.push_back(w);
        oneByOne.Add(w);
        // Each check collects everything again, so only every 37th step is compared, from i = 0 to
        // 296; the full 300 are compared after the loop.
        if (i % 37 == 0) {
            ASSERT_EQ(finishedAfter().WordList().Capacity(), oneByOne.Capacity()) << i;
        }
    }
    const FinishedWords words = finishedAfter();
    EXPECT_EQ(words.WordList().Capacity(), oneByOne.Capacity());
    EXPECT_EQ(words.WordList().Text(), oneByOne.Text());
}

// The engine against the plain algorithm: the same list bytes and count, over
// random lines in several locales, the lines scanned as a run scans them.
class Differential : public ::testing::TestWithParam<const char*> {};

TEST_P(Differential, EngineMatchesThePlainAlgorithm) {
    const std::unique_ptr<Collator> collator = MakeCollator(GetParam());
    // The seeds are fixed and named in the failure messages. They give from 35 lines (seed 1) up
    // to 620 (seed 40).
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        testing::RandomText random(seed);
        const Strings lines = random.Lines(static_cast<int>(20 + seed * 15));
        // Both sides order with the same collator, so a difference comes from the collecting and
        // not from two readings of the locale.
        const testing::ReferenceCollection reference = testing::ReferenceRun(lines, *collator);

        WordCollection engine(*collator);
        // The builder still exists when the collection is finished, so the comparison relies on
        // ScanLine having handed over all its words by the time it returns.
        WordListBuilder builder(engine);
        for (const std::string& line : lines) {
            builder.ScanLine(line);
        }
        const FinishedWords words = Finished(engine);
        ASSERT_EQ(words.ListText(), reference.ListText()) << "seed " << seed;
        ASSERT_EQ(words.RawWords(), reference.RawWords()) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, Differential,
                         ::testing::Values("C", "en_US.UTF-8", "cs_CZ.UTF-8", "hu_HU.UTF-8",
                                           "cy_GB.UTF-8", "da_DK.UTF-8", "lt_LT.UTF-8",
                                           "et_EE.UTF-8", "sv_SE.UTF-8", "tr_TR.UTF-8"),
                         [](const auto& info) {
                             // A test name takes only letters, digits and underscores, so
                             // "en_US.UTF-8" becomes "en_US_UTF_8".
                             std::string name = info.param;
                             for (char& c : name) {
                                 // The cast matters where char is signed: isalnum is undefined for
                                 // a negative value other than EOF.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

TEST(Counts, EachListedWordWithHowOftenItWasMet) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    WordCollection collection(*collator);
    // Counting is switched on before the first word is collected, as in every test here that reads
    // counts.
    collection.SetCounting(true);
    for (const char* w : {"lamp", "The", "oil", "THE", "Abel", "and", "ZEAL", "Lamp", "aNd", "the",
                          "abel", "Oil", "zeal", "AND"}) {
        collection.CollectWord(w);
    }
    // Spellings that share an entry share its count: "The" and "THE" give 2 under "The", "and" and
    // "aNd" give 2 under "and", while "the" stays apart with 1. The counts add up to the 14 words
    // collected.
    EXPECT_EQ(Finished(collection).CountedListText(),
              "Abel\t1\r\nAND\t1\r\nLamp\t1\r\nOil\t1\r\nThe\t2\r\nZEAL\t1\r\n"
              "abel\t1\r\nand\t2\r\nlamp\t1\r\noil\t1\r\nthe\t1\r\nzeal\t1\r\n");
    WordCollection repeats(*collator);
    repeats.SetCounting(true);
    for (const char* w : {"Zion", "Zion", "ZION", "lORD", "lord", "Lord"}) {
        repeats.CollectWord(w);
    }
    EXPECT_EQ(Finished(repeats).CountedListText(), "Lord\t1\r\nZion\t3\r\nlORD\t2\r\n");
}

// Counts against a plain tally, over enough distinct words that every part's
// tables grow several times while words are counted, along each path words
// take into a collection: one at a time, in the scanner's batches, in pieces
// merged, and on several cores both ways.
TEST(Counts, MatchAPlainTallyAlongEveryPath) {
    // The tally below is ordered by the bytes of the lowered words, so the expected text fits only
    // a collator that orders in the same way.
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    std::mt19937 rng(5);
    // Short stems can come up twice; that does no harm, since the tally goes by the word and not
    // by the stem's position.
    Strings stems(40000);
    for (std::string& stem : stems) {
        // Mostly short words, some of up to 24 letters (both tables).
        const int length = std::uniform_int_distribution<int>(1, 4)(rng) == 1
                               ? std::uniform_int_distribution<int>(9, 24)(rng)
                               : std::uniform_int_distribution<int>(1, 8)(rng);
        for (int k = 0; k < length; ++k) {
            stem += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(rng));
        }
    }
    // A skewed choice: a few words met very often, most rarely.
    std::geometric_distribution<std::size_t> rank(0.0002);
    std::map<std::string, std::int64_t> tally;  // group byte, then the lowered word
    // The spelling met first for each key, which is the one the list must show.
    std::map<std::string, std::string> first;
    Strings words;
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        // The distribution has no upper bound, so the remainder keeps the index inside the stems.
        // Its mean is about 5,000, far below 40,000, so few draws wrap round.
        std::string word = stems[rank(rng) % stems.size()];
        for (char& c : word) {
            // About one letter in six becomes a capital, the first letter included, so a stem
            // turns up in many spellings and in both groups.
            if (std::uniform_int_distribution<int>(0, 5)(rng) == 0) {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        // ASCII capitals lie below 'a', so the first byte alone picks the group: "The" and "THE"
        // both get the key "Uthe", "tHE" gets "lthe".
        std::string key = word[0] < 'a' ? "U" : "l";
        for (const char c : word) {
            // Setting bit 0x20 lowers an ASCII capital and leaves a small letter as it is; the
            // words hold nothing but letters.
            key += static_cast<char>(c | 0x20);
        }
        ++tally[key];
        // emplace leaves an existing entry alone, so later spellings do not replace the first.
        first.emplace(key, word);
        words.push_back(word);
        // Nine words make a line. The last line is a short one that ends in a space, without a
        // line end.
        text += word + (i % 9 == 8 ? "\n" : " ");
    }
    std::string expected;
    // The capital group comes first, as in the list, and the map gives each group in byte order.
    for (const char group : {'U', 'l'}) {
        for (const auto& [key, count] : tally) {
            if (key[0] == group) {
                expected += first[key] + "\t" + std::to_string(count) + "\r\n";
            }
        }
    }
    // The first line where a counted list differs from the expected one.
    const auto firstDifference = [&expected](const std::string& counted) -> std::string {
        // The form with four iterators stops at the shorter text, so a list that is merely cut
        // short or too long is also reported.
        const auto [theirs, ours] =
            std::mismatch(counted.begin(), counted.end(), expected.begin(), expected.end());
        if (theirs == counted.end() && ours == expected.end()) {
            return "";
        }
        // Both texts agree up to the difference, so one line start serves for both. On the first
        // line rfind finds nothing and returns npos, and adding 1 wraps that to 0.
        const std::size_t at = expected.rfind('\n', ours - expected.begin()) + 1;
        return "got " + counted.substr(at, counted.find('\r', at) - at) + ", expected " +
               expected.substr(at, expected.find('\r', at) - at);
    };
    // This finishes the collection it is given, so each one can be compared only once.
    const auto counted = [&](WordCollection& collection) {
        return firstDifference(Finished(collection).CountedListText());
    };

    WordCollection oneByOne(*collator);
    oneByOne.SetCounting(true);
    for (const std::string& w : words) {
        oneByOne.CollectWord(w);
    }
    EXPECT_EQ(counted(oneByOne), "") << "one word at a time";

    WordCollection scanned(*collator);
    scanned.SetCounting(true);
    // The builder is a temporary and is gone before the collection is finished.
    WordListBuilder(scanned).Feed(text);
    EXPECT_EQ(counted(scanned), "") << "scanned";

    std::vector<WordCollection> pieces;
    // Each inner cut lies just after a line end, the first one past a third and past two thirds of
    // the text, so no word is split between two pieces.
    const std::size_t cuts[] = {0, text.find('\n', text.size() / 3) + 1,
                                text.find('\n', text.size() * 2 / 3) + 1, text.size()};
    for (std::size_t p = 0; p + 1 < std::size(cuts); ++p) {
        pieces.emplace_back(*collator);
        pieces.back().SetCounting(true);
        // The number is the piece's place in the text. The merges below run out of that order, and
        // the earliest spelling still has to win.
        pieces.back().SetPiece(static_cast<std::uint32_t>(p));
        WordListBuilder(pieces.back()).Feed(text.substr(cuts[p], cuts[p + 1] - cuts[p]));
    }
    // The last piece takes in the earlier ones, so its own spelling has to give way wherever an
    // earlier piece met the same word.
    pieces[2].Merge(std::move(pieces[0]));
    pieces[2].Merge(std::move(pieces[1]));
    EXPECT_EQ(counted(pieces[2]), "") << "pieces merged";

    for (const auto mode :
         {ParallelCollector::Mode::SharedIndex, ParallelCollector::Mode::OwnCollections}) {
        ParallelCollector collector(*collator, 3, true, 4096, 0, mode);
        std::size_t at = 0;
        // Hands out the text in buffers of whatever size is asked for, so words may be split
        // between two calls; once the text is used up it returns 0.
        collector.ReadInput([&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(size, text.size() - at);
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return n;
        });
        EXPECT_EQ(firstDifference(collector.Collected().Finish(3).CountedListText()), "")
            << "on three cores, mode " << static_cast<int>(mode);
    }
}

// Pieces collected apart and merged in any order give the collection of the
// whole text: the same list, count and counts, the earliest spelling winning.
TEST(Merge, PiecesInAnyOrderGiveTheWholeText) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    // This generator runs on through all the rounds, so a failing seed tried alone gets the same
    // lines but may get other cuts and another merge order.
    std::mt19937 rng(3);
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        testing::RandomText random(seed);
        const std::vector<std::string> lines = random.Lines(300);
        WordCollection whole(*collator);
        whole.SetCounting(true);
        WordListBuilder wholeBuilder(whole);
        for (const std::string& line : lines) {
            wholeBuilder.ScanLine(line);
        }
        // Cut the lines into pieces, some of them empty.
        const int pieces = std::uniform_int_distribution<int>(1, 9)(rng);
        std::vector<WordCollection> collections;
        std::size_t at = 0;
        for (int p = 0; p < pieces; ++p) {
            collections.emplace_back(*collator);
            collections.back().SetCounting(true);
            collections.back().SetPiece(static_cast<std::uint32_t>(p));
            // The last piece takes all the lines that are left, so none is lost. For the others
            // the range includes `at` itself, which is how an empty piece comes about.
            const std::size_t end =
                p + 1 == pieces ? lines.size()
                                : std::uniform_int_distribution<std::size_t>(at, lines.size())(rng);
            // The builder works on an element of the vector, so it must be gone before the next
            // emplace_back, which may move the elements elsewhere.
            WordListBuilder builder(collections.back());
            for (; at < end; ++at) {
                builder.ScanLine(lines[at]);
            }
        }
        // The piece number was set before the shuffle and travels with its collection, so the
        // place in the vector no longer tells the place in the text.
        std::shuffle(collections.begin(), collections.end(), rng);
        // The target is whichever piece the shuffle put first; with a single piece there is
        // nothing to merge.
        for (std::size_t p = 1; p < collections.size(); ++p) {
            collections[0].Merge(std::move(collections[p]));
        }
        const FinishedWords merged = Finished(collections[0]);
        const FinishedWords expected = Finished(whole);
        ASSERT_EQ(merged.RawWords(), expected.RawWords()) << "seed " << seed;
        ASSERT_EQ(merged.CountedListText(), expected.CountedListText()) << "seed " << seed;
        ASSERT_EQ(merged.ListText(), expected.ListText()) << "seed " << seed;
    }
}

// A merge after a read cannot be written: only a collection merges, only a
// finished one is read, and finishing takes the collection itself.
template <class T>
concept Merges = requires(T& into, WordCollection&& other) {
    into.Merge(std::move(other));
};
template <class T>
concept FinishesInPlace = requires(T& collection) {
    // `collection` is an lvalue here, so this asks whether Finish can be called without std::move.
    // Nothing is run; only the types count.
    collection.Finish(1u);
};
static_assert(Merges<WordCollection>);
static_assert(!Merges<FinishedWords>);
static_assert(!FinishesInPlace<WordCollection>);
// The positive half of the check above: on an rvalue Finish must compile and return FinishedWords
// by value, not a reference into the used-up collection.
static_assert(requires(WordCollection && c) {
    { std::move(c).Finish(1u) } -> std::same_as<FinishedWords>;
});

}  // namespace
}  // namespace orvel
