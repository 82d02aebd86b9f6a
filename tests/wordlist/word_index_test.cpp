// WordIndex: words that look alike to the index (the same tag and home slot,
// the same first letters, or the same letters but for a zero byte at the end)
// stay apart, each with its own count; ending the collecting loses none.
#include "wordlist/index/word_index.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <gtest/gtest.h>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/index/index_layout.h"
#include "wordlist/index/word_fingerprint.h"
#include "wordlist/order/collator.h"

namespace orvel {
namespace {

// Two words of one length that share their first eight (or sixteen) letters,
// the tag of their slot key and the slot a lookup starts from (in any table of
// up to kSlotsSearched slots) look the same to the index; only the letters
// after those tell them apart. Found by search, so the pair collides whatever
// the hash and the layout are.
constexpr std::size_t kSlotsSearched = 4096;

struct PlaceHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::size_t>& place) const {
        return std::hash<std::uint64_t>{}(place.first ^ place.second * 0x9E3779B97F4A7C15ull);
    }
};

TEST(WordIndex, WordsThatLookAlikeToTheIndexStayApart) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    for (const std::size_t shared : {8u, 16u}) {
        const std::string prefix = std::string("abcdefghijklmnop").substr(0, shared);
        std::unordered_map<std::pair<std::uint64_t, std::size_t>, std::string, PlaceHash> seen;
        std::string first, second;
        for (std::uint32_t n = 0; second.empty(); ++n) {
            std::string word = prefix;
            for (std::uint32_t rest = n, k = 0; k < 5; ++k, rest /= 26) {
                word += static_cast<char>('a' + rest % 26);
            }
            const std::uint64_t hash = FingerprintOf(word).hash;
            const auto [it, fresh] =
                seen.emplace(std::pair(index_layout::SlotTag(hash, word.size()),
                                       index_layout::HomeSlot(hash, kSlotsSearched)),
                             word);
            if (!fresh) {
                first = it->second;
                second = word;
            }
        }
        std::string shouted = first;
        shouted.back() = static_cast<char>(shouted.back() - 'a' + 'A');
        // The same word with a capital at its end is the same word, whichever
        // of the two is met first (and so held) and looked up after.
        for (const bool shoutedFirst : {false, true}) {
            WordCollection collection(*collator);
            collection.SetCounting(true);
            const std::string& held = shoutedFirst ? shouted : first;
            const std::string& other = shoutedFirst ? first : shouted;
            for (const std::string& w : {held, second, other, first}) {
                collection.CollectWord(w);
            }
            const bool firstSorts = first < second;  // small letters of one length: as bytes
            const std::string expected = firstSorts ? held + "\t3\r\n" + second + "\t1\r\n"
                                                    : second + "\t1\r\n" + held + "\t3\r\n";
            EXPECT_EQ(std::move(collection).Finish(CoresOfThisMachine()).CountedListText(),
                      expected)
                << "sharing " << shared << " letters, capital first: " << shoutedFirst;
        }
    }
}

// A short word is known by its first eight bytes, zero-padded: a word that
// ends with a zero byte must still not be taken for the word without it, even
// where both start from one slot of one part of the index (a pair found by
// search, so that it collides whatever the hash is).
TEST(WordIndex, WordsEndingInZeroBytesStayApart) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    const auto place = [](const std::string& word) {
        const std::uint64_t hash = FingerprintOf(word).hash;
        return std::pair(index_layout::PartOf(hash), index_layout::HomeSlot(hash, kSlotsSearched));
    };
    std::string word;
    for (std::uint32_t n = 0; word.empty(); ++n) {
        std::string candidate;
        for (std::uint32_t rest = n, k = 0; k < 5; ++k, rest /= 26) {
            candidate += static_cast<char>('a' + rest % 26);
        }
        if (place(candidate) == place(candidate + '\0')) {
            word = candidate;
        }
    }
    const std::string zero = word + '\0';
    ASSERT_TRUE(index_layout::IsShort(word));  // the two tables, side by side
    ASSERT_FALSE(index_layout::IsShort(zero));
    WordCollection collection(*collator);
    collection.SetCounting(true);
    for (const std::string& w : {word, zero, word}) {
        collection.CollectWord(w);
    }
    const FinishedWords words = std::move(collection).Finish(CoresOfThisMachine());
    ASSERT_EQ(words.WordList().Count(), 2);
    const std::string counted = words.CountedListText();
    EXPECT_NE(counted.find(word + "\t2\r\n"), std::string::npos)
        << ::testing::PrintToString(counted);
    EXPECT_NE(counted.find(zero + "\t1\r\n"), std::string::npos)
        << ::testing::PrintToString(counted);
}

// Ending the collecting gives back the tables that find words: the counts
// kept beside them must reach the entries first, and a word met after that
// is refused rather than held a second time.
TEST(WordIndex, EndingTheCollectingKeepsEveryWordAndCount) {
    WordIndex index(std::make_shared<PagePool>());
    index.SetCounting(true);
    const std::string longWord = "Unsearchablenesses";  // the table of longer words
    for (int round = 0; round < 3; ++round) {
        for (const std::string& w : {std::string("the"), std::string("The"), longWord}) {
            const std::string padded = w + std::string(8, '\0');
            const std::string_view word(padded.data(), w.size());
            index.CollectWord(word, FingerprintOf(word), 0);
        }
    }
    index.EndCollecting();
    std::unordered_map<std::string, std::int64_t> held;
    index.ForEachWord([&](std::string_view spelling, std::size_t entry) {
        held[std::string(spelling)] = index.CountOf(static_cast<std::uint32_t>(entry));
    });
    EXPECT_EQ(held, (std::unordered_map<std::string, std::int64_t>{{"the", 6}, {longWord, 3}}));
    const std::string padded = "the" + std::string(8, '\0');
    const std::string_view again(padded.data(), 3);
    EXPECT_THROW(index.CollectWord(again, FingerprintOf(again), 1), std::logic_error);
    EXPECT_EQ(index.Size(), 2u);
}

// The tables that find words come from one pool, the entries and spellings
// from another, and ending the collecting gives back only the tables.
TEST(WordIndex, TablesAndEntriesComeFromTheirPools) {
    const auto tables = std::make_shared<PagePool>();
    const auto bulk = std::make_shared<PagePool>(false);
    WordIndex index(tables, bulk);
    std::vector<std::string> words;
    for (int k = 0; k < 200000; ++k) {
        std::string w;
        for (int n = k; n > 0 || w.empty(); n /= 26) {
            w += static_cast<char>('a' + n % 26);
        }
        words.push_back(k % 3 == 0 ? w + "longerthaneight" : w);
    }
    for (const std::string& w : words) {
        const std::string padded = w + std::string(8, '\0');
        const std::string_view word(padded.data(), w.size());
        index.CollectWord(word, FingerprintOf(word), 0);
    }
    EXPECT_GT(tables->BytesMapped(), 0u);
    const std::size_t held = bulk->BytesMapped();
    EXPECT_GT(held, 200000 * sizeof(std::uint64_t)) << "the entries are not in their pool";
    index.EndCollecting();
    tables->Trim();
    EXPECT_EQ(tables->BytesMapped(), 0u);
    EXPECT_EQ(bulk->BytesMapped(), held);
    std::size_t seen = 0;
    index.ForEachWord([&](std::string_view spelling, std::size_t entry) {
        EXPECT_EQ(spelling, words[entry]);
        ++seen;
    });
    EXPECT_EQ(seen, words.size());
}

}  // namespace
}  // namespace orvel
