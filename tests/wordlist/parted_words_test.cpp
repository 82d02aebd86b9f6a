#include "wordlist/index/parted_words.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "wordlist/index/known_words.h"

namespace orvel {
namespace {

// Words of ASCII letters, each stored with the 8 readable bytes after it
// that the scanner guarantees.
class PaddedWords {
  public:
    PaddedWords(std::uint64_t seed, std::size_t count) {
        std::uint64_t state = seed;
        const auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<std::uint32_t>(state >> 33);
        };
        std::vector<std::string> words;
        for (std::size_t k = 0; k < count; ++k) {
            // Every tenth word again, so parts see repeats; lengths 1 to 20
            // cover short words and the three records of longer ones.
            if (k % 10 == 9 && !words.empty()) {
                words.push_back(words[next() % words.size()]);
                continue;
            }
            std::string word(1 + next() % 20, 'a');
            for (char& c : word) {
                c = static_cast<char>((next() % 2 ? 'a' : 'A') + next() % 26);
            }
            words.push_back(word);
        }
        for (const std::string& word : words) {
            offsets_.push_back(text_.size());
            text_ += word;
            text_.append(8, '\0');
        }
        sizes_.reserve(words.size());
        for (const std::string& word : words) {
            sizes_.push_back(word.size());
        }
    }
    std::size_t Count() const { return sizes_.size(); }
    std::string_view operator[](std::size_t k) const {
        return std::string_view(text_.data() + offsets_[k], sizes_[k]);
    }

