#include "wordlist/index/word_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "wordlist/index/index_layout.h"

namespace orvel {

namespace {

using namespace fingerprint;
using index_layout::EntryOfKey;
using index_layout::HomeSlot;
using index_layout::IsShort;
using index_layout::SameTag;
using index_layout::SlotKey;
using index_layout::SlotTag;

// Whether the stored spelling of a word as long as word (followed by 8
// readable bytes) is word with case ignored, after the first sixteen bytes.
inline bool SameLoweredTail(const char* stored, std::string_view word) {
    const std::string_view held(stored, word.size());
    for (std::size_t k = 16; k < word.size(); k += 8) {
        if (LoweredChunk(held, k) != LoweredChunk(word, k)) {
            return false;
        }
    }
    return true;
}

// FingerprintOfLetters for a word of more than eight letters: out of the way
// of the loop that fingerprints mostly shorter words.
ORVEL_NOINLINE WordFingerprint LongFingerprint(std::string_view word) {
    return FingerprintOfLetters(word);
}

}  // namespace

void WordIndex::Grow(bool isShort) {
    // The vectors keep their allocators when moved from: they still draw on the pool.
    if (isShort) {
        auto old = std::move(shortSlots_);
        auto oldEntries = std::move(shortEntries_);
        auto oldCounts = std::move(shortCounts_);
        shortSlots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
        shortEntries_.assign(shortSlots_.size(), 0);
        shortCounts_.assign(counting_ ? shortSlots_.size() : 1, 0);
        shortMask_ = shortSlots_.size() - 1;
        const std::size_t mask = shortMask_;
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (old[k] != 0) {
                std::size_t i = HomeSlot(ShortWordHash(old[k]), mask + 1);
                while (shortSlots_[i] != 0) {
                    i = (i + 1) & mask;
                }
                shortSlots_[i] = old[k];
                shortEntries_[i] = oldEntries[k];
                if (counting_) {
                    shortCounts_[i] = oldCounts[k];
                }
            }
        }
        return;
    }
    auto old = std::move(slots_);
    auto oldTails = std::move(tails_);
    auto oldHomes = std::move(homes_);
    auto oldCounts = std::move(counts_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    tails_.assign(slots_.size(), 0);
    homes_.assign(slots_.size(), 0);
    counts_.assign(counting_ ? slots_.size() : 1, 0);
    mask_ = slots_.size() - 1;
    const std::size_t mask = mask_;
    for (std::size_t k = 0; k < old.size(); ++k) {
        const Slot& slot = old[k];
        if (slot.key != 0) {
            std::size_t i = HomeSlot(oldHomes[k], mask + 1);
            while (slots_[i].key != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
            tails_[i] = oldTails[k];
            homes_[i] = oldHomes[k];
            if (counting_) {
                counts_[i] = oldCounts[k];
            }
        }
    }
}

void WordIndex::FoldCounts() {
    if (!counting_) {
        return;
    }
    for (std::size_t k = 0; k < shortSlots_.size(); ++k) {
        if (shortCounts_[k] != 0) {
            entryCounts_[shortEntries_[k] - 1] += shortCounts_[k];
            shortCounts_[k] = 0;
        }
    }
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        if (counts_[k] != 0) {
            entryCounts_[EntryOfKey(slots_[k].key)] += counts_[k];
            counts_[k] = 0;
        }
    }
}

void WordIndex::EndCollecting() {
    FoldCounts();
    // Each table down to its one free slot, so a lookup still finds no
    // word; the entries say which words were held.
    const auto drop = [](auto& table) {
        std::remove_reference_t<decltype(table)> one(1, {}, table.get_allocator());
        table.swap(one);
    };
    drop(shortSlots_);
    drop(shortEntries_);
    drop(shortCounts_);
    drop(slots_);
    drop(tails_);
    drop(homes_);
    drop(counts_);
    shortMask_ = 0;
    mask_ = 0;
    ended_ = true;
}

template <bool Counting>
ORVEL_HOT_INLINE void WordIndex::Prefetch(bool isShort, std::uint64_t hash) const {
    if (isShort) {
        const std::size_t home = HomeSlot(hash, shortMask_ + 1);
        __builtin_prefetch(shortSlots_.data() + home);
        if constexpr (Counting) {
            __builtin_prefetch(shortCounts_.data() + home);
        }
    } else {
        const std::size_t home = HomeSlot(hash, mask_ + 1);
        __builtin_prefetch(slots_.data() + home);
        __builtin_prefetch(tails_.data() + home);
        if constexpr (Counting) {
            __builtin_prefetch(counts_.data() + home);
        }
    }
}

ORVEL_HOT_INLINE void WordIndex::CountAt(bool isShort, std::size_t slot) {
    std::uint32_t& count = isShort ? shortCounts_[slot] : counts_[slot];
    if (++count == 0) [[unlikely]] {
        CountWrapped(isShort, slot);
    }
}

ORVEL_NOINLINE void WordIndex::CountWrapped(bool isShort, std::size_t slot) {
    entryCounts_[EntryAt(isShort, slot)] += std::int64_t{1} << 32;
}

inline std::uint32_t WordIndex::EntryAt(bool isShort, std::size_t slot) const {
    return isShort ? shortEntries_[slot] - 1 : EntryOfKey(slots_[slot].key);
}

inline bool WordIndex::Full(bool isShort) const {
    // At most three quarters full: probes stay short, the tables small.
    const std::size_t held = isShort ? shortWords_ : entries_.size() - shortWords_;
    return (held + 1) * 4 > (isShort ? shortSlots_.size() : slots_.size()) * 3;
}

// There is always a free slot.
std::size_t WordIndex::Probe(std::string_view word, Fingerprint print, bool& found) const {
    const std::size_t length = word.size();
    if (IsShort(word)) {
        const std::size_t mask = shortMask_;
        std::size_t i = HomeSlot(print.hash, mask + 1);
        for (; shortSlots_[i] != 0; i = (i + 1) & mask) {
            if (shortSlots_[i] == print.head) {
                found = true;
                return i;
            }
        }
        found = false;
        return i;
    }
    const std::uint64_t tag = SlotTag(print.hash, length);
    const std::size_t mask = mask_;
    std::size_t i = HomeSlot(print.hash, mask + 1);
    for (; slots_[i].key != 0; i = (i + 1) & mask) {
        const std::uint64_t key = slots_[i].key;
        if (SameTag(key, tag) && slots_[i].head == print.head && SameAfterHead(word, i, key)) {
            found = true;
            return i;
        }
    }
    found = false;
    return i;
}

ORVEL_NOINLINE bool WordIndex::SameAfterHead(std::string_view word, std::size_t slot,
                                             std::uint64_t key) const {
    if (word.size() > 8 && tails_[slot] != LoweredChunk(word, 8)) {
        return false;
    }
    if (word.size() <= 16) {
        return true;  // the tag, the head and the tail hold all of it
    }
    const Entry& e = entries_[EntryOfKey(key)];
    return e.length == word.size() && SameLoweredTail(e.letters, word);
}

// The lookup of nearly every word: a word of up to eight letters met before
// is found in its slot, most often the first one probed, with one comparison.
template <bool Counting>
ORVEL_HOT_INLINE void WordIndex::CollectLetterWord(std::string_view word, Fingerprint print,
                                                   std::uint32_t piece) {
    // Letters are never zero bytes: IsShort is the length alone.
    if (word.size() > index_layout::kShortLength) [[unlikely]] {
        CollectLongWord<Counting>(word, print, piece);
        return;
    }
    const std::uint64_t* const slots = shortSlots_.data();
    const std::size_t mask = shortMask_;
    for (std::size_t i = HomeSlot(print.hash, mask + 1);; i = (i + 1) & mask) {
        const std::uint64_t held = slots[i];
        if (held == print.head) [[likely]] {
            if constexpr (Counting) {
                CountAt(true, i);
            }
            return;
        }
        if (held == 0) {
            AddNew(word, print, i, piece);
            return;
        }
    }
}

template <bool Counting>
ORVEL_NOINLINE void WordIndex::CollectLongWord(std::string_view word, Fingerprint print,
                                               std::uint32_t piece) {
    const std::uint64_t tag = SlotTag(print.hash, word.size());
    const Slot* const slots = slots_.data();
    const std::size_t mask = mask_;
    for (std::size_t i = HomeSlot(print.hash, mask + 1);; i = (i + 1) & mask) {
        const std::uint64_t key = slots[i].key;
        // A free slot's key is zero, and a tag never is.
        if (SameTag(key, tag) && slots[i].head == print.head) {
            if (SameAfterHead(word, i, key)) {
                if constexpr (Counting) {
                    CountAt(false, i);
                }
                return;
            }
        } else if (key == 0) {
            AddNew(word, print, i, piece);
            return;
        }
    }
}

// Out of the lookup's way: new words are few.
ORVEL_NOINLINE void WordIndex::AddNew(std::string_view word, const Fingerprint& print,
                                      std::size_t slot, std::uint32_t piece) {
    if (Full(IsShort(word))) {
        Grow(IsShort(word));
        bool found = false;
        slot = Probe(word, print, found);
    }
    Insert(word, print, slot, piece, 1);
}

// The word's slot, or, when it is not held, the free slot where it goes once
// its table has room for one more word.
std::size_t WordIndex::Locate(std::string_view word, Fingerprint print, bool& found) {
    const std::size_t slot = Probe(word, print, found);
    if (found || !Full(IsShort(word))) {
        return slot;
    }
    Grow(IsShort(word));
    return Probe(word, print, found);
}

void WordIndex::CollectWord(std::string_view word, Fingerprint print, std::uint32_t piece) {
    bool found = false;
    const std::size_t slot = Locate(word, print, found);
    if (!found) {
        Insert(word, print, slot, piece, 1);
    } else if (counting_) {
        CountAt(IsShort(word), slot);
    }
    // else the same word, met before: it never reaches the collator
}

void WordIndex::AddCount(std::string_view word, Fingerprint print, std::int64_t count) {
    bool found = false;
    const std::size_t slot = Probe(word, print, found);
    if (!found) {
        throw std::logic_error("a word counted is not in the index");
    }
    entryCounts_[EntryAt(IsShort(word), slot)] += count;
}

void WordIndex::Insert(std::string_view word, Fingerprint print, std::size_t slot,
                       std::uint32_t piece, std::int64_t count) {
    if (ended_) {
        // Its tables are gone: the word may be held already.
        throw std::logic_error("a word index that has ended collecting takes no more words");
    }
    if (entries_.size() >= 0xFFFFFFFEu || word.size() > 0xFFFFFFFFu) {
        throw std::length_error("too many distinct words");
    }
    // A new word: its spelling, with 8 zero bytes after it, so that it is
    // read (and lowered, where it is compared) 8 bytes at a time. A lowered
    // copy beside it took a tenth of the index's memory and measured no
    // faster: lowering eight bytes is a few instructions.
    const std::size_t n = word.size();
    char* const stored = storage_.Allocate(n + 8);
    std::memcpy(stored, word.data(), n);
    std::memset(stored + n, 0, 8);
    const auto entry = static_cast<std::uint32_t>(entries_.size());
    if (counting_) {
        entryCounts_.push_back(count);
    }
    try {
        entries_.push_back(Entry{stored, static_cast<std::uint32_t>(n), piece});
    } catch (...) {
        if (counting_) {
            entryCounts_.pop_back();
        }
        throw;
    }
    spellingBytes_ += n;
    if (IsShort(word)) {
        shortSlots_[slot] = print.head;
        shortEntries_[slot] = entry + 1;
        ++shortWords_;
    } else {
        slots_[slot] = Slot{SlotKey(SlotTag(print.hash, n), entry), print.head};
        tails_[slot] = n > 8 ? LoweredChunk(word, 8) : 0;
        homes_[slot] = static_cast<std::uint32_t>(print.hash);
    }
}

void WordIndex::Merge(WordIndex&& other) {
    // Their counts into their entries first; ours may stay beside our slots,
    // as what an entry and its slot hold adds up.
    other.FoldCounts();
    for (std::size_t e = 0; e < other.entries_.size(); ++e) {
        const Entry& theirs = other.entries_[e];
        const std::string_view spelling = theirs.spelling();
        const std::int64_t count = other.counting_ ? other.entryCounts_[e] : 1;
        // The hash the word was filed by, found again from its letters.
        const Fingerprint print = FingerprintOf(spelling);
        bool found = false;
        const std::size_t slot = Locate(spelling, print, found);
        if (!found) {
            Insert(spelling, print, slot, theirs.piece, count);
            continue;
        }
        const std::uint32_t at = EntryAt(IsShort(spelling), slot);
        if (counting_) {
            entryCounts_[at] += count;
        }
        Entry& ours = entries_[at];
        if (theirs.piece < ours.piece) {
            // Met earlier in the text: that spelling is the one listed.
            ours.letters = storage_.Store(spelling, {}, 8);
            ours.piece = theirs.piece;
        }
    }
    other = WordIndex{};
}

void WordIndex::CollectRecords(std::span<const PartedWords::Record> words, std::uint32_t piece) {
    if (counting_) {
        CollectRecordsWith<true>(words, piece);
    } else {
        CollectRecordsWith<false>(words, piece);
    }
}

template <bool Counting>
void WordIndex::CollectRecordsWith(std::span<const PartedWords::Record> words,
                                   std::uint32_t piece) {
    // Each word's slot is fetched kAhead words before it is looked up, so
    // cache misses overlap; what the lookup needs waits in a ring meanwhile.
    constexpr std::size_t kAhead = 16;
    struct Pending {
        Fingerprint print;
        const char* letters;  // a short word's are its record's
        std::size_t length;
    };
    Pending ring[kAhead];
    const PartedWords::Record* next = words.data();
    const PartedWords::Record* const end = next + words.size();
    const auto prepare = [this, &next](Pending& p) {
        const PartedWords::Record r = *next;
        if (PartedWords::IsLong(r)) [[unlikely]] {
            p.length = PartedWords::LongLength(r);
            p.letters = PartedWords::LongLetters(next);
            p.print.hash = PartedWords::LongHash(next);
            next += PartedWords::kLongRecords;
            // Its first letters are read when it is looked up: the text
            // was last in another core's cache.
            __builtin_prefetch(p.letters);
            Prefetch<Counting>(false, p.print.hash);
            return;
        }
        p.length = PartedWords::ShortLength(r);
        p.letters = reinterpret_cast<const char*>(next);
        const std::uint64_t head = PartedWords::ShortHead(r, p.length);
        p.print = Fingerprint{ShortWordHash(head), head};
        ++next;
        Prefetch<Counting>(true, p.print.hash);
    };
    std::size_t pending = 0;
    for (; pending < kAhead && next < end; ++pending) {
        prepare(ring[pending]);
    }
    for (std::size_t k = 0; pending > 0; k = (k + 1) % kAhead) {
        const Pending p = ring[k];
        if (next < end) {
            prepare(ring[k]);
        } else {
            --pending;
        }
        // A short word's record is its letters: eight bytes to read, as the
        // lookup does for a word this short.
        Fingerprint print = p.print;
        if (p.length > index_layout::kShortLength) [[unlikely]] {
            print.head = Load8(p.letters) | 0x20 * kOnes;  // the first 8 letters lowered
        }
        CollectLetterWord<Counting>(std::string_view(p.letters, p.length), print, piece);
    }
}

void WordIndex::CollectBatch(std::span<WordIndex* const> parts,
                             std::span<const std::string_view> words, std::uint32_t piece) {
    if (!parts.empty() && parts.front()->counting_) {
        CollectBatchWith<true>(parts, words, piece);
    } else {
        CollectBatchWith<false>(parts, words, piece);
    }
}

template <bool Counting>
void WordIndex::CollectBatchWith(std::span<WordIndex* const> parts,
                                 std::span<const std::string_view> words, std::uint32_t piece) {
    // Each word's slot is fetched kAhead words before it is looked up, so
    // cache misses overlap; what the lookup needs waits in a ring meanwhile.
    // A short word's home slot is kept there itself: most words are found
    // there, with one load and one comparison. Any other lookup (the word
    // further on, new, or longer) takes the whole path. Far enough ahead
    // for a slot out in memory to arrive: random reads over 64 MiB took
    // 7.5 ns each fetched 32 ahead and 4.8 ns fetched 64 ahead here, where
    // one takes some 250 ns.
    constexpr std::size_t kAhead = 64;
    // A longer word's home: no head is zero, so it never matches.
    static constexpr std::uint64_t kNoHome = 0;
    struct Pending {
        const std::uint64_t* home;
        WordIndex* part;
        Fingerprint print;
    };
    Pending ring[kAhead] = {};
    const auto homeOf = [](const WordIndex* part, std::uint64_t hash) {
        return part->shortSlots_.data() + HomeSlot(hash, part->shortMask_ + 1);
    };
    WordIndex* const* const indexOf = parts.data();
    const auto prepare = [indexOf, homeOf](std::string_view word, Pending& p) {
        const bool isShort = word.size() <= index_layout::kShortLength;
        p.print = isShort ? FingerprintOfLetters(word) : LongFingerprint(word);
        WordIndex* const part = indexOf[index_layout::PartOfWord(
            static_cast<unsigned char>(word.front()), p.print.hash)];
        p.part = part;
        p.home = isShort ? homeOf(part, p.print.hash) : &kNoHome;
        part->template Prefetch<Counting>(isShort, p.print.hash);
    };
    const auto lookUp = [&ring, homeOf, piece](std::string_view word, std::size_t at) {
        const Pending& p = ring[at];
        WordIndex* const part = p.part;
        if (*p.home == p.print.head) [[likely]] {
            if constexpr (Counting) {
                part->CountAt(true, static_cast<std::size_t>(p.home - part->shortSlots_.data()));
            }
            return;
        }
        const std::uint64_t* const slots = part->shortSlots_.data();
        part->template CollectLetterWord<Counting>(word, p.print, piece);
        if (part->shortSlots_.data() != slots) {
            // Its table of short words grew (a new one, while the old one
            // was still held, so never at the same address): the homes
            // waiting in the ring for it are found again.
            for (Pending& other : ring) {
                if (other.part == part && other.home != &kNoHome) {
                    other.home = homeOf(part, other.print.hash);
                }
            }
        }
    };
    const std::size_t n = words.size();
    for (std::size_t k = 0; k < std::min(n, kAhead); ++k) {
        prepare(words[k], ring[k]);
    }
    std::size_t k = 0;
    for (; k + kAhead < n; ++k) {
        lookUp(words[k], k % kAhead);
        prepare(words[k + kAhead], ring[k % kAhead]);
    }
    for (; k < n; ++k) {
        lookUp(words[k], k % kAhead);
    }
}

}  // namespace orvel
