// KnownWords: words of up to eight letters that one worker of the shared
// index met often in a piece it scanned before and that are in the index for
// good, so that a piece scanned later need not file them again.
//
// A word met again after the piece it was first met in changes nothing the
// index holds but its count: its spelling and its piece are those of the
// first meeting. On a large text about half the words met are among a
// few thousand spellings, and each costs a record written on one core, read
// on another and looked up; a look in a small table of this worker's is
// cheaper than all three.
//
// Learning: while a piece is scanned, each slot of the table keeps the
// spelling most often met there (the majority vote: a spelling met again
// gains a vote, another loses one and takes the slot once it has none).
// Once every word of the piece has gone into its parts (none dropped while
// learning) and the piece is known to be text that will be filed, EndPiece
// makes the spellings that won their slots known. A known spelling is one a
// piece before every later one holds, so dropping it later loses nothing.
// A slot holds one exact spelling (case kept), so it stays in its group.
//
// With counts, a known word left out is counted in its slot once its piece
// is known to be filed, and what a slot counted for a word it no longer
// holds is kept aside; once every piece is filed, every count goes to the
// index (ForEachCount).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "wordlist/scan/hot_inline.h"

namespace orvel {

class KnownWords {
  public:
    static constexpr std::size_t kSlots = 8192;

    // A short word's record (its letters, zero-padded: never zero) and the
    // hash of its lowered letters.
    ORVEL_HOT_INLINE bool Known(std::uint64_t record, std::uint64_t hash) const {
        return known_[SlotOf(record, hash)] == record;
    }
    // The same, counting the meeting of a known word in the piece; once its
    // scan ends, EndCounting keeps or drops the piece's counts.
    ORVEL_HOT_INLINE bool CountIfKnown(std::uint64_t record, std::uint64_t hash) {
        const std::size_t slot = SlotOf(record, hash);
        const bool known = known_[slot] == record;
        pieceCounts_[slot] += known;
        return known;
    }
    // The piece counted since the last EndCounting is text that will be
    // filed (kept), or not: what a piece after the end of a text counted
    // must not count.
    void EndCounting(bool kept) {
        if (kept) {
            for (std::size_t slot = 0; slot < kSlots; ++slot) {
                counts_[slot] += pieceCounts_[slot];
            }
        }
        std::fill_n(pieceCounts_, kSlots, std::uint64_t{0});
    }
    // Once StartPiece is called, for every short word of the piece.
    ORVEL_HOT_INLINE void Vote(std::uint64_t record, std::uint64_t hash) {
        const std::size_t slot = SlotOf(record, hash);
        if (voted_[slot] == record) {
            ++votes_[slot];
        } else if (votes_[slot] == 0) {
            voted_[slot] = record;
            votes_[slot] = 1;
        } else {
            --votes_[slot];
        }
    }
    void StartPiece() { std::fill_n(votes_, kSlots, std::uint32_t{0}); }
    // The piece voted on since StartPiece will be filed whole: each slot's
    // winner, when it won by more than one meeting, becomes known.
    void EndPiece() noexcept {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (votes_[slot] < 2 || voted_[slot] == known_[slot]) {
                continue;
            }
            if (counts_[slot] != 0) {
                try {
                    aside_.emplace_back(known_[slot], counts_[slot]);
                } catch (...) {
                    continue;  // no room to keep its count: the slot keeps its word
                }
                counts_[slot] = 0;
            }
            known_[slot] = voted_[slot];
        }
    }
    // Calls each(record, count) for every word left out and counted, once
    // or more.
    template <class Each>
    void ForEachCount(Each&& each) const {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (counts_[slot] != 0) {
                each(known_[slot], counts_[slot]);
            }
        }
        for (const auto& [record, count] : aside_) {
            each(record, count);
        }
    }

  private:
    // The hash is of the lowered letters: the record's first letter goes in
    // too, or "The" and "the" would vie for one slot throughout a text.
    static std::size_t SlotOf(std::uint64_t record, std::uint64_t hash) {
        return static_cast<std::size_t>((hash >> 20) ^ record) & (kSlots - 1);
    }

    std::uint64_t known_[kSlots] = {};  // zero: none
    std::uint64_t voted_[kSlots] = {};
    // Only a spelling met since StartPiece gains a vote: a slot with votes
    // holds one of the piece's words.
    std::uint32_t votes_[kSlots] = {};
    std::uint64_t counts_[kSlots] = {};       // meetings of known_ left out
    std::uint64_t pieceCounts_[kSlots] = {};  // the same in the piece now scanned
    std::vector<std::pair<std::uint64_t, std::uint64_t>> aside_;  // counts of words slots held
};

}  // namespace orvel
