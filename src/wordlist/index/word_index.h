// WordIndex: one part of a group's index, every word it holds (case
// ignored), with its spelling, its count and the piece where it was first met.
//
// Sameness is "the same letters, case ignored", so a word's fingerprint
// (word_fingerprint.h) decides whether it is new without the collator. Two
// tables with open addressing: a word of up to eight letters is all in its
// first eight lowered bytes, so its slot holds just them, the table of most
// words stays small enough for the cache, and a lookup is one comparison. A
// longer word has a 16-byte slot with a key (index_layout.h says what it
// holds) and its first eight lowered bytes; the next eight lie beside it, its
// entry holds the rest. The lookups that run for nearly every word met, and
// the batches that fetch their slots ahead, live here and in word_index.cpp.
//
// When counting, how often a word was met since its entry last took it in is
// kept beside its slot, in a table of 32-bit counts with the slots' layout:
// the lookup fetches it ahead with the slot, and a word met again costs no
// visit to its entry. Counts move with their slots when a table grows and go
// into the entries' counts (FoldCounts) before those are read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "wordlist/index/byte_arena.h"
#include "wordlist/index/page_pool.h"
#include "wordlist/index/parted_words.h"
#include "wordlist/index/word_fingerprint.h"

namespace orvel {

class WordIndex {
  public:
    using Fingerprint = WordFingerprint;

    // An index starts with one free slot in each table, so that a lookup
    // needs no test for an index without slots.
    WordIndex()
        : shortSlots_(1),
          shortEntries_(1),
          shortCounts_(1),
          slots_(1),
          tails_(1),
          homes_(1),
          counts_(1) {}
    // The tables that find words from tables, the entries and spellings,
    // which only grow at their ends, from bulk.
    WordIndex(const std::shared_ptr<PagePool>& tables, const std::shared_ptr<PagePool>& bulk)
        : shortSlots_(1, 0, PoolAllocator<std::uint64_t>(tables)),
          shortEntries_(1, 0, PoolAllocator<std::uint32_t>(tables)),
          shortCounts_(1, 0, PoolAllocator<std::uint32_t>(tables)),
          slots_(1, Slot{}, PoolAllocator<Slot>(tables)),
          tails_(1, 0, PoolAllocator<std::uint64_t>(tables)),
          homes_(1, 0, PoolAllocator<std::uint32_t>(tables)),
          counts_(1, 0, PoolAllocator<std::uint32_t>(tables)),
          entries_(PoolAllocator<Entry>(bulk)),
          entryCounts_(PoolAllocator<std::int64_t>(bulk)),
          storage_(bulk) {}
    explicit WordIndex(const std::shared_ptr<PagePool>& pool) : WordIndex(pool, pool) {}

    // Count how often each word is met (off at first). Set before the first word.
    void SetCounting(bool counting) { counting_ = counting; }

    // Any word, with 8 readable bytes after its end.
    void CollectWord(std::string_view word, Fingerprint print, std::uint32_t piece);
    // The records of one part of parted words.
    void CollectRecords(std::span<const PartedWords::Record> words, std::uint32_t piece);
    // A batch of words (ASCII letters only, none empty, 8 readable bytes
    // after each), each into its part of parts, which are all index_layout::Parts parts
    // in their order, all counting or none; the memory each word needs is
    // fetched ahead, so cache misses overlap.
    static void CollectBatch(std::span<WordIndex* const> parts,
                             std::span<const std::string_view> words, std::uint32_t piece);
    // count more meetings of a word the index holds, met after it was
    // first met (8 readable bytes after it), before the counts are folded.
    void AddCount(std::string_view word, Fingerprint print, std::int64_t count);
    // Takes in the words of other and leaves it empty: for a word both hold,
    // the spelling of the earlier piece stays.
    void Merge(WordIndex&& other);

