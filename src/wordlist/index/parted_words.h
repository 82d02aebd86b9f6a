// PartedWords: the words of one piece of text, sorted by the part of the
// index each belongs to (index_layout.h), so that different parts can be
// collected on different threads at once (WordCollection::CollectRecords).
//
// Words are of ASCII letters only, as the scanner hands them on. A word of up
// to eight letters is held whole in one 8-byte record, which is most words:
// its hash is quickly made again from it when it is filed, and collecting it
// never reads the text again. Few bytes a word matter: a piece's records are
// written on one core and read back on others. A longer word takes three
// records, its length, its hash and where its letters are: the words' bytes,
// with 8 readable bytes after each, must stay until the piece is collected.
// The records are written here and read back by the index (word_index.cpp),
// both through the helpers below. A short word the worker knows to be in
// the index already (known_words.h) may be left out, and counted there.
//
// Records reach their parts a cache line at a time, past this core's caches:
// each part's next records wait in a line of their own, and a full line is
// streamed out whole. A plain store would first fetch the line it writes,
// most often from the core that filed the piece before, for every word; on 1
// GiB on 15 cores the scan took a quarter of its time doing so.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "wordlist/index/index_layout.h"
#include "wordlist/index/known_words.h"
#include "wordlist/index/word_fingerprint.h"
#include "wordlist/scan/hot_inline.h"

namespace orvel {

namespace parted_detail {

// Writes the eight 8-byte words of one aligned cache line past this core's
// caches, where the processor can; EndStreaming then orders them before any
// store that follows.
inline void StreamLine(std::uint64_t* to, const std::uint64_t* from) {
#if defined(__SSE2__) && defined(__x86_64__)
    for (std::size_t k = 0; k < 8; ++k) {
        _mm_stream_si64(reinterpret_cast<long long*>(to + k), static_cast<long long>(from[k]));
    }
#else
    std::copy_n(from, 8, to);
#endif
}
inline void EndStreaming() {
#if defined(__SSE2__) && defined(__x86_64__)
    _mm_sfence();
#endif
}

}  // namespace parted_detail

class PartedWords {
  public:
    // A short word's letters as they stand (zero-padded; letters are never
    // zero and never have the top bit set), or kLongWord and the length of a
    // longer word, and then its hash and where its letters are.
    using Record = std::uint64_t;
    static constexpr Record kLongWord = std::uint64_t{1} << 63;
    static constexpr std::size_t kLongRecords = 3;

    // One of these runs for every word the scanner finds. Every word goes
    // to its part, known voting on the piece's short words:
    ORVEL_HOT_INLINE void AddVoting(std::string_view paddedWord, KnownWords& known) {
        AddWith<kVoting>(paddedWord, known);
    }
    // or the short words known holds are dropped (still counted in Words):
    ORVEL_HOT_INLINE void AddUnlessKnown(std::string_view paddedWord, const KnownWords& known) {
        AddWith<kUnlessKnown>(paddedWord, known);
    }
    // or they are dropped and known counts how often it dropped each.
    ORVEL_HOT_INLINE void AddCountingKnown(std::string_view paddedWord, KnownWords& known) {
        AddWith<kCountingKnown>(paddedWord, known);
    }
    // After the last word of a piece, before its parts are read (on this
    // thread or, once handed on under a lock, on any): the records still
    // waiting go to their parts, and the streamed ones become visible.
    void Seal() {
        for (std::size_t p = 0; p < index_layout::kParts; ++p) {
            Run& run = parts_[p];
            run.Reserve(run.size + fill_[p]);
            std::copy_n(waiting_[p], fill_[p], run.records.get() + run.size);
            run.size += fill_[p];
            fill_[p] = 0;
        }
        parted_detail::EndStreaming();
    }
    // Empties it and keeps its memory for the next piece.
    void Clear() {
        for (std::size_t p = 0; p < index_layout::kParts; ++p) {
            parts_[p].size = 0;
            fill_[p] = 0;
        }
        words_ = 0;
    }
    std::int64_t Words() const { return words_; }
    // Once sealed.
    std::span<const Record> Part(std::size_t part) const {
        return {parts_[part].records.get(), parts_[part].size};
    }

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
    static constexpr std::size_t kLineBytes = 64;
    enum Adding { kVoting, kUnlessKnown, kCountingKnown };

    template <Adding How, class Known>
    ORVEL_HOT_INLINE void AddWith(std::string_view paddedWord, Known& known) {
        ++words_;
        if (paddedWord.empty()) {
            return;
        }
        const std::size_t length = paddedWord.size();
        const unsigned char first = static_cast<unsigned char>(paddedWord.front());
        if (length <= index_layout::kShortLength) [[likely]] {
            const Record word = fingerprint::Head(fingerprint::Load8(paddedWord.data()), length);
            const std::uint64_t hash = ShortHash(word, length);
            const std::size_t part = index_layout::PartOfWord(first, hash);
            if constexpr (How == kVoting) {
                known.Vote(word, hash);
                Put(part, word);
            } else if constexpr (How == kUnlessKnown) {
                PutUnless(part, word, known.Known(word, hash));
            } else {
                PutUnless(part, word, known.CountIfKnown(word, hash));
            }
            return;
        }
        const WordFingerprint print = FingerprintOfLetters(paddedWord);
        const std::size_t part = index_layout::PartOfWord(first, print.hash);
        Put(part, kLongWord | length);
        Put(part, print.hash);
        Put(part, reinterpret_cast<std::uintptr_t>(paddedWord.data()));
    }
    static constexpr std::size_t kLine = kLineBytes / sizeof(Record);  // records a line

    // One part's records, on whole cache lines.
    struct Run {
        struct Release {
            void operator()(Record* records) const noexcept {
                ::operator delete[](records, std::align_val_t{kLineBytes});
            }
        };
        std::unique_ptr<Record[], Release> records;
        std::size_t size = 0;
        std::size_t capacity = 0;

        void Reserve(std::size_t wanted) {
            if (wanted <= capacity) {
                return;
            }
            const std::size_t grown = std::max({wanted, 2 * capacity, std::size_t{64}});
            std::unique_ptr<Record[], Release> more(static_cast<Record*>(
                ::operator new[](grown * sizeof(Record), std::align_val_t{kLineBytes})));
            std::copy_n(records.get(), size, more.get());
            records = std::move(more);
            capacity = grown;
        }
    };

    ORVEL_HOT_INLINE void Put(std::size_t part, Record record) { PutUnless(part, record, false); }
    // A word dropped is written where the part's next record goes and not
    // counted in: no branch to mispredict on half the words of a text.
    ORVEL_HOT_INLINE void PutUnless(std::size_t part, Record record, bool drop) {
        const unsigned filled = fill_[part];
        waiting_[part][filled] = record;
        const unsigned next = filled + static_cast<unsigned>(!drop);
        if (next < kLine) {
            fill_[part] = static_cast<std::uint8_t>(next);
            return;
        }
        Run& run = parts_[part];
        run.Reserve(run.size + kLine);
        // A part holds whole lines until it is sealed: this one starts a line.
        Record* const to = run.records.get() + run.size;
        parted_detail::StreamLine(to, waiting_[part]);
        run.size += kLine;
        fill_[part] = 0;
    }

    alignas(kLineBytes) Record waiting_[index_layout::kParts][kLine];
    std::uint8_t fill_[index_layout::kParts] = {};
    Run parts_[index_layout::kParts];
    std::int64_t words_ = 0;
};

}  // namespace orvel
