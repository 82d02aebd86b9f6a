/*
 * Keeps distinct words in two sorted arrays, chosen by a word's first byte, while counting every
 * word, repeats included. ReferenceRun passes the words of each line to CollectWord, which
 * searches once for presence and again, inside Add, for the place. The sets keep a pointer to the
 * collator, so it must outlive them.
 */
#include "support/reference_word_list.h"

#include "wordlist/scan/word_extraction.h"

namespace orvel::testing {

ReferenceWordSet::FindResult ReferenceWordSet::Find(std::string_view word) const {
    bool found = false;
    std::int32_t low = 0;
    std::int32_t high = static_cast<std::int32_t>(words_.size()) - 1;
    while (low <= high) {
        const std::int32_t mid = low + (high - low) / 2;
        const int order = collator_->Compare(word, words_[static_cast<std::size_t>(mid)]);
        if (order > 0) {
            low = mid + 1;
        } else {
            // A match at mid 2 sets high to 1 and low to 2, which ends the loop with low on the
            // match. Without a match low ends at the insertion point.
            high = mid - 1;
            if (order == 0) {
                found = true;
                low = mid;
            }
        }
    }
    return {found, low};
}

std::int32_t ReferenceWordSet::IndexOf(std::string_view word) const {
    const FindResult r = Find(word);
    return r.found ? r.position : -1;
}

std::int32_t ReferenceWordSet::Add(std::string_view word) {
    const FindResult r = Find(word);
    if (!r.found) {
        words_.insert(words_.begin() + r.position, std::string(word));
    }
    return r.position;
}

std::string ReferenceWordSet::Text() const {
    std::string text;
    for (const std::string& w : words_) {
        text += w;
        text += "\r\n";
    }
    return text;
}

void ReferenceCollection::CollectWord(std::string_view word) {
    ++rawWords_;
    // The word must not be empty. The cast keeps bytes above 127 from comparing as negative where
    // char is signed.
    ReferenceWordSet& target =
        static_cast<unsigned char>(word[0]) >= ASCIILOWERSTART ? lower_ : upper_;
    if (target.IndexOf(word) == -1) {
        target.Add(word);
    }
}

ReferenceCollection ReferenceRun(const std::vector<std::string>& lines, const Collator& collator) {
    ReferenceCollection collection(collator);
    TokenList ThisLine;
    for (const std::string& line : lines) {
        ExtractLineWords(line, ThisLine,
                         [&](std::string_view word) { collection.CollectWord(word); });
    }
    return collection;
}

}  // namespace orvel::testing
