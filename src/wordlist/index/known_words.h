// KnownWords: words of up to eight letters that one worker of the shared
// index met often in a piece it scanned before and that are in the index for
// good, so that a piece scanned later need not file them again.
//
// Without counts, a word met again after the piece it was first met in
// changes nothing the index holds: its spelling and its piece are those of
// the first meeting. On a large text about half the words met are among a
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
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
    void EndPiece() {
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (votes_[slot] >= 2) {
                known_[slot] = voted_[slot];
            }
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
};

}  // namespace orvel