  private:
    std::string text_;
    std::vector<std::size_t> offsets_, sizes_;
};

// The words a part's records hold, in their order.
std::vector<std::string> WordsOf(std::span<const PartedWords::Record> records) {
    std::vector<std::string> words;
    for (std::size_t k = 0; k < records.size();) {
        const PartedWords::Record r = records[k];
        if (PartedWords::IsLong(r)) {
            words.emplace_back(PartedWords::LongLetters(&records[k]), PartedWords::LongLength(r));
            k += PartedWords::kLongRecords;
        } else {
            std::string word(PartedWords::ShortLength(r), '\0');
            for (std::size_t b = 0; b < word.size(); ++b) {
                word[b] = static_cast<char>(r >> (8 * b));
            }
            words.push_back(word);
            ++k;
        }
    }
    return words;
}

// Each piece's words come back from the parts whole and in their order:
// none lost in a line still waiting when the piece is sealed, none twice,
// the same word always in the same part, and nothing left from the piece
// before. Pieces of many words fill many lines of every part; a piece of a
// few leaves each part's line part-filled; an empty word counts but is not
// kept.
TEST(PartedWordsTest, EveryWordReachesOnePartInOrderPieceAfterPiece) {
    KnownWords known;  // votes, never ended: no word is left out
    PartedWords parted;
    std::map<std::string, std::size_t> partOf;
    for (const auto& [seed, count] : {std::pair{1u, 20000u}, {2u, 37u}, {3u, 5000u}}) {
        SCOPED_TRACE(seed);
        const PaddedWords words(seed, count);
        parted.Clear();
        for (std::size_t k = 0; k < words.Count(); ++k) {
            parted.AddVoting(words[k], known);
        }
        parted.AddVoting(std::string_view("\0\0\0\0\0\0\0\0", 0), known);
        parted.Seal();
        EXPECT_EQ(parted.Words(), static_cast<std::int64_t>(words.Count()) + 1);

        // Where in the piece each part's words stand, matched in order.
        std::vector<bool> seen(words.Count(), false);
        for (std::size_t p = 0; p < index_layout::kParts; ++p) {
            std::size_t next = 0;
            for (const std::string& word : WordsOf(parted.Part(p))) {
                while (next < words.Count() && (seen[next] || words[next] != word)) {
                    ++next;
                }
                ASSERT_LT(next, words.Count()) << "part " << p << ": " << word << " out of order";
                seen[next] = true;
                EXPECT_EQ(partOf.try_emplace(word, p).first->second, p) << word << " in two parts";
            }
        }
        for (std::size_t k = 0; k < words.Count(); ++k) {
            EXPECT_TRUE(seen[k]) << "word " << k << " (" << words[k] << ") lost";
        }
    }
}

// Padded copies of words, each with the 8 readable bytes after it.
std::vector<std::string> Padded(std::initializer_list<std::string_view> words) {
    std::vector<std::string> padded;
    for (const std::string_view word : words) {
        padded.push_back(std::string(word) + std::string(8, '\0'));
    }
    return padded;
}

// All the words the parts hold.
std::multiset<std::string> AllWords(const PartedWords& parted) {
    std::multiset<std::string> all;
    for (std::size_t p = 0; p < index_layout::kParts; ++p) {
        for (std::string& word : WordsOf(parted.Part(p))) {
            all.insert(std::move(word));
        }
    }
    return all;
}

// A piece of padded words into parted, each word added as how says.
enum class Adding { kVoting, kUnlessKnown, kCountingKnown };
void AddPiece(PartedWords& parted, KnownWords& known, const std::vector<std::string>& words,
              Adding how) {
    parted.Clear();
    for (const std::string& word : words) {
        const std::string_view view(word.data(), word.size() - 8);
        switch (how) {
            case Adding::kVoting:
                parted.AddVoting(view, known);
                break;
            case Adding::kUnlessKnown:
                parted.AddUnlessKnown(view, known);
                break;
            case Adding::kCountingKnown:
                parted.AddCountingKnown(view, known);
                break;
        }
    }
    parted.Seal();
}

// A word becomes known only once a piece it won a slot in more than once has
// ended, exactly as spelt; a piece scanned then leaves out only such short
// words, and still counts them. A piece that is voted on keeps every word.
TEST(PartedWordsTest, AWordKnownFromAnEndedPieceIsLeftOutLater) {
    KnownWords known;
    PartedWords parted;
    const auto add = [&](const std::vector<std::string>& words, bool voting) {
        AddPiece(parted, known, words, voting ? Adding::kVoting : Adding::kUnlessKnown);
    };
    // "everlasting" is longer than a record holds; "of" is met once.
    const std::vector<std::string> first =
        Padded({"the", "the", "of", "the", "everlasting", "everlasting", "everlasting"});
    const std::vector<std::string> later = Padded({"the", "The", "of", "everlasting", "the"});

    known.StartPiece();
    add(first, true);
    EXPECT_EQ(AllWords(parted),
              std::multiset<std::string>(
                  {"the", "the", "of", "the", "everlasting", "everlasting", "everlasting"}));
    add(later, false);  // voted on, but that piece has not ended
    EXPECT_EQ(AllWords(parted).count("the"), 2u);

    known.StartPiece();
    add(first, true);
    known.EndPiece();
    add(later, false);
    EXPECT_EQ(AllWords(parted), std::multiset<std::string>({"The", "of", "everlasting"}));
    EXPECT_EQ(parted.Words(), 5);

    // A piece voted on and not ended teaches nothing, and what is known stays.
    known.StartPiece();
    add(Padded({"of", "of", "of"}), true);
    add(later, false);
    EXPECT_EQ(AllWords(parted), std::multiset<std::string>({"The", "of", "everlasting"}));
}

// Counting, a known word left out is counted by the table instead, once its
// piece is known to be filed; its count stays when its slot comes to hold
// another word. A piece that will not be filed counts nothing.
TEST(PartedWordsTest, AKnownWordLeftOutIsCountedAndItsCountKept) {
    KnownWords known;
    PartedWords parted;
    const auto add = [&](const std::vector<std::string>& words, bool voting) {
        AddPiece(parted, known, words, voting ? Adding::kVoting : Adding::kCountingKnown);
    };
    const auto counts = [&] {
        std::map<std::string, std::uint64_t> all;
        known.ForEachCount([&](PartedWords::Record record, std::uint64_t count) {
            all[WordsOf(std::span(&record, 1)).front()] += count;
        });
        return all;
    };
    known.StartPiece();
    add(Padded({"the", "the", "of"}), true);
    known.EndPiece();
    add(Padded({"the", "of", "the", "the"}), false);
    EXPECT_EQ(AllWords(parted), std::multiset<std::string>({"of"}));
    EXPECT_EQ(parted.Words(), 4);
    EXPECT_TRUE(counts().empty());  // not known yet to be filed
    known.EndCounting(true);
    EXPECT_EQ(counts(), (std::map<std::string, std::uint64_t>{{"the", 3}}));
    add(Padded({"the", "the"}), false);  // after the end of its text
    known.EndCounting(false);
    EXPECT_EQ(counts(), (std::map<std::string, std::uint64_t>{{"the", 3}}));

    // A word that wins the slot of "the" takes it, and what "the" was
    // counted stays: three-letter words are tried until one shares its slot.
    std::uint64_t met = 3;
    bool taken = false;
    for (char a = 'a'; a <= 'z' && !taken; ++a) {
        for (char b = 'a'; b <= 'z' && !taken; ++b) {
            for (char c = 'a'; c <= 'z' && !taken; ++c) {
                const std::string word{a, b, c};
                known.StartPiece();
                add(Padded({word, word}), true);
                known.EndPiece();
                add(Padded({"the"}), false);
                known.EndCounting(true);
                if (AllWords(parted).empty()) {
                    ++met;  // still known: counted
                } else {
                    taken = true;
                }
            }
        }
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(counts(), (std::map<std::string, std::uint64_t>{{"the", met}}));
}

}  // namespace
}  // namespace orvel
