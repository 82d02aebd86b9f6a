// The bit layout of the word index, named once: which part of the index a
// word goes to, where a lookup starts, which words the table of short words
// takes, what the key of a slot of the other table holds, and the tag a word
// set keeps for each word so that its entry in the index is found again.
// The index (word_index.h), the parted words (parted_words.h), a collection's
// finish (word_collection.h) and the tests that build colliding words all read
// the layout from here, so a change to it reaches every one of them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wordlist/scan/word_extraction.h"

namespace orvel::index_layout {

// Each group's index is in 2^kPartBits parts, chosen by the top bits of a
// word's hash: parts never share a word, so different parts are filled and
// merged on different threads at once.
inline constexpr unsigned kPartBits = 6;
inline constexpr std::size_t kPartsPerGroup = std::size_t{1} << kPartBits;
// The capital group's parts, then the small group's.
inline constexpr std::size_t kParts = 2 * kPartsPerGroup;

// A word's part within its group.
constexpr std::size_t PartOf(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - kPartBits));
}
// A word's part among all Parts: a first byte of ASCIILOWERSTART and up is the
// small group.
constexpr std::size_t PartOfWord(unsigned char firstByte, std::uint64_t hash) {
    return (firstByte >= ASCIILOWERSTART ? kPartsPerGroup : 0) + PartOf(hash);
}

// The slot a lookup starts from in a table of slots slots (a power of two):
// the low bits of the hash, which the bits that chose the part leave free.
constexpr std::size_t HomeSlot(std::uint64_t hash, std::size_t slots) {
    return static_cast<std::size_t>(hash & (slots - 1));
}

// The table of short words takes a word whose first eight lowered bytes,
// zero-padded, tell it from every other word: its slot holds just them, and
// zero marks a free slot. So a (non-empty) word that ends with a zero byte
// goes to the other table; letters are never zero, so a word of letters is
// short exactly when it has up to eight of them.
inline constexpr std::size_t kShortLength = 8;
constexpr bool IsShort(std::string_view word) {
    return word.size() <= kShortLength && word.back() != 0;
}

// The key of a slot of the table of longer words:
//   bits 40..63  the top kTagHashBits bits of the word's hash,
//   bits 32..39  its length, capped at kMaxTagLength,
//   bits  0..31  the number of its entry plus one (zero marks a free slot).
// The top 32 bits are the word's tag: only where the tags are equal are the
// letters compared. A tag is never zero, as a word has a length.
inline constexpr unsigned kTagHashBits = 24;
inline constexpr unsigned kTagShift = 32;
inline constexpr std::size_t kMaxTagLength = 255;

constexpr std::uint64_t SlotTag(std::uint64_t hash, std::size_t length) {
    return (hash & (~std::uint64_t{0} << (64 - kTagHashBits))) |
           (std::uint64_t{std::min(length, kMaxTagLength)} << kTagShift);
}
constexpr bool SameTag(std::uint64_t key, std::uint64_t tag) {
    return ((key ^ tag) >> kTagShift) == 0;
}
constexpr std::uint64_t SlotKey(std::uint64_t tag, std::uint32_t entry) {
    return tag | (std::uint64_t{entry} + 1);
}
constexpr std::uint32_t EntryOfKey(std::uint64_t key) {
    return static_cast<std::uint32_t>(key) - 1;
}

// The tag a word set keeps for each word of a group: the word's part, then
// its entry in that part.
inline constexpr unsigned kEntryBits = 32 - kPartBits;

constexpr std::uint32_t WordTag(std::size_t part, std::size_t entry) {
    return static_cast<std::uint32_t>(part << kEntryBits | entry);
}
constexpr std::size_t PartOfTag(std::uint32_t tag) {
    return tag >> kEntryBits;
}
constexpr std::uint32_t EntryOfTag(std::uint32_t tag) {
    return tag & ((std::uint32_t{1} << kEntryBits) - 1);
}

}  // namespace orvel::index_layout
