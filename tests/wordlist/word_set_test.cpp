// WordSet: finding, adding and the growth rule of the ordered set.
#include "wordlist/order/word_set.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wordlist/order/collator.h"

namespace orvel {
namespace {

// Checks, under English collation, the positions a WordSet gives when words are found or added,
// and the steps in which its capacity grows.
class EnglishSet : public ::testing::Test {
  protected:
    std::unique_ptr<Collator> collator_ = MakeCollator("en_US.UTF-8");
};

TEST_F(EnglishSet, FindIndexOfAndAdd) {
    WordSet set(*collator_);
    EXPECT_FALSE(set.Find("lamp").found);
    // For a missing word the position is where it would be inserted.
    EXPECT_EQ(set.Find("lamp").position, 0);
    EXPECT_EQ(set.IndexOf("lamp"), -1);
    EXPECT_EQ(set.Add("lamp"), 0);
    EXPECT_EQ(set.Add("abel"), 0);
    EXPECT_EQ(set.Add("zeal"), 2);
    // The set is abel, lamp, zeal here, so "oil" goes in at 2 and moves "zeal" to 3.
    EXPECT_EQ(set.Add("oil"), 2);
    // An equal word (case ignored) leaves the set as it is and gives its position.
    EXPECT_EQ(set.Add("OIL"), 2);
    EXPECT_EQ(set.Count(), 4);
    EXPECT_EQ(set.WordAt(2), "oil");
    EXPECT_EQ(set.IndexOf("ZEAL"), 3);
    const WordSet::FindResult between = set.Find("m");
    EXPECT_FALSE(between.found);
    EXPECT_EQ(between.position, 2);  // after abel and lamp
    EXPECT_EQ(set.Find("zzz").position, 4);
    EXPECT_EQ(set.Text(), "abel\r\nlamp\r\noil\r\nzeal\r\n");
    EXPECT_THROW(set.WordAt(4), std::out_of_range);
    EXPECT_EQ(WordSet(*collator_).Text(), "");
}

TEST_F(EnglishSet, CapacityFollowsTheGrowthRule) {
    // Four times as much up to 256, then a quarter more, rounded down: 625 + 156 = 781. The 977th
    // word brings the last step, to 1220, which holds all 1100.
    const std::vector<std::int32_t> expected = {4, 16, 64, 256, 320, 400, 500, 625, 781, 976, 1220};
    std::vector<std::int32_t> seen;
    WordSet set(*collator_);
    EXPECT_EQ(set.Capacity(), 0);
    std::int32_t last = 0;
    for (int i = 0; i < 1100; ++i) {
        std::string w;
        // Digits in base 26, lowest first: 0 gives "a", 26 gives "ab". No two numbers share a
        // word, so every Add makes the set longer.
        for (int n = i; n > 0 || w.empty(); n /= 26) {
            w.push_back(static_cast<char>('a' + n % 26));
        }
        set.Add(w);
        if (set.Capacity() != last) {
            last = set.Capacity();
            seen.push_back(last);
        }
    }
    EXPECT_EQ(set.Count(), 1100);
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace orvel
