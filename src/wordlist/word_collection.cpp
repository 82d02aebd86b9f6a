#include "word_collection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

namespace orvel {

namespace {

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

// The first n bytes of v (all of it from 8 on), n > 0; the first byte is the lowest.
inline std::uint64_t Head(std::uint64_t v, std::size_t n) {
    return v & (~std::uint64_t{0} >> (64 - 8 * std::min<std::size_t>(n, 8)));
}

// The lowered bytes of word from offset k on, eight of them (fewer near the
// end, zero-padded); 8 bytes past the word's end must be readable.
inline std::uint64_t LoweredChunk(std::string_view word, std::size_t k) {
    return Head(LowerAscii8(Load8(word.data() + k)), word.size() - k);
}

// Whether the stored lowered form (followed by at least 8 readable bytes)
// equals the word's lowered bytes after the first eight.
inline bool SameLoweredTail(const char* stored, std::string_view word) {
    for (std::size_t k = 8; k < word.size(); k += 8) {
        if (Head(Load8(stored + k), word.size() - k) != LoweredChunk(word, k)) {
            return false;
        }
    }
    return true;
}

// The hash of the word's lowered bytes, read eight at a time, and its first
// eight lowered bytes.
inline WordCollection::Fingerprint FingerprintOf(std::string_view word) {
    const std::size_t n = word.size();
    const std::uint64_t head = LoweredChunk(word, 0);
    std::uint64_t h = (n * 0x9E3779B97F4A7C15ull ^ head) * kMix;
    for (std::size_t k = 8; k < n; k += 8) {
        h ^= h >> 31;
        h = (h ^ LoweredChunk(word, k)) * kMix;
    }
    return {Finish(h), head};
}

}  // namespace

WordCollection::WordCollection(const Collator& collator)
    : collator_(&collator), upper_(collator), lower_(collator) {}

void WordCollection::Index::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.key != 0) {
            std::size_t i = entries_[static_cast<std::uint32_t>(slot.key) - 1].hash & mask;
            while (slots_[i].key != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

#if defined(__GNUC__)
#define ORVEL_HOT_INLINE [[gnu::always_inline]] inline
#else
#define ORVEL_HOT_INLINE inline
#endif

ORVEL_HOT_INLINE void WordCollection::Index::Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
}

inline std::uint64_t WordCollection::Index::TagOf(Fingerprint print, std::size_t length) {
    return (print.hash & 0xFFFFFF0000000000ull) |
           (std::uint64_t{length < 255 ? length : 255} << 32);
}

// Runs for every word: kept inline in the loops that call it.
ORVEL_HOT_INLINE std::size_t WordCollection::Index::Probe(std::string_view word, Fingerprint print,
                                                          std::uint64_t tag, bool& found) {
    const std::size_t length = word.size();
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) {
        Grow();  // at most three quarters full: probes stay short, the index small
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = print.hash & mask;
    for (; slots_[i].key != 0; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if ((slot.key & 0xFFFFFFFF00000000ull) != tag || slot.head != print.head) {
            continue;
        }
        // Same length and first eight letters: for most words that is the whole word.
        if (length <= 8) {
            found = true;
            return i;
        }
        const Entry& e = entries_[static_cast<std::uint32_t>(slot.key) - 1];
        if (e.length == length && SameLoweredTail(e.lowered, word)) {
            found = true;
            return i;
        }
    }
    found = false;
    return i;
}

ORVEL_HOT_INLINE void WordCollection::Index::Collect(std::string_view word, Fingerprint print,
                                                     std::uint32_t piece, bool counting) {
    const std::uint64_t tag = TagOf(print, word.size());
    bool found = false;
    const std::size_t slot = Probe(word, print, tag, found);
    if (!found) {
        Insert(word, print, tag, slot, piece, 1);
    } else if (counting) {
        ++entries_[static_cast<std::uint32_t>(slots_[slot].key) - 1].count;
    }
    // else the same word, met before: it never reaches the collator
}

void WordCollection::Index::Insert(std::string_view word, Fingerprint print, std::uint64_t tag,
                                   std::size_t slot, std::uint32_t piece, std::int64_t count) {
    if (entries_.size() >= 0xFFFFFFFEu || word.size() > 0xFFFFFFFFu) {
        throw std::length_error("too many distinct words");
    }
    // A new word: its lowered form, then its spelling. The spelling is as long
    // as the lowered form, so the lowered form can be read 8 bytes at a time.
    std::string lowered;
    AppendLowered(word, lowered);
    // Padding after the spelling: a merge reads it 8 bytes at a time too.
    const char* stored = storage_.Store(lowered, word, 8);
    entries_.push_back(
        Entry{print.hash, stored, static_cast<std::uint32_t>(word.size()), piece, count});
    slots_[slot] = Slot{tag | entries_.size(), print.head};
}

void WordCollection::Index::Merge(Index&& other) {
    for (const Entry& theirs : other.entries_) {
        const std::string_view spelling = theirs.spelling();
        std::uint64_t head = 0;
        std::memcpy(&head, theirs.lowered, std::min<std::size_t>(theirs.length, 8));
        const Fingerprint print{theirs.hash, head};
        const std::uint64_t tag = TagOf(print, theirs.length);
        bool found = false;
        const std::size_t slot = Probe(spelling, print, tag, found);
        if (!found) {
            Insert(spelling, print, tag, slot, theirs.piece, theirs.count);
            continue;
        }
        Entry& ours = entries_[static_cast<std::uint32_t>(slots_[slot].key) - 1];
        ours.count += theirs.count;
        if (theirs.piece < ours.piece) {
            // Met earlier in the text: that spelling is the one listed.
            ours.lowered =
                storage_.Store(std::string_view(theirs.lowered, theirs.length), spelling, 8);
            ours.piece = theirs.piece;
        }
    }
    other.entries_.clear();
    other.slots_.clear();
}

ORVEL_HOT_INLINE void WordCollection::Index::CollectAll(std::span<const PartedWords::Word> words,
                                                        std::uint32_t piece, bool counting) {
    // Each word's slot is fetched a few words ahead, so cache misses overlap.
    constexpr std::size_t Ahead = 12;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i + Ahead < words.size()) {
            Prefetch(words[i + Ahead].print.hash);
        }
        const PartedWords::Word& w = words[i];
        Collect(std::string_view(w.data, w.length), w.print, piece, counting);
    }
}

