#include "wordlist/index/key_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <stdexcept>

#include "wordlist/collect/parallel_tasks.h"

namespace orvel {

namespace {

std::uint64_t PrefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    const std::size_t n = std::min<std::size_t>(key.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        prefix |= std::uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    }
    return prefix;
}

// The key's bytes 8 to 15 as one number, as the prefix holds the first
// eight (zero-padded past the key's end). A key longer than eight bytes is
// followed by at least eight readable bytes (KeyedPart::Seal).
std::uint64_t SecondOf(const SortItem& item) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, item.key + 8, sizeof bytes);
    if constexpr (std::endian::native == std::endian::little) {
        bytes = __builtin_bswap64(bytes);
    }
    const std::size_t n = std::min<std::size_t>(item.keyLength - 8, 8);
    return n == 8 ? bytes : bytes & ~(~std::uint64_t{0} >> (8 * n));
}

// Different prefixes order the keys as their bytes do, and so do different
// second eight bytes; equal ones (which zero-padding can make of different
// keys) are settled by the whole keys. Sorting 1 GiB of generated text's
// 2.2 million words took 37 million comparisons, 1.6 million of them past
// the prefix, and the second eight bytes settled four in five of those in
// the root order (all, in a Czech one) without a call.
bool ItemLess(const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) {
        return a.prefix < b.prefix;
    }
    if (a.keyLength > 8 && b.keyLength > 8) {
        const std::uint64_t x = SecondOf(a), y = SecondOf(b);
        if (x != y) {
            return x < y;
        }
    }
    return CompareSortKeys(a.Key(), b.Key()) < 0;
}

}  // namespace

void KeyedPart::Add(std::string_view word, std::uint32_t tag, const Collator& collator) {
    const std::size_t begin = keys_.size();
    collator.AppendSortKey(word, keys_);
    if (keys_.size() - begin > 0xFFFFFFFFu) {
        throw std::length_error("word too long");
    }
    if (size_ == room_) {
        throw std::logic_error("more words in a part than it was given room for");
    }
    items_[size_++] = {0, nullptr, static_cast<std::uint32_t>(keys_.size() - begin), tag};
}

void KeyedPart::Seal() {
    keys_.append(8, '\0');  // so that the bytes after any key can be read (ItemLess)
    const char* key = keys_.data();
    for (SortItem& item : std::span(items_, size_)) {
        item.key = key;
        item.prefix = PrefixOf(item.Key());
        key += item.keyLength;
    }
}

PoolArray<SortItem> SortKeyedParts(std::vector<KeyedPart>& parts, std::size_t total,
                                   unsigned threads, const std::shared_ptr<PagePool>& pool) {
    PoolArray<SortItem> sorted = MakePoolArray<SortItem>(pool, total);
    if (total < kWordsPerSortThread) {
        SortItem* at = sorted.get();
        for (const KeyedPart& part : parts) {
            at = std::copy(part.Items().begin(), part.Items().end(), at);
        }
        std::sort(sorted.get(), sorted.get() + total, ItemLess);
        return sorted;
    }
    constexpr unsigned kBucketBits = 16;
    constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
    const auto bucketOf = [](const SortItem& item) { return item.prefix >> (64 - kBucketBits); };
    // Each task counts the items of its parts per bucket, then puts them in place.
    const std::size_t tasks = std::min<std::size_t>(threads, parts.size());
    const auto partsOfTask = [&](std::size_t task) {
        return std::span<KeyedPart>(parts).subspan(
            parts.size() * task / tasks,
            parts.size() * (task + 1) / tasks - parts.size() * task / tasks);
    };
    std::vector<std::vector<std::size_t>> at(tasks, std::vector<std::size_t>(kBuckets));
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        for (const KeyedPart& part : partsOfTask(task)) {
            for (const SortItem& item : part.Items()) {
                ++at[task][bucketOf(item)];
            }
        }
    });
    std::vector<std::size_t> bucketStart(kBuckets + 1);
    std::size_t offset = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        bucketStart[b] = offset;
        for (std::size_t task = 0; task < tasks; ++task) {
            const std::size_t count = at[task][b];
            at[task][b] = offset;
            offset += count;
        }
    }
    bucketStart[kBuckets] = offset;
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        for (const KeyedPart& part : partsOfTask(task)) {
            for (const SortItem& item : part.Items()) {
                sorted[at[task][bucketOf(item)]++] = item;
            }
        }
    });
    std::vector<std::size_t> full;  // the buckets with more than one item
    for (std::size_t b = 0; b < kBuckets; ++b) {
        if (bucketStart[b + 1] - bucketStart[b] > 1) {
            full.push_back(b);
        }
    }
    RunTasks(full.size(), threads, [&](std::size_t k, unsigned) {
        std::sort(&sorted[bucketStart[full[k]]], &sorted[bucketStart[full[k] + 1]], ItemLess);
    });
    return sorted;
}

}  // namespace orvel
