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
#include <span>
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

    // CollectWord for a word with at least 8 readable bytes after its end, as
    // the padded scanner hands words on: read without a copy.
    void CollectPaddedWord(std::string_view word);
    // CollectPaddedWord for each word in turn; the memory each word needs is
    // fetched ahead for the whole batch, so cache misses overlap.
    void CollectPaddedWords(std::span<const std::string_view> words);

    const WordSet& UpperWordList() const;
    const WordSet& WordList() const;
    std::int64_t RawWords() const { return rawWords_; }

    // The capital group's text followed by the small group's, each word + CR LF.
    std::string ListText() const;

    // What the index knows a word by: the hash of its lowered letters and its
    // first eight lowered letters.
    struct Fingerprint {
        std::uint64_t hash;
        std::uint64_t head;
    };

  private:
    // One group: its ordered set, the lowered form of every word it holds or
    // has waiting, and the words still waiting for their place in the set.
    class Group {
      public:
        explicit Group(const Collator& collator) : set_(collator) {}
        void Collect(std::string_view word, Fingerprint print);
        void Insert(std::string_view word, Fingerprint print, std::uint64_t tag, std::size_t slot);
        void Prefetch(std::uint64_t hash) const;
        const WordSet& Set(const Collator& collator);

      private:
        // The index is open addressing over 16-byte slots, so that it stays in
        // cache and a word of up to eight letters is found in its slot alone:
        // a slot holds 24 bits of the hash, the length (capped at 255), the
        // number of the entry plus one (zero marks a free slot), and the first
        // eight lowered bytes. Entries hold the rest.
        struct Slot {
            std::uint64_t key = 0;
            std::uint64_t head = 0;  // zero-padded
        };
        struct Entry {
            std::uint64_t hash;
            const char* lowered;
            std::size_t length;
        };
        void Grow();

        WordSet set_;
        std::vector<Slot> slots_;
        std::vector<Entry> entries_;
        std::vector<std::string_view> waiting_;  // first spellings of new words
        ByteArena storage_;                      // lowered forms and spellings
        std::string loweredScratch_;
    };

    Group& GroupOf(std::string_view word) {
        return static_cast<unsigned char>(word.front()) >= 97 ? lower_ : upper_;
    }

    const Collator* collator_;
    mutable Group upper_;
    mutable Group lower_;
    std::int64_t rawWords_ = 0;
    std::string scratch_;  // a word copied out with padding, for CollectWord
};

}  // namespace orvel
