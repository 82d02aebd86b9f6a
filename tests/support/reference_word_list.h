// The plain word list: a sorted array searched by binary search with a fresh
// collator comparison at every step, two searches per new word, exactly the
// textbook algorithm. The engine must give the same bytes; this is what the
// differential tests hold it to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wordlist/order/collator.h"

namespace orvel::testing {

class ReferenceWordSet {
  public:
    explicit ReferenceWordSet(const Collator& collator) : collator_(&collator) {}

    struct FindResult {
        bool found;
        std::int32_t position;
    };
    FindResult Find(std::string_view word) const;
    std::int32_t IndexOf(std::string_view word) const;
    std::int32_t Add(std::string_view word);
    const std::vector<std::string>& Words() const { return words_; }
    std::string Text() const;

  private:
    const Collator* collator_;
    std::vector<std::string> words_;
};

class ReferenceCollection {
  public:
    explicit ReferenceCollection(const Collator& collator) : upper_(collator), lower_(collator) {}
    void CollectWord(std::string_view word);
    std::string ListText() const { return upper_.Text() + lower_.Text(); }
    std::int64_t RawWords() const { return rawWords_; }
    const ReferenceWordSet& Upper() const { return upper_; }
    const ReferenceWordSet& Lower() const { return lower_; }

  private:
    ReferenceWordSet upper_;
    ReferenceWordSet lower_;
    std::int64_t rawWords_ = 0;
};

// Every line through the token form of ExtractLineWords into a ReferenceCollection.
ReferenceCollection ReferenceRun(const std::vector<std::string>& lines, const Collator& collator);

}  // namespace orvel::testing
