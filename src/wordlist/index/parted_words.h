// PartedWords: the words of one piece of text, sorted by the part of the
// index each belongs to (index_layout.h), so that different parts can be
// collected on different threads at once (WordCollection::CollectRecords).
//
// Words are of ASCII letters only, as the scanner hands them on. A word of up
// to eight letters is held whole in a 16-byte record, which is most words:
// half the memory a view and a fingerprint take, and collecting it never
// reads the text again. A longer word is a view: the words' bytes, with 8
// readable bytes after each, must stay until the piece is collected. The
// records are written here and read back by the index (word_index.cpp), both
// through the helpers below.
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
    // A word's hash, then its letters as they stand (zero-padded; letters
    // are never zero), or kLongWord and its length, and then a record of
    // where its letters are and a zero.
    struct Record {
        std::uint64_t hash;
        std::uint64_t word;
    };
    static constexpr std::uint64_t kLongWord = std::uint64_t{1} << 63;

    // Runs for every word the scanner finds.
    ORVEL_HOT_INLINE void Add(std::string_view paddedWord) {
        ++words_;
        if (paddedWord.empty()) {
            return;
        }
        const WordFingerprint print = FingerprintOfLetters(paddedWord);
        std::vector<Record>& part = parts_[index_layout::PartOfWord(
            static_cast<unsigned char>(paddedWord.front()), print.hash)];
        if (paddedWord.size() <= index_layout::kShortLength) {
            part.push_back({print.hash, fingerprint::Head(fingerprint::Load8(paddedWord.data()),
                                                          paddedWord.size())});
        } else {
            part.push_back({print.hash, kLongWord | paddedWord.size()});
            part.push_back({reinterpret_cast<std::uintptr_t>(paddedWord.data()), 0});
        }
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

    // Reading records back: whether r opens a longer word (whose letters the
    // record after it locates), and its length.
    static bool IsLong(const Record& r) { return (r.word & kLongWord) != 0; }
    static std::size_t LongLength(const Record& r) {
        return static_cast<std::size_t>(r.word & ~kLongWord);
    }
    static const char* LongLetters(const Record& after) {
        return reinterpret_cast<const char*>(after.hash);
    }
    // The length of a short word, from its zero-padded letters.
    static std::size_t ShortLength(const Record& r) {
        return static_cast<std::size_t>(71 - std::countl_zero(r.word)) / 8;
    }

  private:
    std::vector<Record> parts_[index_layout::kParts];
    std::int64_t words_ = 0;
};

}  // namespace orvel
