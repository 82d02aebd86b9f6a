#include "word_collection.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "parallel_tasks.h"

namespace orvel {

namespace {

using namespace fingerprint;

// Whether the stored lowered form (followed by at least 8 readable bytes)
// equals the word's lowered bytes after the first sixteen.
inline bool SameLoweredTail(const char* stored, std::string_view word) {
    for (std::size_t k = 16; k < word.size(); k += 8) {
        if (Head(Load8(stored + k), word.size() - k) != LoweredChunk(word, k)) {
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

WordCollection::WordCollection(const Collator& collator)
    : collator_(&collator),
      pool_(std::make_shared<BlockPool>()),
      upper_(collator, pool_),
      lower_(collator, pool_),
      threads_(std::max(1u, std::thread::hardware_concurrency())) {}

void WordCollection::Index::Grow(bool isShort) {
    // The vectors keep their allocators when moved from: they still draw on the pool.
    if (isShort) {
        auto old = std::move(shortSlots_);
        auto oldEntries = std::move(shortEntries_);
        shortSlots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
        shortEntries_.assign(shortSlots_.size(), 0);
        shortMask_ = shortSlots_.size() - 1;
        const std::size_t mask = shortMask_;
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (old[k] != 0) {
                std::size_t i = ShortWordHash(old[k]) & mask;
                while (shortSlots_[i] != 0) {
                    i = (i + 1) & mask;
                }
                shortSlots_[i] = old[k];
                shortEntries_[i] = oldEntries[k];
            }
        }
        return;
    }
    auto old = std::move(slots_);
    auto oldTails = std::move(tails_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    tails_.assign(slots_.size(), 0);
    mask_ = slots_.size() - 1;
    const std::size_t mask = mask_;
    for (std::size_t k = 0; k < old.size(); ++k) {
        const Slot& slot = old[k];
        if (slot.key != 0) {
            std::size_t i = entries_[static_cast<std::uint32_t>(slot.key) - 1].hash & mask;
            while (slots_[i].key != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
            tails_[i] = oldTails[k];
        }
    }
}

ORVEL_HOT_INLINE void WordCollection::Index::Prefetch(bool isShort, std::uint64_t hash) const {
    if (isShort) {
        __builtin_prefetch(shortSlots_.data() + (hash & shortMask_));
    } else {
        __builtin_prefetch(slots_.data() + (hash & mask_));
        __builtin_prefetch(tails_.data() + (hash & mask_));
    }
}

inline std::uint64_t WordCollection::Index::TagOf(Fingerprint print, std::size_t length) {
    return (print.hash & 0xFFFFFF0000000000ull) |
           (std::uint64_t{std::min<std::size_t>(length, 255)} << 32);
}

inline bool WordCollection::Index::Full(bool isShort) const {
    // At most three quarters full: probes stay short, the tables small.
    const std::size_t held = isShort ? shortWords_ : entries_.size() - shortWords_;
    return (held + 1) * 4 > (isShort ? shortSlots_.size() : slots_.size()) * 3;
}

// There is always a free slot.
std::size_t WordCollection::Index::Probe(std::string_view word, Fingerprint print,
                                         bool& found) const {
    const std::size_t length = word.size();
    if (IsShort(word)) {
        const std::size_t mask = shortMask_;
        std::size_t i = print.hash & mask;
        for (; shortSlots_[i] != 0; i = (i + 1) & mask) {
            if (shortSlots_[i] == print.head) {
                found = true;
                return i;
            }
        }
        found = false;
        return i;
    }
    const std::uint64_t tag = TagOf(print, length);
    const std::size_t mask = mask_;
    std::size_t i = print.hash & mask;
    for (; slots_[i].key != 0; i = (i + 1) & mask) {
        const std::uint64_t key = slots_[i].key;
        if (((key ^ tag) >> 32) == 0 && slots_[i].head == print.head &&
            SameAfterHead(word, i, key)) {
            found = true;
            return i;
        }
    }
    found = false;
    return i;
}

ORVEL_NOINLINE bool WordCollection::Index::SameAfterHead(std::string_view word, std::size_t slot,
                                                         std::uint64_t key) const {
    if (word.size() > 8 && tails_[slot] != LoweredChunk(word, 8)) {
        return false;
    }
    if (word.size() <= 16) {
        return true;  // the tag, the head and the tail hold all of it
    }
    const Entry& e = entries_[static_cast<std::uint32_t>(key) - 1];
    return e.length == word.size() && SameLoweredTail(e.lowered, word);
}

// The lookup of nearly every word: a word of up to eight letters met before
// is found in its slot, most often the first one probed, with one comparison.
template <bool Counting>
ORVEL_HOT_INLINE void WordCollection::Index::CollectLetters(std::string_view word,
                                                            Fingerprint print,
                                                            std::uint32_t piece) {
    if (word.size() > 8) [[unlikely]] {  // letters are never zero bytes
        CollectLong<Counting>(word, print, piece);
        return;
    }
    const std::uint64_t* const slots = shortSlots_.data();
    const std::size_t mask = shortMask_;
    for (std::size_t i = print.hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t held = slots[i];
        if (held == print.head) [[likely]] {
            if constexpr (Counting) {
                ++entries_[shortEntries_[i] - 1].count;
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
ORVEL_NOINLINE void WordCollection::Index::CollectLong(std::string_view word, Fingerprint print,
                                                       std::uint32_t piece) {
    const std::uint64_t tag = TagOf(print, word.size());
    const Slot* const slots = slots_.data();
    const std::size_t mask = mask_;
    for (std::size_t i = print.hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t key = slots[i].key;
        // A free slot's key is zero, and a tag never is (a word has a length).
        if (((key ^ tag) >> 32) == 0 && slots[i].head == print.head) {
            if (SameAfterHead(word, i, key)) {
                if constexpr (Counting) {
                    ++entries_[static_cast<std::uint32_t>(key) - 1].count;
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
ORVEL_NOINLINE void WordCollection::Index::AddNew(std::string_view word, const Fingerprint& print,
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
std::size_t WordCollection::Index::Locate(std::string_view word, Fingerprint print, bool& found) {
    const std::size_t slot = Probe(word, print, found);
    if (found || !Full(IsShort(word))) {
        return slot;
    }
    Grow(IsShort(word));
    return Probe(word, print, found);
}

void WordCollection::Index::Collect(std::string_view word, Fingerprint print, std::uint32_t piece,
                                    bool counting) {
    bool found = false;
    const std::size_t slot = Locate(word, print, found);
    if (!found) {
        Insert(word, print, slot, piece, 1);
    } else if (counting) {
        ++entries_[EntryAt(IsShort(word), slot)].count;
    }
    // else the same word, met before: it never reaches the collator
}

void WordCollection::Index::Insert(std::string_view word, Fingerprint print, std::size_t slot,
                                   std::uint32_t piece, std::int64_t count) {
    if (entries_.size() >= 0xFFFFFFFEu || word.size() > 0xFFFFFFFFu) {
        throw std::length_error("too many distinct words");
    }
    // A new word: its lowered form, then its spelling. The spelling is as long
    // as the lowered form, so the lowered form can be read 8 bytes at a time;
    // padding after the spelling, as a merge reads that 8 bytes at a time too.
    // The word is lowered 8 bytes at a time (it has 8 readable bytes after
    // it); what the last step writes past the lowered form, the spelling
    // then covers.
    const std::size_t n = word.size();
    char* const stored = storage_.Allocate(2 * n + 8);
    for (std::size_t k = 0; k < n; k += 8) {
        const std::uint64_t lowered = LowerAscii8(Load8(word.data() + k));
        std::memcpy(stored + k, &lowered, 8);
    }
    std::memcpy(stored + n, word.data(), n);
    std::memset(stored + 2 * n, 0, 8);
    entries_.push_back(
        Entry{print.hash, stored, static_cast<std::uint32_t>(word.size()), piece, count});
    if (IsShort(word)) {
        shortSlots_[slot] = print.head;
        shortEntries_[slot] = static_cast<std::uint32_t>(entries_.size());
        ++shortWords_;
    } else {
        slots_[slot] = Slot{TagOf(print, n) | entries_.size(), print.head};
        tails_[slot] = n > 8 ? LoweredChunk(word, 8) : 0;
    }
}

void WordCollection::Index::Merge(Index&& other) {
    for (const Entry& theirs : other.entries_) {
        const std::string_view spelling = theirs.spelling();
        std::uint64_t head = 0;
        std::memcpy(&head, theirs.lowered, std::min<std::size_t>(theirs.length, 8));
        const Fingerprint print{theirs.hash, head};
        bool found = false;
        const std::size_t slot = Locate(spelling, print, found);
        if (!found) {
            Insert(spelling, print, slot, theirs.piece, theirs.count);
            continue;
        }
        Entry& ours = entries_[EntryAt(IsShort(spelling), slot)];
        ours.count += theirs.count;
        if (theirs.piece < ours.piece) {
            // Met earlier in the text: that spelling is the one listed.
            ours.lowered =
                storage_.Store(std::string_view(theirs.lowered, theirs.length), spelling, 8);
            ours.piece = theirs.piece;
        }
    }
    other = Index{};
}

void WordCollection::Index::CollectAll(std::span<const PartedWords::Record> words,
                                       std::uint32_t piece, bool counting) {
    if (counting) {
        CollectRecords<true>(words, piece);
    } else {
        CollectRecords<false>(words, piece);
    }
}

template <bool Counting>
void WordCollection::Index::CollectRecords(std::span<const PartedWords::Record> words,
                                           std::uint32_t piece) {
    // Each word's slot is fetched a few records ahead, so cache misses overlap.
    constexpr std::size_t Ahead = 12;
    const std::size_t n = words.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + Ahead < n && words[i + Ahead].word != 0) {  // not where a long word is
            Prefetch((words[i + Ahead].word & PartedWords::LongWord) == 0, words[i + Ahead].hash);
        }
        const PartedWords::Record& r = words[i];
        if (r.word & PartedWords::LongWord) [[unlikely]] {
            const std::size_t length = static_cast<std::size_t>(r.word & ~PartedWords::LongWord);
            const char* const data = reinterpret_cast<const char*>(words[++i].hash);
            const Fingerprint print{r.hash, Load8(data) | 0x20 * kOnes};  // the first 8 lowered
            CollectLong<Counting>(std::string_view(data, length), print, piece);
            continue;
        }
        // The record's own letters are the word: eight bytes to read, as
        // the lookup does for a word this short.
        const std::size_t length = static_cast<std::size_t>(71 - std::countl_zero(r.word)) / 8;
        const Fingerprint print{r.hash, r.word | (0x20 * kOnes & kHeadMask[length])};
        CollectLetters<Counting>(std::string_view(reinterpret_cast<const char*>(&r.word), length),
                                 print, piece);
    }
}

void WordCollection::PartedWords::Clear() {
    for (std::vector<Record>& part : parts_) {
        part.clear();
    }
    words_ = 0;
}

void WordCollection::CollectPart(std::size_t part, const PartedWords& words, std::uint32_t piece) {
    Group& group = part < IndexParts ? upper_ : lower_;
    group.Part(part % IndexParts).CollectAll(words.parts_[part], piece, counting_);
}

void WordCollection::CollectWord(std::string_view word) {
    scratch_.assign(word);
    scratch_.append(8, '\0');  // the padding that words are read with
    CollectPaddedWord(std::string_view(scratch_.data(), word.size()));
}

void WordCollection::CollectPaddedWord(std::string_view word) {
    ++rawWords_;
    if (word.empty()) {
        return;  // not a word; counted as the caller asked, never listed
    }
    GroupOf(word).Collect(word, FingerprintOf(word), piece_, counting_);
}

void WordCollection::CollectPaddedWords(std::span<const std::string_view> words) {
    rawWords_ += static_cast<std::int64_t>(words.size());
    if (counting_) {
        CollectLetterWords<true>(words);
    } else {
        CollectLetterWords<false>(words);
    }
}

template <bool Counting>
void WordCollection::CollectLetterWords(std::span<const std::string_view> words) {
    // Each word's slot is fetched Ahead words before it is looked up, so
    // cache misses overlap; what the lookup needs waits in a ring meanwhile.
    constexpr std::size_t Ahead = 32;
    struct Pending {
        Index* part;
        Fingerprint print;
    };
    Pending ring[Ahead];
    Index* parts[Parts];
    for (std::size_t k = 0; k < IndexParts; ++k) {
        parts[k] = &upper_.Part(k);
        parts[IndexParts + k] = &lower_.Part(k);
    }
    const auto prepare = [&parts](std::string_view word, Pending& p) {
        p.print = word.size() <= 8 ? FingerprintOfLetters(word) : LongFingerprint(word);
        p.part = parts[(static_cast<unsigned char>(word.front()) >= 97 ? IndexParts : 0) +
                       (p.print.hash >> (64 - PartBits))];
        p.part->Prefetch(word.size() <= 8, p.print.hash);
    };
    const std::size_t n = words.size();
    for (std::size_t k = 0; k < std::min(n, Ahead); ++k) {
        prepare(words[k], ring[k]);
    }
    const std::uint32_t piece = piece_;
    std::size_t k = 0;
    for (; k + Ahead < n; ++k) {
        Pending& p = ring[k % Ahead];
        p.part->template CollectLetters<Counting>(words[k], p.print, piece);
        prepare(words[k + Ahead], p);
    }
    for (; k < n; ++k) {
        const Pending& p = ring[k % Ahead];
        p.part->template CollectLetters<Counting>(words[k], p.print, piece);
    }
}

namespace {

// A word to sort, with the first eight bytes of its key as one number (the
// first byte highest, zero-padded): most comparisons end there, without
// reaching the key's bytes elsewhere in memory.
// Plain data, so that a large array of them is made without a pass to set
// each one.
struct SortItem {
    std::uint64_t prefix;
    const char* word;
    const char* key;
    std::uint32_t wordLength;
    std::uint32_t keyLength;
    std::uint32_t tag;
    std::string_view Key() const { return {key, keyLength}; }
    WordSet::KeyedWord Keyed() const { return {{word, wordLength}, Key(), tag}; }
};

std::uint64_t PrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(key.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        prefix |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    }
    return prefix;
}

// Different prefixes order the keys as their bytes do; equal ones (which
// zero-padding can make of different keys) are settled by the whole keys.
bool ItemLess(const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    return CompareSortKeys(a.Key(), b.Key()) < 0;
}

// The new words of one part of a group with their keys.
struct KeyedPart {
    std::string keys;
    std::vector<SortItem> items;
};

// Sorts the items of every part into one array of total items, on up to
// threads threads: a pass on the first two bytes of the keys shares them out
// into buckets that lie in order, then every bucket is sorted by itself.
std::unique_ptr<SortItem[]> SortParts(std::vector<KeyedPart>& parts, std::size_t total,
                                      unsigned threads) {
    auto sorted = std::make_unique_for_overwrite<SortItem[]>(total);
    // The pass and its 65,536 buckets cost about what sorting 30,000 items
    // does: fewer are sorted whole (the Bible's 13,667 words among them).
    if (total < 32768) {
        SortItem* at = sorted.get();
        for (const KeyedPart& part : parts) {
            at = std::copy(part.items.begin(), part.items.end(), at);
        }
        std::sort(sorted.get(), sorted.get() + total, ItemLess);
        return sorted;
    }
    constexpr unsigned BucketBits = 16;
    constexpr std::size_t Buckets = std::size_t{1} << BucketBits;
    const auto bucketOf = [](const SortItem& item) { return item.prefix >> (64 - BucketBits); };
    // Each slice of parts counts its items per bucket, then puts them in place.
    const std::size_t slices = std::min<std::size_t>(threads, parts.size());
    const auto sliceParts = [&](std::size_t slice) {
        return std::span<KeyedPart>(parts).subspan(
            parts.size() * slice / slices,
            parts.size() * (slice + 1) / slices - parts.size() * slice / slices);
    };
    std::vector<std::vector<std::size_t>> at(slices, std::vector<std::size_t>(Buckets));
    RunTasks(slices, threads, [&](std::size_t slice, unsigned) {
        for (const KeyedPart& part : sliceParts(slice)) {
            for (const SortItem& item : part.items) {
                ++at[slice][bucketOf(item)];
            }
        }
    });
    std::vector<std::size_t> bucketStart(Buckets + 1);
    std::size_t offset = 0;
    for (std::size_t b = 0; b < Buckets; ++b) {
        bucketStart[b] = offset;
        for (std::size_t slice = 0; slice < slices; ++slice) {
            const std::size_t count = at[slice][b];
            at[slice][b] = offset;
            offset += count;
        }
    }
    bucketStart[Buckets] = offset;
    RunTasks(slices, threads, [&](std::size_t slice, unsigned) {
        for (KeyedPart& part : sliceParts(slice)) {
            for (const SortItem& item : part.items) {
                sorted[at[slice][bucketOf(item)]++] = item;
            }
            part.items = {};
        }
    });
    std::vector<std::size_t> full;  // the buckets with more than one item
    for (std::size_t b = 0; b < Buckets; ++b) {
        if (bucketStart[b + 1] - bucketStart[b] > 1) {
            full.push_back(b);
        }
    }
    RunTasks(full.size(), threads, [&](std::size_t k, unsigned) {
        std::sort(&sorted[bucketStart[full[k]]], &sorted[bucketStart[full[k] + 1]], ItemLess);
    });
    return sorted;
}

}  // namespace

const WordSet& WordCollection::Group::Set(const Collator& collator, unsigned threads) {
    // Threads only for work that outweighs starting them.
    threads = static_cast<unsigned>(std::clamp<std::size_t>(Waiting() / 32768, 1, threads));
    // Keys part by part, each thread with a collator of its own.
    std::vector<KeyedPart> keyed(parts_.size());
    std::vector<std::unique_ptr<Collator>> collators(std::max(threads, 1u));
    RunTasks(parts_.size(), threads, [&](std::size_t p, unsigned worker) {
        if (worker != 0 && !collators[worker]) {
            collators[worker] = collator.Clone();
        }
        const Collator& mine = worker == 0 ? collator : *collators[worker];
        KeyedPart& part = keyed[p];
        part.items.reserve(parts_[p].Waiting());
        std::size_t begin = 0;
        parts_[p].HandOutWaiting([&](std::string_view spelling, std::size_t entry) {
            mine.AppendSortKey(spelling, part.keys);
            if (spelling.size() > 0xFFFFFFFFu || part.keys.size() - begin > 0xFFFFFFFFu) {
                throw std::length_error("word too long");
            }
            part.items.push_back({0, spelling.data(), nullptr,
                                  static_cast<std::uint32_t>(spelling.size()),
                                  static_cast<std::uint32_t>(part.keys.size() - begin),
                                  static_cast<std::uint32_t>(p << EntryBits | entry)});
            begin = part.keys.size();
        });
        // The keys are in place now: the string grows no more.
        const char* key = part.keys.data();
        for (SortItem& item : part.items) {
            item.key = key;
            item.prefix = PrefixOf(item.Key());
            key += item.keyLength;
        }
    });
    std::size_t total = 0;
    for (const KeyedPart& part : keyed) {
        total += part.items.size();
    }
    if (total == 0) {
        return set_;
    }
    const std::unique_ptr<SortItem[]> sorted = SortParts(keyed, total, threads);
    std::vector<WordSet::KeyedWord> words(total);
    const std::size_t slices = total >= 65536 ? threads : 1;
    RunTasks(slices, threads, [&](std::size_t slice, unsigned) {
        for (std::size_t k = total * slice / slices; k < total * (slice + 1) / slices; ++k) {
            words[k] = sorted[k].Keyed();
        }
    });
    set_.MergeSorted(words, threads);
    return set_;
}

bool WordCollection::Group::Read() const {
    return set_.Count() > 0 ||
           std::any_of(parts_.begin(), parts_.end(), [](const Index& i) { return i.HandedOut(); });
}

void WordCollection::Group::MergePart(std::size_t p, std::span<Group* const> others) {
    for (Group* other : others) {
        parts_[p].Merge(std::move(other->parts_[p]));  // which leaves theirs empty
    }
}

void WordCollection::Merge(WordCollection&& other) {
    WordCollection* const others[] = {&other};
    MergeAll(others, 1);
}

void WordCollection::MergeAll(std::span<WordCollection* const> others, unsigned threads) {
    bool read = upper_.Read() || lower_.Read();
    for (const WordCollection* other : others) {
        read = read || other->upper_.Read() || other->lower_.Read();
    }
    if (read) {
        throw std::logic_error("collections merge only before they are read");
    }
    std::vector<Group*> uppers, lowers;
    for (WordCollection* other : others) {
        uppers.push_back(&other->upper_);
        lowers.push_back(&other->lower_);
        rawWords_ += other->rawWords_;
        other->rawWords_ = 0;
    }
    // Each part of each group is a task of its own: parts never share words.
    const std::size_t tasks = 2 * upper_.Parts();
    const auto run = [&](std::size_t task) {
        if (task < upper_.Parts()) {
            upper_.MergePart(task, uppers);
        } else {
            lower_.MergePart(task - upper_.Parts(), lowers);
        }
    };
    if (threads <= 1) {
        for (std::size_t t = 0; t < tasks; ++t) {
            run(t);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    {
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < threads; ++w) {
            workers.emplace_back([&, w] {
                try {
                    for (std::size_t t; (t = next++) < tasks;) {
                        run(t);
                    }
                } catch (...) {
                    failures[w] = std::current_exception();
                }
            });
        }
    }
    for (const std::exception_ptr& f : failures) {
        if (f) {
            std::rethrow_exception(f);
        }
    }
}

const WordSet& WordCollection::UpperWordList() const {
    return upper_.Set(*collator_, threads_);
}
const WordSet& WordCollection::WordList() const {
    return lower_.Set(*collator_, threads_);
}

void WordCollection::ReadSets() const {
    const std::size_t upper = upper_.Waiting();
    const std::size_t lower = lower_.Waiting();
    if (threads_ < 2 || upper == 0 || lower == 0) {
        UpperWordList();
        WordList();
        return;
    }
    // The capital group on a thread of its own, with a collator of its own
    // and its share of the threads.
    const unsigned upperThreads = static_cast<unsigned>(
        std::clamp<std::size_t>(threads_ * upper / (upper + lower), 1, threads_ - 1));
    const std::unique_ptr<Collator> own = collator_->Clone();
    std::exception_ptr failure;
    {
        std::jthread side([&] {
            try {
                upper_.Set(*own, upperThreads);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        lower_.Set(*collator_, threads_ - upperThreads);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::string WordCollection::ListText() const {
    ReadSets();
    const WordSet& upper = UpperWordList();
    const WordSet& lower = WordList();
    std::string text;
    text.reserve(upper.TextLength() + lower.TextLength());
    upper.AppendText(text);
    lower.AppendText(text);
    return text;
}

std::string WordCollection::CountedListText() const {
    ReadSets();
    std::string text;
    for (const Group* group : {&upper_, &lower_}) {
        const WordSet& set = group == &upper_ ? UpperWordList() : WordList();
        for (std::int32_t i = 0; i < set.Count(); ++i) {
            text += set.WordAt(i);
            text += '\t';
            text += std::to_string(group->CountOf(set.TagAt(i)));
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace orvel
