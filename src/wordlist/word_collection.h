// WordCollection: the state of one run, the distinct words in two groups and
// the count of all words.
//
// A word whose first byte is a capital goes to UpperWordList, one whose first
// byte is a small letter (97 and up) to WordList. Within a group the first
// form met of a word stays; later case variants are counted, not stored.
//
// How it stays fast: sameness is "the same letters, case ignored" (collator.h),
// so a hash of the lowered letters decides whether a word is new without the
// collator. New words wait aside; they get their sort key and their place in
// the ordered set when the sets are next read, all in one sort. The result is
// exactly that of inserting every word into the sets by binary search as it
// comes, which the tests check against a plain implementation of that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_arena.h"
#include "collator.h"
#include "word_set.h"

namespace orvel {

class WordCollection {
  public:
    explicit WordCollection(const Collator& collator);
    WordCollection(WordCollection&&) noexcept = default;
    WordCollection& operator=(WordCollection&&) noexcept = default;

    void CollectWord(std::string_view word);

    const WordSet& UpperWordList() const;
    const WordSet& WordList() const;
    std::int64_t RawWords() const { return rawWords_; }

    // The capital group's text followed by the small group's, each word + CR LF.
    std::string ListText() const;

  private:
    // One group: its ordered set, the lowered form of every word it holds or
    // has waiting, and the words still waiting for their place in the set.
    class Group {
      public:
        explicit Group(const Collator& collator) : set_(collator) {}
        void Collect(std::string_view word, std::uint64_t hash, std::string_view lowered);
        const WordSet& Set(const Collator& collator);

      private:
        struct Slot {
            std::uint64_t hash = 0;
            const char* lowered = nullptr;  // nullptr: free
            std::size_t length = 0;
        };
        void Grow();

        WordSet set_;
        std::vector<Slot> slots_;
        std::size_t used_ = 0;
        std::vector<std::string_view> waiting_;  // first spellings of new words
        ByteArena storage_;                      // lowered forms and spellings
    };

    const Collator* collator_;
    mutable Group upper_;
    mutable Group lower_;
    std::int64_t rawWords_ = 0;
    std::string lowered_;
};

// The hash of a byte string that the collection indexes words by.
std::uint64_t HashBytes(std::string_view bytes);

}  // namespace orvel