    // Adds the counts kept beside the slots to the entries: before CountOf.
    void FoldCounts();
    // Once every word is in: folds the counts and gives back the tables
    // that find words (a sixth of a large index's memory), keeping every
    // entry for ForEachWord and CountOf. The index takes no more words.
    void EndCollecting();
    // How often the word was met, once the counts are folded (counting on).
    std::int64_t CountOf(std::uint32_t entry) const { return entryCounts_[entry]; }
    // Fetches ahead what CountOf(entry) and SpellingOf(entry) read (one
    // entry), for a walk over words in another order than the index's.
    void PrefetchEntry(std::uint32_t entry) const {
        __builtin_prefetch(&entries_[entry]);
        if (counting_) {
            __builtin_prefetch(&entryCounts_[entry]);
        }
    }
    std::size_t Size() const { return entries_.size(); }
    // The bytes of all its words' spellings.
    std::size_t SpellingBytes() const { return spellingBytes_; }
    // The spelling of the word of an entry (also once collecting has ended).
    std::string_view SpellingOf(std::uint32_t entry) const { return entries_[entry].spelling(); }
    // Calls visit(spelling, entry) for each word, in the order first met.
    template <class Visit>
    void ForEachWord(Visit&& visit) const {
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            visit(entries_[e].spelling(), e);
        }
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint64_t head = 0;  // zero-padded
    };
    // 16 bytes: a million words' entries are faulted in as they come, and
    // read again by the finish. The hash of a word is found again from its
    // slot (index_layout.h) or its spelling, its count is kept apart.
    struct Entry {
        const char* letters;  // the spelling, then 8 zero bytes
        std::uint32_t length;
        std::uint32_t piece;  // where the spelling was met
        std::string_view spelling() const { return {letters, length}; }
    };

    // The lookup of a word of ASCII letters only: the one that runs for
    // nearly every word met.
    template <bool Counting>
    void CollectLetterWord(std::string_view word, Fingerprint print, std::uint32_t piece);
    template <bool Counting>
    static void CollectBatchWith(std::span<WordIndex* const> parts,
                                 std::span<const std::string_view> words, std::uint32_t piece);
    // Fetches ahead what looking up a word with this hash reads, in the
    // table of short words or that of the others.
    template <bool Counting>
    void Prefetch(bool isShort, std::uint64_t hash) const;
    // One more meeting of the word in slot of its table.
    void CountAt(bool isShort, std::size_t slot);
    // A count beside a slot went past 2^32 - 1: the entry takes 2^32.
    void CountWrapped(bool isShort, std::size_t slot);
    // The slot of the word in its table, or the free slot where it belongs.
    std::size_t Probe(std::string_view word, Fingerprint print, bool& found) const;
    // Whether the longer word in slot, whose tag and first eight letters
    // are the word's, is the word.
    bool SameAfterHead(std::string_view word, std::size_t slot, std::uint64_t key) const;
    template <bool Counting>
    void CollectLongWord(std::string_view word, Fingerprint print, std::uint32_t piece);
    // Adds a word that is not held; slot is the free slot where it belongs.
    void AddNew(std::string_view word, const Fingerprint& print, std::size_t slot,
                std::uint32_t piece);
    // The number of the entry of the word in slot of its table.
    std::uint32_t EntryAt(bool isShort, std::size_t slot) const;
    // Whether one more word needs more slots in its table first.
    bool Full(bool isShort) const;
    // Probe, after growing when a new word would make its table too full.
    std::size_t Locate(std::string_view word, Fingerprint print, bool& found);
    void Insert(std::string_view word, Fingerprint print, std::size_t slot, std::uint32_t piece,
                std::int64_t count);
    void Grow(bool isShort);
    template <bool Counting>
    void CollectRecordsWith(std::span<const PartedWords::Record> words, std::uint32_t piece);

    std::vector<std::uint64_t, PoolAllocator<std::uint64_t>> shortSlots_;
    std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> shortEntries_;  // entry plus one
    // Beside each short slot, how often its word was met that its entry
    // does not hold yet: as many as slots when counting, else one.
    std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> shortCounts_;
    std::size_t shortMask_ = 0;  // the number of short slots less one
    std::size_t shortWords_ = 0;
    std::vector<Slot, PoolAllocator<Slot>> slots_;
    // Beside each slot, lowered letters 9 to 16 of its word (zero-padded): a
    // word of up to sixteen letters is found without its entry.
    std::vector<std::uint64_t, PoolAllocator<std::uint64_t>> tails_;
    // Beside each slot, the low 32 bits of its word's hash, where its home
    // slot is when the table grows.
    std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> homes_;
    std::vector<std::uint32_t, PoolAllocator<std::uint32_t>> counts_;  // as shortCounts_
    std::size_t mask_ = 0;                              // the number of slots less one
    std::vector<Entry, PoolAllocator<Entry>> entries_;  // every word, in the order first met
    // Beside each entry when counting (else none), how often its word was met
    // that no slot's count holds.
    std::vector<std::int64_t, PoolAllocator<std::int64_t>> entryCounts_;
    ByteArena storage_;  // the spellings
    std::size_t spellingBytes_ = 0;
    bool counting_ = false;
    bool ended_ = false;  // EndCollecting was called
};

}  // namespace orvel
