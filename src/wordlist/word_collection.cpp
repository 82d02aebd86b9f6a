#include "word_collection.h"

#include <algorithm>
#include <cstring>

namespace orvel {

std::uint64_t HashBytes(std::string_view bytes) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t h = n * K;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, n);
        h = (h ^ v) * 0xBF58476D1CE4E5B9ull;
    }
    h ^= h >> 32;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return h;
}

WordCollection::WordCollection(const Collator& collator)
    : collator_(&collator), upper_(collator), lower_(collator) {}

void WordCollection::CollectWord(std::string_view word) {
    ++rawWords_;
    if (word.empty()) {
        return;  // not a word; counted as the caller asked, never listed
    }
    lowered_.clear();
    AppendLowered(word, lowered_);
    Group& group = static_cast<unsigned char>(word.front()) >= 97 ? lower_ : upper_;
    group.Collect(word, HashBytes(lowered_), lowered_);
}

void WordCollection::Group::Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.lowered != nullptr) {
            std::size_t i = s.hash & mask;
            while (slots_[i].lowered != nullptr) {
                i = (i + 1) & mask;
            }
            slots_[i] = s;
        }
    }
}

void WordCollection::Group::Collect(std::string_view word, std::uint64_t hash,
                                    std::string_view lowered) {
    if ((used_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].lowered != nullptr) {
        const Slot& s = slots_[i];
        if (s.hash == hash && s.length == lowered.size() &&
            std::memcmp(s.lowered, lowered.data(), lowered.size()) == 0) {
            return;  // the same word, met before: it never reaches the collator
        }
        i = (i + 1) & mask;
    }
    const char* stored = storage_.Store(lowered, word);
    slots_[i] = Slot{hash, stored, lowered.size()};
    ++used_;
    waiting_.emplace_back(stored + lowered.size(), word.size());
}

const WordSet& WordCollection::Group::Set(const Collator& collator) {
    if (waiting_.empty()) {
        return set_;
    }
    std::string keys;
    std::vector<std::size_t> keyEnds;
    keyEnds.reserve(waiting_.size());
    for (const std::string_view word : waiting_) {
        collator.AppendSortKey(word, keys);
        keyEnds.push_back(keys.size());
    }
    std::vector<WordSet::KeyedWord> keyed;
    keyed.reserve(waiting_.size());
    std::size_t begin = 0;
    for (std::size_t k = 0; k < waiting_.size(); ++k) {
        keyed.push_back({waiting_[k], std::string_view(keys).substr(begin, keyEnds[k] - begin)});
        begin = keyEnds[k];
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const WordSet::KeyedWord& a, const WordSet::KeyedWord& b) {
                  return CompareSortKeys(a.key, b.key) < 0;
              });
    set_.MergeSorted(keyed);
    waiting_.clear();
    return set_;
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

}  // namespace orvel