void WordCollection::PartedWords::Add(std::string_view paddedWord) {
    ++words_;
    if (paddedWord.empty()) {
        return;
    }
    const Fingerprint print = FingerprintOf(paddedWord);
    const bool small = static_cast<unsigned char>(paddedWord.front()) >= 97;
    parts_[(small ? IndexParts : 0) + Group::PartOf(print.hash)].push_back(
        {print, paddedWord.data(), paddedWord.size()});
}

void WordCollection::PartedWords::Clear() {
    for (std::vector<Word>& part : parts_) {
        part.clear();
    }
    words_ = 0;
}

void WordCollection::CollectPart(std::size_t part, const PartedWords& words, std::uint32_t piece) {
    static_assert(IndexParts == std::size_t{1} << Group::PartBits);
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
    // Fingerprints and prefetches run one batch ahead of the probes, so each
    // word's slot has a whole batch's time to arrive from memory.
    constexpr std::size_t Batch = 16;
    Fingerprint prints[2][Batch];
    const auto prepare = [&](std::span<const std::string_view> batch, Fingerprint* out) {
        for (std::size_t k = 0; k < batch.size(); ++k) {
            if (!batch[k].empty()) {
                out[k] = FingerprintOf(batch[k]);
                GroupOf(batch[k]).Prefetch(out[k].hash);
            }
        }
    };
    std::span<const std::string_view> current = words.first(std::min(words.size(), Batch));
    words = words.subspan(current.size());
    prepare(current, prints[0]);
    for (int side = 0; !current.empty(); side ^= 1) {
        const std::span<const std::string_view> next = words.first(std::min(words.size(), Batch));
        words = words.subspan(next.size());
        prepare(next, prints[side ^ 1]);
        for (std::size_t k = 0; k < current.size(); ++k) {
            ++rawWords_;
            if (!current[k].empty()) {
                GroupOf(current[k]).Collect(current[k], prints[side][k], piece_, counting_);
            }
        }
        current = next;
    }
}

namespace {

// The sort keys of words, one after the other in keys, with where each ends.
// Large batches are split across threads, each with its own collator.
void MakeSortKeys(const Collator& collator, std::span<const std::string_view> words,
                  std::string& keys, std::vector<std::size_t>& ends) {
    constexpr std::size_t WordsPerThread = 16384;
    const std::size_t threads = std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), words.size() / WordsPerThread);
    if (threads <= 1) {
        for (const std::string_view word : words) {
            collator.AppendSortKey(word, keys);
            ends.push_back(keys.size());
        }
        return;
    }
    struct Slice {
        std::span<const std::string_view> words;
        std::unique_ptr<Collator> collator;
        std::string keys;
        std::vector<std::size_t> ends;
        std::exception_ptr failure;
    };
    std::vector<Slice> slices(threads);
    const std::size_t per = (words.size() + threads - 1) / threads;
    for (std::size_t t = 0; t < threads; ++t) {
        const std::size_t begin = std::min(words.size(), t * per);
        slices[t].words = words.subspan(begin, std::min(per, words.size() - begin));
        slices[t].collator = collator.Clone();
    }
    {
        std::vector<std::jthread> workers;
        for (Slice& slice : slices) {
            workers.emplace_back([&slice] {
                try {
                    for (const std::string_view word : slice.words) {
                        slice.collator->AppendSortKey(word, slice.keys);
                        slice.ends.push_back(slice.keys.size());
                    }
                } catch (...) {
                    slice.failure = std::current_exception();
                }
            });
        }
    }  // the workers join here
    for (Slice& slice : slices) {
        if (slice.failure) {
            std::rethrow_exception(slice.failure);
        }
        const std::size_t base = keys.size();
        keys += slice.keys;
        for (const std::size_t end : slice.ends) {
            ends.push_back(base + end);
        }
    }
}

