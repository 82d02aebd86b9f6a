// The key sort: sets large enough to be keyed and sorted on several threads
// come out as on one, in the collator's order.
#include "wordlist/index/key_sort.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/order/collator.h"
#include "wordlist/order/word_set.h"

namespace orvel {
namespace {

// Sets large enough to be keyed and sorted on several threads: in the root
// order, words of small letters sort as their letters do.
TEST(LargeSets, SortedOnManyThreadsAsOnOne) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    std::mt19937 rng(8);
    std::vector<std::string> words;
    for (int i = 0; i < 300000; ++i) {
        std::string w;
        const int length = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int k = 0; k < length; ++k) {
            w.push_back(static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(rng)));
        }
        words.push_back(w);
    }
    WordCollection collection(*collator);
    for (const std::string& w : words) {
        collection.CollectWord(w);
    }
    const FinishedWords finished = std::move(collection).Finish(CoresOfThisMachine());
    std::vector<std::string> expected = words;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_GT(expected.size(), 200000u);
    std::string text;
    for (const std::string& w : expected) {
        text += w + "\r\n";
    }
    EXPECT_EQ(finished.ListText(), text);
}

// Mixed case, long shared beginnings (keys alike in their first bytes) and
// locales with tailored letters: one thread and many give the same list, and
// every set is in the collator's order.
class LargeMixedSets : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeMixedSets, SortedOnManyThreadsAsOnOne) {
    const std::unique_ptr<Collator> collator = MakeCollator(GetParam());
    std::mt19937 rng(11);
    const auto letter = [&] {
        const int k = std::uniform_int_distribution<int>(0, 51)(rng);
        return static_cast<char>(k < 26 ? 'a' + k : 'A' + k - 26);
    };
    const std::string beginnings[] = {"", "", "Chochol", "aaaaaaaaa", "Thequickbrown"};
    WordCollection oneCollection(*collator);
    WordCollection manyCollection(*collator);
    oneCollection.SetCounting(true);
    manyCollection.SetCounting(true);
    for (int i = 0; i < 250000; ++i) {
        std::string w = beginnings[std::uniform_int_distribution<int>(0, 4)(rng)];
        const int length = std::uniform_int_distribution<int>(1, 10)(rng);
        for (int k = 0; k < length; ++k) {
            w.push_back(letter());
        }
        oneCollection.CollectWord(w);
        manyCollection.CollectWord(w);
    }
    const FinishedWords one = std::move(oneCollection).Finish(1);
    const FinishedWords many = std::move(manyCollection).Finish(6);
    ASSERT_GT(one.WordList().Count(), 65536);
    EXPECT_EQ(many.ListText(), one.ListText());
    // The lines, and the counted lines, written on several threads.
    EXPECT_EQ(many.ListText(6), one.ListText());
    EXPECT_EQ(many.CountedListText(6), one.CountedListText());
    for (const WordSet* set : {&one.UpperWordList(), &one.WordList()}) {
        for (std::int32_t i = 1; i < set->Count(); ++i) {
            ASSERT_LT(collator->Compare(set->WordAt(i - 1), set->WordAt(i)), 0)
                << set->WordAt(i - 1) << " before " << set->WordAt(i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LargeMixedSets,
                         ::testing::Values("C", "en_US", "sv_SE", "cs_CZ", "lt_LT"));

}  // namespace
}  // namespace orvel
