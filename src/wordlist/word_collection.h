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
#include "byte_arena.h"
#include "collator.h"
#include "word_fingerprint.h"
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
    // The index is in parts chosen by a hash of the word: the capital group's
    // parts, then the small group's. Parts never share a word.
    static constexpr unsigned PartBits = 6;
    static constexpr std::size_t IndexParts = std::size_t{1} << PartBits;  // of each group
    static constexpr std::size_t Parts = 2 * IndexParts;

    using Fingerprint = WordFingerprint;

    // The words of one piece of text, sorted by the part of the index each
    // belongs to, so that different parts can be collected on different
    // threads at once (CollectPart). Words are of ASCII letters only, as the
    // scanner hands them on. A word of up to eight letters is held whole in
    // a 16-byte record, which is most words: half the memory a view and a
    // fingerprint take, and collecting it never reads the text again. A
    // longer word is a view: the words' bytes, with 8 readable bytes after
    // each, must stay until the piece is collected.
    class PartedWords {
      public:
        // Runs for every word the scanner finds.
        ORVEL_HOT_INLINE void Add(std::string_view paddedWord) {
            ++words_;
            if (paddedWord.empty()) {
                return;
            }
            const Fingerprint print = FingerprintOfLetters(paddedWord);
            const bool small = static_cast<unsigned char>(paddedWord.front()) >= 97;
            std::vector<Record>& part =
                parts_[(small ? IndexParts : 0) + (print.hash >> (64 - PartBits))];
            if (paddedWord.size() <= 8) {
                part.push_back({print.hash, fingerprint::Head(fingerprint::Load8(paddedWord.data()),
                                                              paddedWord.size())});
            } else {
                part.push_back({print.hash, LongWord | paddedWord.size()});
                part.push_back({reinterpret_cast<std::uintptr_t>(paddedWord.data()), 0});
            }
        }
        // Empties it and keeps its memory for the next piece.
        void Clear();
        std::int64_t Words() const { return words_; }

      private:
        friend class WordCollection;
        // A word's hash, then its letters as they stand (zero-padded; letters
        // are never zero), or LongWord and its length, and then a record of
        // where its letters are and a zero.
        struct Record {
            std::uint64_t hash;
            std::uint64_t word;
        };
        static constexpr std::uint64_t LongWord = std::uint64_t{1} << 63;
        std::vector<Record> parts_[Parts];
        std::int64_t words_ = 0;
    };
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
    // The index of some of a group's words: the lowered form of every word
    // it holds, which of them are not in the group's set yet, their counts
    // and where they were first met.
    class Index {
      public:
        // An index starts with one free slot in each table, so that a lookup
        // needs no test for an index without slots.
        Index() : shortSlots_(1), shortEntries_(1), slots_(1), tails_(1) {}
        explicit Index(const std::shared_ptr<BlockPool>& pool)
            : shortSlots_(1, 0, PoolAllocator<std::uint64_t>(pool)),
              shortEntries_(1, 0, PoolAllocator<std::uint32_t>(pool)),
              slots_(1, Slot{}, PoolAllocator<Slot>(pool)),
              tails_(1, 0, PoolAllocator<std::uint64_t>(pool)),
              entries_(PoolAllocator<Entry>(pool)),
              storage_(pool) {}
        void Collect(std::string_view word, Fingerprint print, std::uint32_t piece, bool counting);
        // Collect for a word of ASCII letters only: the lookup that runs for
        // nearly every word met.
        template <bool Counting>
        void CollectLetters(std::string_view word, Fingerprint print, std::uint32_t piece);
        // Fetches ahead what looking up a word with this hash reads, in the
        // table of short words or that of the others.
        void Prefetch(bool isShort, std::uint64_t hash) const;
        void CollectAll(std::span<const PartedWords::Record> words, std::uint32_t piece,
                        bool counting);
        // Takes in the words of other and leaves it empty.
        void Merge(Index&& other);
        std::int64_t CountOf(std::uint32_t entry) const { return entries_[entry].count; }
        std::size_t Size() const { return entries_.size(); }
        // Calls add(spelling, entry) for each word not handed out before.
        template <class Add>
        void HandOutWaiting(Add&& add) {
            for (; waitingFrom_ < entries_.size(); ++waitingFrom_) {
                add(entries_[waitingFrom_].spelling(), waitingFrom_);
            }
        }
        bool HandedOut() const { return waitingFrom_ > 0; }
        std::size_t Waiting() const { return entries_.size() - waitingFrom_; }

      private:
        // Two tables with open addressing. A word of up to eight letters is
        // all in its first eight lowered bytes, zero-padded: its slot holds
        // just them (zero marks a free slot), so that the table of most words
        // is small enough to stay in cache, and a lookup is one comparison.
        // A longer word has a 16-byte slot: 24 bits of the hash, the length
        // (capped at 255), the number of the entry plus one (zero marks a free
        // slot), and the first eight lowered bytes; the next eight lie beside
        // it (tails_), its entry holds the rest.
        struct Slot {
            std::uint64_t key = 0;
            std::uint64_t head = 0;  // zero-padded
        };
        struct Entry {
            std::uint64_t hash;
            const char* lowered;  // the lowered form, then the spelling
            std::uint32_t length;
            std::uint32_t piece;  // where the spelling was met
            std::int64_t count;
            std::string_view spelling() const { return {lowered + length, length}; }
        };
        // Whether a word goes to the table of short words: its first eight
        // lowered bytes, zero-padded, tell it from every other word. A
        // (non-empty) word that ends with a zero byte goes to the other.
        static bool IsShort(std::string_view word) { return word.size() <= 8 && word.back() != 0; }
        static std::uint64_t TagOf(Fingerprint print, std::size_t length);
        // The slot of the word in its table, or the free slot where it
        // belongs.
        std::size_t Probe(std::string_view word, Fingerprint print, bool& found) const;
        // Whether the longer word in slot, whose tag and first eight letters
        // are the word's, is the word.
        bool SameAfterHead(std::string_view word, std::size_t slot, std::uint64_t key) const;
        template <bool Counting>
        void CollectLong(std::string_view word, Fingerprint print, std::uint32_t piece);
        // Adds a word that is not held; slot is the free slot where it belongs.
        void AddNew(std::string_view word, const Fingerprint& print, std::size_t slot,
                    std::uint32_t piece);
        // The number of the entry of the word in slot of its table.
        std::uint32_t EntryAt(bool isShort, std::size_t slot) const {
            return isShort ? shortEntries_[slot] - 1
                           : static_cast<std::uint32_t>(slots_[slot].key) - 1;
        }
        // Whether one more word needs more slots in its table first.
        bool Full(bool isShort) const;
        // Probe, after growing when a new word would make its table too full.
        std::size_t Locate(std::string_view word, Fingerprint print, bool& found);
        void Insert(std::string_view word, Fingerprint print, std::size_t slot, std::uint32_t piece,
                    std::int64_t count);
        void Grow(bool isShort);
        template <bool Counting>
        void CollectRecords(std::span<const PartedWords::Record> words, std::uint32_t piece);

        std::vector<std::uint64_t, PoolAllocator<std::uint64_t>> shortSlots_;
        std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> shortEntries_;  // entry plus one
        std::size_t shortMask_ = 0;  // the number of short slots less one
        std::size_t shortWords_ = 0;
        std::vector<Slot, PoolAllocator<Slot>> slots_;
        // Beside each slot, lowered letters 9 to 16 of its word (zero-padded): a
        // word of up to sixteen letters is found without its entry.
        std::vector<std::uint64_t, PoolAllocator<std::uint64_t>> tails_;
        std::size_t mask_ = 0;                              // the number of slots less one
        std::vector<Entry, PoolAllocator<Entry>> entries_;  // every word, in the order first met
        std::size_t waitingFrom_ = 0;  // entries from here on are not in the set yet
        ByteArena storage_;            // lowered forms and spellings
    };

    // One group: its ordered set and its words' index, in parts chosen by the
    // hash, so that collections merge part by part on several threads.
    class Group {
      public:
        static constexpr unsigned EntryBits = 32 - PartBits;  // a tag: part, then entry

        Group(const Collator& collator, const std::shared_ptr<BlockPool>& pool) : set_(collator) {
            parts_.reserve(std::size_t{1} << PartBits);
            for (std::size_t p = 0; p < (std::size_t{1} << PartBits); ++p) {
                parts_.emplace_back(pool);
            }
        }
        void Collect(std::string_view word, Fingerprint print, std::uint32_t piece, bool counting) {
            PartFor(print.hash).Collect(word, print, piece, counting);
        }
        Index& PartFor(std::uint64_t hash) { return parts_[hash >> (64 - PartBits)]; }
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
            return parts_[tag >> EntryBits].CountOf(tag & ((1u << EntryBits) - 1));
        }

      private:
        WordSet set_;
        std::vector<Index> parts_;
    };

    template <bool Counting>
    void CollectLetterWords(std::span<const std::string_view> words);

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