// A word to sort, with the first eight bytes of its key as one number (the
// first byte highest, zero-padded): most comparisons end there, without
// reaching the key's bytes elsewhere in memory.
struct SortItem {
    std::uint64_t prefix;
    WordSet::KeyedWord word;
};

SortItem ToSortItem(const WordSet::KeyedWord& word) {
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(word.key.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        prefix |= std::uint64_t{static_cast<unsigned char>(word.key[i])} << (56 - 8 * i);
    }
    return {prefix, word};
}

// Different prefixes order the keys as their bytes do; equal ones (which
// zero-padding can make of different keys) are settled by the whole keys.
bool ItemLess(const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    return CompareSortKeys(a.word.key, b.word.key) < 0;
}

// Sorts by key; a large batch is sorted in pieces on several threads, which
// are then merged pairwise, also in parallel.
void SortByKey(std::vector<WordSet::KeyedWord>& keyed) {
    std::vector<SortItem> items;
    items.reserve(keyed.size());
    for (const WordSet::KeyedWord& word : keyed) {
        items.push_back(ToSortItem(word));
    }
    constexpr std::size_t WordsPerThread = 65536;
    const std::size_t pieces = std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), items.size() / WordsPerThread);
    if (pieces <= 1) {
        std::sort(items.begin(), items.end(), ItemLess);
    } else {
        std::vector<std::size_t> bounds;
        for (std::size_t p = 0; p <= pieces; ++p) {
            bounds.push_back(items.size() * p / pieces);
        }
        const auto at = [&](std::size_t index) {
            return items.begin() + static_cast<std::ptrdiff_t>(index);
        };
        {
            std::vector<std::jthread> workers;
            for (std::size_t p = 0; p < pieces; ++p) {
                workers.emplace_back(
                    [&, p] { std::sort(at(bounds[p]), at(bounds[p + 1]), ItemLess); });
            }
        }
        while (bounds.size() > 2) {
            std::vector<std::size_t> merged;
            std::vector<std::jthread> workers;
            for (std::size_t p = 0; p + 2 < bounds.size(); p += 2) {
                workers.emplace_back([&, p] {
                    std::inplace_merge(at(bounds[p]), at(bounds[p + 1]), at(bounds[p + 2]),
                                       ItemLess);
                });
                merged.push_back(bounds[p]);
            }
            if (bounds.size() % 2 == 0) {
                merged.push_back(bounds[bounds.size() - 2]);  // an odd piece waits a round
            }
            merged.push_back(bounds.back());
            workers.clear();  // joins
            bounds = std::move(merged);
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        keyed[i] = items[i].word;
    }
}

}  // namespace

const WordSet& WordCollection::Group::Set(const Collator& collator) {
    std::vector<std::string_view> words;
    std::vector<std::uint32_t> tags;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        parts_[p].HandOutWaiting([&](std::string_view spelling, std::size_t entry) {
            words.push_back(spelling);
            tags.push_back(static_cast<std::uint32_t>(p << EntryBits | entry));
        });
    }
    if (words.empty()) {
        return set_;
    }
    std::string keys;
    std::vector<std::size_t> keyEnds;
    keyEnds.reserve(words.size());
    MakeSortKeys(collator, words, keys, keyEnds);
    std::vector<WordSet::KeyedWord> keyed;
    keyed.reserve(words.size());
    std::size_t begin = 0;
    for (std::size_t k = 0; k < words.size(); ++k) {
        keyed.push_back(
            {words[k], std::string_view(keys).substr(begin, keyEnds[k] - begin), tags[k]});
        begin = keyEnds[k];
    }
    SortByKey(keyed);
    set_.MergeSorted(keyed);
    return set_;
}

bool WordCollection::Group::Read() const {
    return set_.Count() > 0 ||
           std::any_of(parts_.begin(), parts_.end(), [](const Index& i) { return i.HandedOut(); });
}

void WordCollection::Group::MergePart(std::size_t p, std::span<Group* const> others) {
    for (Group* other : others) {
        parts_[p].Merge(std::move(other->parts_[p]));
        other->parts_[p] = Index{};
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

std::size_t WordCollection::Distinct() const {
    return upper_.Distinct() + lower_.Distinct();
}

const WordSet& WordCollection::UpperWordList() const {
    return upper_.Set(*collator_);
}
const WordSet& WordCollection::WordList() const {
    return lower_.Set(*collator_);
}

std::string WordCollection::ListText() const {
    const WordSet& upper = UpperWordList();
    const WordSet& lower = WordList();
    std::string text;
    text.reserve(upper.TextLength() + lower.TextLength());
    upper.AppendText(text);
    lower.AppendText(text);
    return text;
}

std::string WordCollection::CountedListText() const {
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
