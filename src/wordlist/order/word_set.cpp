/*
 * Keeps distinct words in an array sorted by the collator's sort keys, so a lookup makes one key
 * and then compares bytes. Adding a word searches first, and the search yields both the answer and
 * the slot where a new word belongs. Entries only point at their bytes in the arena, so an
 * insertion shifts small records and not text. The text functions measure the output first and
 * then write it without growth checks.
 */
#include "wordlist/order/word_set.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace orvel {

std::int32_t WordSet::NextCapacity(std::int32_t capacity) {
    if (capacity == 0) {
        return 4;
    }
    if (capacity < 256) {
        return capacity * 4;
    }
    // Tests the sum before making it, since signed overflow is undefined. Above 256 the steps are
    // 256, 320, 400, 500.
    if (capacity > std::numeric_limits<std::int32_t>::max() - capacity / 4) {
        throw std::length_error("word set is full");
    }
    return capacity + capacity / 4;
}

WordSet::FindResult WordSet::FindKey(std::string_view key) const {
    FindResult result;
    std::int32_t low = 0;
    std::int32_t high = Count() - 1;
    while (low <= high) {
        const std::int32_t mid = low + (high - low) / 2;
        const int order = CompareSortKeys(key, entries_[static_cast<std::size_t>(mid)].key());
        if (order > 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            // Setting low to mid after high became mid - 1 ends the loop. Without a match, low
            // ends at the first entry with a greater key, which is Count() when there is none.
            if (order == 0) {
                result.found = true;
                low = mid;
            }
        }
    }
    result.position = low;
    return result;
}

WordSet::FindResult WordSet::Find(std::string_view word) const {
    // AppendSortKey appends, so the last key must go first. The new key stays in probeKey_ for Add
    // to store; as this const method writes it, lookups on one set must not overlap.
    probeKey_.clear();
    collator_->AppendSortKey(word, probeKey_);
    return FindKey(probeKey_);
}

std::int32_t WordSet::IndexOf(std::string_view word) const {
    const FindResult r = Find(word);
    return r.found ? r.position : -1;
}

void WordSet::ReserveFor(std::size_t count) {
    if (count <= static_cast<std::size_t>(capacity_)) {
        return;
    }
    std::int32_t capacity = capacity_;
    // Steps through the growth rule instead of taking count itself: from 0, a count of 20 gives
    // 64.
    while (static_cast<std::size_t>(capacity) < count) {
        capacity = NextCapacity(capacity);
    }
    entries_.reserve(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
}

WordSet::Entry WordSet::Store(std::string_view word, std::string_view key) {
    CheckLengths(word, key);
    return Entry{storage_.Store(word, key), static_cast<std::uint32_t>(word.size()),
                 static_cast<std::uint32_t>(key.size()), kNoTag};
}

std::int32_t WordSet::Add(std::string_view word) {
    const FindResult r = Find(word);
    if (r.found) {
        return r.position;
    }
    ReserveFor(entries_.size() + 1);
    // probeKey_ still holds this word's key from Find; another lookup in between would replace it.
    const Entry entry = Store(word, probeKey_);
    entries_.insert(entries_.begin() + r.position, entry);
    return r.position;
}

std::string_view WordSet::WordAt(std::int32_t position) const {
    if (position < 0 || position >= Count()) {
        throw std::out_of_range("word position out of range");
    }
    return entries_[static_cast<std::size_t>(position)].word();
}

std::uint32_t WordSet::TagAt(std::int32_t position) const {
    if (position < 0 || position >= Count()) {
        throw std::out_of_range("word position out of range");
    }
    return entries_[static_cast<std::size_t>(position)].tag;
}

std::size_t WordSet::TextLength() const {
    return TextLength(0, Count());
}

std::size_t WordSet::TextLength(std::int32_t from, std::int32_t to) const {
    std::size_t length = 0;
    for (std::int32_t i = from; i < to; ++i) {
        length += entries_[static_cast<std::size_t>(i)].wordLength + 2;
    }
    return length;
}

// The caller provides TextLength(from, to) bytes at at; no terminator is written.
char* WordSet::WriteText(std::int32_t from, std::int32_t to, char* at) const {
    // A million words are a million small copies, with no growth check
    // between them.
    for (std::int32_t i = from; i < to; ++i) {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        std::memcpy(at, e.bytes, e.wordLength);
        at += e.wordLength;
        *at++ = '\r';
        *at++ = '\n';
    }
    return at;
}

void WordSet::AppendText(std::string& out) const {
    // Sized once and filled in place.
    const std::size_t start = out.size();
    out.resize(start + TextLength());
    WriteText(0, Count(), out.data() + start);
}

std::string WordSet::Text() const {
    std::string text;
    text.reserve(TextLength());
    AppendText(text);
    return text;
}

}  // namespace orvel
