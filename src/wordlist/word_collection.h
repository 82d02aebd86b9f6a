// WordCollection: the state of one run, the distinct words in two groups and
// the count of all words.
//
// A word whose first byte is a capital goes to UpperWordList, one whose first
// byte is a small letter (97 and up) to WordList. Within a group the first
// form met of a word stays; later case variants are counted, not stored.
//
// How it stays fast: sameness is "the same letters, case ignored" (collator.h),
// so the index (word_index.h) decides whether a word is new without the
// collator. New words wait there; they get their sort key and their place in
// the ordered set when the sets are next read, all in one sort (key_sort.h).
// The result is
// exactly that of inserting every word into the sets by binary search as it
// comes, which the tests check against a plain implementation of that.
//
// Collections of different pieces of one text merge into the collection of
// the whole: each word remembers the number of the piece it was first met in
// (SetPiece), and a merge keeps the spelling from the earliest piece. So pieces
// can be collected on several threads, in any order, and merged at the end.
// Or, without a merge, one collection is filled on several threads at once,
// each thread filing the words of its own parts of the index (CollectPart).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "block_pool.h"
#include "collator.h"
#include "index_layout.h"
#include "parted_words.h"
#include "word_fingerprint.h"
#include "word_index.h"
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
    // CollectPaddedWord for each word in turn, for words of ASCII letters only,
    // none of them empty (as the scanner hands them on); the memory each word
    // needs is fetched ahead, so cache misses overlap.
    void CollectPaddedWords(std::span<const std::string_view> words);

    // The number of the piece of text the next words come from (0 at first);
    // pieces are numbered in the order they stand in the text.
    void SetPiece(std::uint32_t piece) { piece_ = piece; }
    // Count how often each word is met (off at first: it costs a memory access
    // per word). Turn on before the first word.
    void SetCounting(bool counting) { counting_ = counting; }
    // How many threads may sort the new words when the sets are read
    // (at first: one for each core).
    void SetThreads(unsigned threads) { threads_ = threads > 0 ? threads : 1; }

    // Takes in the words of other, a collection of other pieces of the same
    // text: for a word both hold, the spelling of the earlier piece stays.
    // Neither collection may have been read yet (its sets or its list text).
    void Merge(WordCollection&& other);
    // Merges every one of others into this collection, on up to threads
    // threads: the same as merging them one by one.
    void MergeAll(std::span<WordCollection* const> others, unsigned threads);
    static constexpr std::size_t IndexParts = index_layout::PartsPerGroup;  // of each group
    static constexpr std::size_t Parts = index_layout::Parts;
    using PartedWords = orvel::PartedWords;

    // Collects the words of piece (the piece's number) that belong to part.
    // Calls for different parts may run at once; for each part the pieces
    // must come in the order they stand in the text. CountWords then adds
    // the piece's words to RawWords (once, whichever thread).
    void CollectPart(std::size_t part, const PartedWords& words, std::uint32_t piece);
    void CountWords(const PartedWords& words) { rawWords_ += words.Words(); }

    const WordSet& UpperWordList() const;
    const WordSet& WordList() const;
    std::int64_t RawWords() const { return rawWords_; }

    // The capital group's text followed by the small group's, each word + CR LF.
    std::string ListText() const;
    // The same lines with each word followed by a tab and how often it was met,
    // all its case variants in its group together (counting must be on).
    std::string CountedListText() const;

  private:
    using Index = WordIndex;
    using Fingerprint = WordFingerprint;

    // One group: its ordered set and its words' index, in parts chosen by the
    // hash, so that collections merge part by part on several threads.
    class Group {
      public:
        Group(const Collator& collator, const std::shared_ptr<BlockPool>& pool) : set_(collator) {
            parts_.reserve(index_layout::PartsPerGroup);
            for (std::size_t p = 0; p < index_layout::PartsPerGroup; ++p) {
                parts_.emplace_back(pool);
            }
        }
        void Collect(std::string_view word, Fingerprint print, std::uint32_t piece, bool counting) {
            PartFor(print.hash).Collect(word, print, piece, counting);
        }
        Index& PartFor(std::uint64_t hash) { return parts_[index_layout::PartOf(hash)]; }
        Index& Part(std::size_t p) { return parts_[p]; }
        // The set, once the words not in it yet are: sorted on up to threads threads.
        const WordSet& Set(const Collator& collator, unsigned threads);
        // Merges part p of each of others into part p of this group.
        void MergePart(std::size_t p, std::span<Group* const> others);
        std::size_t Parts() const { return parts_.size(); }
        std::size_t Waiting() const {
            std::size_t n = 0;
            for (const Index& part : parts_) {
                n += part.Waiting();
            }
            return n;
        }
        bool Read() const;
        std::int64_t CountOf(std::uint32_t tag) const {
            return parts_[index_layout::PartOfTag(tag)].CountOf(index_layout::EntryOfTag(tag));
        }

      private:
        WordSet set_;
        std::vector<Index> parts_;
    };

    // Files the waiting words of both groups into their sets, the two groups
    // side by side when there are threads to spare.
    void ReadSets() const;

    Group& GroupOf(std::string_view word) {
        return static_cast<unsigned char>(word.front()) >= 97 ? lower_ : upper_;
    }

    const Collator* collator_;
    std::shared_ptr<BlockPool> pool_;  // the memory of the index, shared by its parts
    mutable Group upper_;
    mutable Group lower_;
    std::int64_t rawWords_ = 0;
    std::uint32_t piece_ = 0;
    bool counting_ = false;
    unsigned threads_;
    std::string scratch_;  // a word copied out with padding, for CollectWord
};

}  // namespace orvel
