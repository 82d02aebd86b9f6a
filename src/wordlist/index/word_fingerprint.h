// How the word index knows a word: a hash of its lowered letters and its
// first eight lowered letters, read eight bytes at a time from a word with 8
// readable bytes after its end. Inline, because it runs for every word met.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "wordlist/scan/hot_inline.h"

namespace orvel {

struct WordFingerprint {
    std::uint64_t hash;
    std::uint64_t head;  // zero-padded
};

namespace fingerprint {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kMix = 0xBF58476D1CE4E5B9ull;

// The eight bytes of v with every ASCII capital lowered, all at once.
inline std::uint64_t LowerAscii8(std::uint64_t v) {
    const std::uint64_t heptets = v & (0x7F * kOnes);
    const std::uint64_t aboveZ = heptets + (0x7F - 'Z') * kOnes;
    const std::uint64_t fromA = heptets + (0x80 - 'A') * kOnes;
    const std::uint64_t capitals = ~v & (fromA ^ aboveZ) & (0x80 * kOnes);
    return v | (capitals >> 2);
}

inline std::uint64_t Finish(std::uint64_t h) {
    h ^= h >> 32;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return h;
}

inline std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The hash of a word of up to eight bytes, from its first eight lowered
// bytes (zero-padded) alone.
inline std::uint64_t ShortWordHash(std::uint64_t head) {
    return Finish(head);
}

// The masks of the first n bytes of eight, n from 0 to 8.
inline constexpr std::uint64_t kHeadMask[9] = {0,
                                               0xFF,
                                               0xFFFF,
                                               0xFFFFFF,
                                               0xFFFFFFFF,
                                               0xFFFFFFFFFF,
                                               0xFFFFFFFFFFFF,
                                               0xFFFFFFFFFFFFFF,
                                               ~std::uint64_t{0}};

// The first n bytes of v (all of it from 8 on); the first byte is the lowest.
inline std::uint64_t Head(std::uint64_t v, std::size_t n) {
    return v & kHeadMask[std::min<std::size_t>(n, 8)];
}

// The lowered bytes of word from offset k on, eight of them (fewer near the
// end, zero-padded); 8 bytes past the word's end must be readable.
inline std::uint64_t LoweredChunk(std::string_view word, std::size_t k) {
    return Head(LowerAscii8(Load8(word.data() + k)), word.size() - k);
}

// The hash of lowered bytes read eight at a time by chunk(k), and the first
// eight of them.
template <class Chunk>
inline WordFingerprint FingerprintFrom(std::size_t n, Chunk&& chunk) {
    const std::uint64_t head = chunk(0);
    if (n <= 8) {
        return {ShortWordHash(head), head};  // most words: mixed once
    }
    std::uint64_t h = (n * 0x9E3779B97F4A7C15ull ^ head) * kMix;
    for (std::size_t k = 8; k < n; k += 8) {
        h ^= h >> 31;
        h = (h ^ chunk(k)) * kMix;
    }
    return {Finish(h), head};
}

// The fingerprint of any word.
inline WordFingerprint FingerprintOf(std::string_view word) {
    return FingerprintFrom(word.size(), [word](std::size_t k) { return LoweredChunk(word, k); });
}

// The same for a word of ASCII letters only, as the scanner hands words on:
// there lowering is setting one bit of every byte.
inline WordFingerprint FingerprintOfLetters(std::string_view word) {
    return FingerprintFrom(word.size(), [word](std::size_t k) {
        return Head(Load8(word.data() + k) | 0x20 * kOnes, word.size() - k);
    });
}

}  // namespace fingerprint

using fingerprint::FingerprintOf;
using fingerprint::FingerprintOfLetters;

}  // namespace orvel
