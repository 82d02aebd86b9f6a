// The key sort: the new words of a group's index, part by part with their
// sort keys, into one array in the collator's order, on several threads when
// there are enough of them. A collection's finish (word_collection.cpp)
// hands the sorted words to the group's set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wordlist/index/page_pool.h"
#include "wordlist/order/collator.h"
#include "wordlist/order/word_set.h"

namespace orvel {

// Below this many new words a group's words are sorted whole: the pass that
// shares them into buckets, with its 65,536 buckets, costs about what sorting
// 30,000 items does (the Bible's 13,667 words are sorted whole). Above it,
// one sorting thread for each this many words, as a thread costs about as
// much to start as sorting them.
inline constexpr std::size_t kWordsPerSortThread = 32768;

// A word to sort, by its tag (the caller finds the word from it), with the
// first eight bytes of its key as one number (the first byte highest,
// zero-padded): most comparisons end there, without reaching the key's
// bytes elsewhere in memory. 24 bytes: the sort is bound by moving its
// items (with the word's spelling in them, 40 bytes, it took a third longer).
// Plain data, so that a large array of them is made without a pass to set
// each one.
struct SortItem {
    std::uint64_t prefix;
    const char* key;
    std::uint32_t keyLength;
    std::uint32_t tag;
    std::string_view Key() const { return {key, keyLength}; }
};

// The new words of one part of a group with their keys.
class KeyedPart {
  public:
    // Where its items go, room for words of them (in an array that outlives
    // it until the parts are sorted), and the bytes of their spellings: a
    // key of ASCII letters is as long as its word, so the keys are made
    // in room taken once rather than in a string that grows and is copied.
    void Place(SortItem* items, std::size_t words, std::size_t spellingBytes) {
        items_ = items;
        room_ = words;
        keys_.reserve(spellingBytes + 8);
    }
    // Keys word with collator; tag is the caller's number for it.
    void Add(std::string_view word, std::uint32_t tag, const Collator& collator);
    // Once every word is in: the keys grow no more, so the items can point
    // at them.
    void Seal();
    std::size_t Size() const { return size_; }

  private:
    friend PoolArray<SortItem> SortKeyedParts(std::vector<KeyedPart>& parts, std::size_t total,
                                              unsigned threads,
                                              const std::shared_ptr<PagePool>& pool);
    std::span<const SortItem> Items() const { return {items_, size_}; }
    std::string keys_;
    SortItem* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

// The items of every (sealed) part, total of them, in one array from pool in
// the order of their keys, sorted on up to threads threads: a pass on the
// first two bytes of the keys shares them out into buckets that lie in
// order, then every bucket is sorted by itself. The items point at the
// parts' keys, which must stay until the items are used; the parts' own
// items may go once this returns.
PoolArray<SortItem> SortKeyedParts(std::vector<KeyedPart>& parts, std::size_t total,
                                   unsigned threads, const std::shared_ptr<PagePool>& pool);

}  // namespace orvel
