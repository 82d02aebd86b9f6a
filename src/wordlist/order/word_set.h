// WordSet: an ordered set of distinct words held as a sorted array.
//
// Words are ordered and found by the collator's order (the user's locale, case
// ignored). Each held word keeps the form in which it was first added. The
// sort key of a word is made once, when the word is added (or looked up), and
// every comparison inside the set is then a byte comparison of keys.
//
// The array grows by a fixed rule: 4 slots, then four times its size while it
// has fewer than 256 slots, then by a quarter of its size; it never shrinks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/index/byte_arena.h"
#include "wordlist/order/collator.h"

namespace orvel {

class WordSet {
  public:
    struct FindResult {
        bool found = false;
        std::int32_t position = 0;  // the word's position, or where it belongs
    };

    explicit WordSet(const Collator& collator) : collator_(&collator) {}
    WordSet(WordSet&&) noexcept = default;
    WordSet& operator=(WordSet&&) noexcept = default;

    FindResult Find(std::string_view word) const;
    std::int32_t IndexOf(std::string_view word) const;  // -1 when absent
    std::int32_t Add(std::string_view word);

    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t Capacity() const { return capacity_; }
    std::string_view WordAt(std::int32_t position) const;

    // Every held word in order, each followed by CR LF ("" for an empty set).
    std::string Text() const;
    void AppendText(std::string& out) const;
    std::size_t TextLength() const;
    // The same for the words at positions from up to to: how many bytes, and
    // writing them at out; returns where they end.
    std::size_t TextLength(std::int32_t from, std::int32_t to) const;
    char* WriteText(std::int32_t from, std::int32_t to, char* out) const;

    // The capacity that follows capacity in the growth rule.
    static std::int32_t NextCapacity(std::int32_t capacity);

    // A word with its sort key, as the collection hands new words over in bulk.
    struct KeyedWord {
        std::string_view word;
        std::string_view key;
        std::uint32_t tag = kNoTag;  // the caller's number for the word
    };
    static constexpr std::uint32_t kNoTag = 0xFFFFFFFFu;
    // From this many words on, copying words in bulk is shared out over
    // threads: for fewer, starting the threads costs more than the copies.
    static constexpr std::size_t kParallelCopyWords = 65536;
    // The caller's number for the word at position (kNoTag for words added).
    std::uint32_t TagAt(std::int32_t position) const;
    // Fills the set, which must be empty, with count words that are sorted
    // by key, none equal to another, wordOf(k) giving the k-th as a
    // KeyedWord: the same set as adding them one by one. Many words are
    // copied on up to threads threads. The words are read where they are,
    // with no array of them made first (on a million words that array took
    // a tenth of the finish and 40 bytes a word).
    template <class WordOf>
    void FillSorted(std::size_t count, const WordOf& wordOf, unsigned threads = 1);
    // While it is empty: its memory from pool from then on (none: the heap).
    void TakeMemoryFrom(const std::shared_ptr<PagePool>& pool);

  private:
    struct Entry {
        const char* bytes;  // the word, then its key
        std::uint32_t wordLength;
        std::uint32_t keyLength;
        std::uint32_t tag;
        std::string_view word() const { return {bytes, wordLength}; }
        std::string_view key() const { return {bytes + wordLength, keyLength}; }
    };

    FindResult FindKey(std::string_view key) const;
    Entry Store(std::string_view word, std::string_view key);
    // An entry holds a word's and its key's lengths in 32 bits each.
    static void CheckLengths(std::string_view word, std::string_view key) {
        if (word.size() > std::numeric_limits<std::uint32_t>::max() ||
            key.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("word too long");
        }
    }
    void ReserveFor(std::size_t count);

    // Leaves new entries as they are, for the bulk fill writes every one
    // itself on its threads; zeroing them first on one thread took a tenth
    // of a million-word finish on every core.
    template <class T>
    struct UninitializedAllocator : PoolAllocator<T> {
        template <class U>
        struct rebind {
            using other = UninitializedAllocator<U>;
        };
        UninitializedAllocator() = default;
        explicit UninitializedAllocator(const std::shared_ptr<PagePool>& pool)
            : PoolAllocator<T>(pool) {}
        template <class U>
        UninitializedAllocator(const UninitializedAllocator<U>& other) noexcept
            : PoolAllocator<T>(other) {}
        template <class U>
        void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
            ::new (static_cast<void*>(at)) U;
        }
        template <class U, class... Args>
        void construct(U* at, Args&&... args) {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };

    const Collator* collator_;
    std::vector<Entry, UninitializedAllocator<Entry>> entries_;
    std::int32_t capacity_ = 0;
    ByteArena storage_;
    mutable std::string probeKey_;
};

inline void WordSet::TakeMemoryFrom(const std::shared_ptr<PagePool>& pool) {
    if (!entries_.empty()) {
        throw std::logic_error("a word set takes other memory only while it is empty");
    }
    entries_ = decltype(entries_)(UninitializedAllocator<Entry>(pool));
    capacity_ = 0;
    storage_ = ByteArena(pool);
}

template <class WordOf>
void WordSet::FillSorted(std::size_t count, const WordOf& wordOf, unsigned threads) {
    if (count == 0) {
        return;
    }
    if (!entries_.empty()) {
        throw std::logic_error("only an empty word set is filled in bulk");
    }
    // The words are copied in as they stand, threads only for work that
    // outweighs starting them.
    const std::size_t tasks = count >= kParallelCopyWords ? std::max(threads, 1u) : 1;
    ReserveFor(count);
    // Where each task's bytes start in one chunk for them all: each task
    // adds up its own words' (on one thread, this pass over a million
    // words held up a finish on every core for some milliseconds).
    std::vector<std::size_t> taskStart(tasks + 1);
    RunTasks(tasks, static_cast<unsigned>(tasks), [&](std::size_t task, unsigned) {
        std::size_t bytes = 0;
        for (std::size_t k = count * task / tasks; k < count * (task + 1) / tasks; ++k) {
            const KeyedWord w = wordOf(k);
            CheckLengths(w.word, w.key);
            bytes += w.word.size() + w.key.size();
        }
        taskStart[task + 1] = bytes;
    });
    for (std::size_t task = 0; task < tasks; ++task) {
        taskStart[task + 1] += taskStart[task];
    }
    const std::size_t bytes = taskStart[tasks];
    char* const chunk = storage_.Reserve(bytes);
    entries_.resize(count);
    RunTasks(tasks, static_cast<unsigned>(tasks), [&](std::size_t task, unsigned) {
        char* at = chunk + taskStart[task];
        for (std::size_t k = count * task / tasks; k < count * (task + 1) / tasks; ++k) {
            // The words lie in the order of the index, not this one: fetch ahead.
            if (k + 16 < count) {
                const KeyedWord ahead = wordOf(k + 16);
                __builtin_prefetch(ahead.word.data());
                __builtin_prefetch(ahead.key.data());
            }
            const KeyedWord w = wordOf(k);
            if (!w.word.empty()) {
                std::memcpy(at, w.word.data(), w.word.size());
            }
            if (!w.key.empty()) {
                std::memcpy(at + w.word.size(), w.key.data(), w.key.size());
            }
            entries_[k] = Entry{at, static_cast<std::uint32_t>(w.word.size()),
                                static_cast<std::uint32_t>(w.key.size()), w.tag};
            at += w.word.size() + w.key.size();
        }
    });
}

}  // namespace orvel
