// PartedWords: the words of one piece of text, sorted by the part of the
// index each belongs to (index_layout.h), so that different parts can be
// collected on different threads at once (WordCollection::CollectRecords).
//
// Words are of ASCII letters only, as the scanner hands them on. A word of up
// to eight letters is held whole in one 8-byte record, which is most words:
// its hash is quickly made again from it when it is filed, and collecting it
// never reads the text again. Few bytes a word matter: a piece's records are
// written on one core and read back on others, through the caches shared by
// all. A longer word takes three records, its length, its hash and where its
// letters are: the words' bytes, with 8 readable bytes after each, must stay
// until the piece is collected. The records are written here and read back
// by the index (word_index.cpp), both through the helpers below.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "wordlist/index/index_layout.h"
#include "wordlist/index/word_fingerprint.h"
#include "wordlist/scan/hot_inline.h"

namespace orvel {

class PartedWords {
  public:
    // A short word's letters as they stand (zero-padded; letters are never
    // zero and never have the top bit set), or kLongWord and the length of a
    // longer word, and then its hash and where its letters are.
    using Record = std::uint64_t;
    static constexpr Record kLongWord = std::uint64_t{1} << 63;
    static constexpr std::size_t kLongRecords = 3;

    // Runs for every word the scanner finds.
    ORVEL_HOT_INLINE void Add(std::string_view paddedWord) {
        ++words_;
        if (paddedWord.empty()) {
            return;
        }
        const std::size_t length = paddedWord.size();
        const unsigned char first = static_cast<unsigned char>(paddedWord.front());
        if (length <= index_layout::kShortLength) [[likely]] {
            const Record word = fingerprint::Head(fingerprint::Load8(paddedWord.data()), length);
            parts_[index_layout::PartOfWord(first, ShortHash(word, length))].push_back(word);
            return;
        }
        const WordFingerprint print = FingerprintOfLetters(paddedWord);
        std::vector<Record>& part = parts_[index_layout::PartOfWord(first, print.hash)];
        part.push_back(kLongWord | length);
        part.push_back(print.hash);
        part.push_back(reinterpret_cast<std::uintptr_t>(paddedWord.data()));
    }
    // Empties it and keeps its memory for the next piece.
    void Clear() {
        for (std::vector<Record>& part : parts_) {
            part.clear();
        }
        words_ = 0;
    }
    std::int64_t Words() const { return words_; }
    std::span<const Record> Part(std::size_t part) const { return parts_[part]; }

    // Reading records back: whether r opens a longer word, and its length;
    // the hash and the letters of the longer word whose records start at r.
    static bool IsLong(Record r) { return (r & kLongWord) != 0; }
    static std::size_t LongLength(Record r) { return static_cast<std::size_t>(r & ~kLongWord); }
    static std::uint64_t LongHash(const Record* r) { return r[1]; }
    static const char* LongLetters(const Record* r) { return reinterpret_cast<const char*>(r[2]); }
    // The length of a short word, from its zero-padded letters.
    static std::size_t ShortLength(Record r) {
        return static_cast<std::size_t>(71 - std::countl_zero(r)) / 8;
    }
    // A short word's first eight lowered letters (zero-padded), and its hash.
    static std::uint64_t ShortHead(Record r, std::size_t length) {
        return r | (0x20 * fingerprint::kOnes & fingerprint::kHeadMask[length]);
    }
    static std::uint64_t ShortHash(Record r, std::size_t length) {
        return fingerprint::ShortWordHash(ShortHead(r, length));
    }

  private:
    std::vector<Record> parts_[index_layout::kParts];
    std::int64_t words_ = 0;
};

}  // namespace orvel
