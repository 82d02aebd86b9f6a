// WordCollection: the state of one run while words come in; finishing it
// (Finish) sorts what it holds into FinishedWords, the distinct words in two
// groups and the count of all words, which is all a run reads.
//
// A word whose first byte is a capital goes to UpperWordList, one whose first
// byte is a small letter (97 and up) to WordList. Within a group the first
// form met of a word stays; later case variants are counted, not stored.
//
// How it stays fast: sameness is "the same letters, case ignored" (collator.h),
// so the index (word_index.h) decides whether a word is new without the
// collator. New words wait there; when the collection is finished they get
// their sort key and their place in the ordered set, all in one sort
// (key_sort.h). The result is exactly that of inserting every word into the
// sets by binary search as it comes, which the tests check against a plain
// implementation of that.
//
// Collections of different pieces of one text merge into the collection of
// the whole: each word remembers the number of the piece it was first met in
// (SetPiece), and a merge keeps the spelling from the earliest piece. So pieces
// can be collected on several threads, in any order, and merged at the end.
// Or, without a merge, one collection is filled on several threads at once,
// each thread filing the words of its own parts of the index (CollectRecords).
//
// Merging exists only before the finish and reading only after it: Finish
// takes the collection as an rvalue and gives a type that cannot merge, so
// a merge after a read cannot be written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wordlist/index/index_layout.h"
#include "wordlist/index/page_pool.h"
#include "wordlist/index/parted_words.h"
#include "wordlist/index/word_fingerprint.h"
#include "wordlist/index/word_index.h"
#include "wordlist/order/collator.h"
#include "wordlist/order/word_set.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel {

namespace collection_detail {

// One group: its ordered set and its words' index, in parts chosen by the
// hash, so that collections merge part by part on several threads.
class WordGroup {
  public:
    // The index's tables from pool, its entries and spellings from bulk.
    WordGroup(const Collator& collator, const std::shared_ptr<PagePool>& pool,
              const std::shared_ptr<PagePool>& bulk);
    WordGroup(WordGroup&&) noexcept = default;
    WordGroup& operator=(WordGroup&&) noexcept = default;

    void CollectWord(std::string_view word, WordFingerprint print, std::uint32_t piece) {
        parts_[index_layout::PartOf(print.hash)].CollectWord(word, print, piece);
    }
    // Before the first word.
    void SetCounting(bool counting);
    WordIndex& Part(std::size_t p) { return parts_[p]; }
    std::size_t Parts() const { return parts_.size(); }
    // Merges part p of each of others into part p of this group.
    void MergePart(std::size_t p, std::span<WordGroup* const> others);
    // How many distinct words the index holds.
    std::size_t Size() const;
    // Gives back the tables that find words (WordIndex::EndCollecting): the
    // group takes no more words.
    void EndCollecting();
    // Files every word of the index into the set, sorted on up to threads
    // threads, folds the counts and gives back the tables that found the
    // words; once, when the collection is finished. A large group takes
    // the finish's arrays from the index's pages.
    void FillSet(const Collator& collator, unsigned threads);
    const WordSet& Set() const { return set_; }
    // How often the word with this tag of the set was met.
    std::int64_t CountOf(std::uint32_t tag) const {
        return parts_[index_layout::PartOfTag(tag)].CountOf(index_layout::EntryOfTag(tag));
    }
    // The spelling of the word with this tag.
    std::string_view SpellingOf(std::uint32_t tag) const {
        return parts_[index_layout::PartOfTag(tag)].SpellingOf(index_layout::EntryOfTag(tag));
    }
    // Fetches ahead what CountOf(tag) and SpellingOf(tag) read.
    void PrefetchEntry(std::uint32_t tag) const {
        parts_[index_layout::PartOfTag(tag)].PrefetchEntry(index_layout::EntryOfTag(tag));
    }
    // The pools its memory is in (the same one twice, or none, when so made).
    const std::shared_ptr<PagePool>& Pool() const { return pool_; }
    const std::shared_ptr<PagePool>& Bulk() const { return bulk_; }

  private:
    WordSet set_;
    std::shared_ptr<PagePool> pool_;  // the memory of its index's tables, and of its finish
    std::shared_ptr<PagePool> bulk_;  // its index's entries and spellings
    std::vector<WordIndex> parts_;
};

}  // namespace collection_detail

// The words of a finished run: the two sorted groups, how many words were
// met and, when counting was on, how often each listed word was.
class FinishedWords {
  public:
    FinishedWords(FinishedWords&&) noexcept = default;
    FinishedWords& operator=(FinishedWords&&) noexcept = default;

    const WordSet& UpperWordList() const { return upper_.Set(); }
    const WordSet& WordList() const { return lower_.Set(); }
    std::int64_t RawWords() const { return rawWords_; }

    // The capital group's text followed by the small group's, each word + CR LF;
    // a long list is written on up to threads threads.
    std::string ListText(unsigned threads = 1) const;
    // The same lines with each word followed by a tab and how often it was met,
    // all its case variants in its group together (counting must be on).
    std::string CountedListText(unsigned threads = 1) const;

    // Once nothing is read again, before it goes: the memory of the index
    // and of the sets goes back to the system on up to threads threads at
    // once (PagePool::Discard), so that it is not freed on one thread as it
    // goes. What it held is lost, the lists' texts made before are not.
    void Discard(unsigned threads) &&;

  private:
    friend class WordCollection;
    using Group = collection_detail::WordGroup;
    FinishedWords(Group&& upper, Group&& lower, std::int64_t rawWords)
        : upper_(std::move(upper)), lower_(std::move(lower)), rawWords_(rawWords) {}

    Group upper_;
    Group lower_;
    std::int64_t rawWords_;
};

class WordCollection {
  public:
    // hugePages: whether the tables of its index, which are looked up at
    // random, ask the kernel for huge pages (PagePool). Its entries and
    // spellings, which only grow at their ends, are in small pages in any
    // case: there huge pages saved no lookups, and where the system hands
    // its free memory back to a virtual machine's host, a fresh huge page
    // faults in slowly.
    explicit WordCollection(const Collator& collator, bool hugePages = true);
    WordCollection(WordCollection&&) noexcept = default;
    WordCollection& operator=(WordCollection&&) noexcept = default;

    void CollectWord(std::string_view word);

    // CollectWord for a word with at least 8 readable bytes after its end, as
    // the padded scanner hands words on: read without a copy.
    void CollectPaddedWord(std::string_view word);
    // A batch of words, CollectPaddedWord for each in turn, for words of ASCII
    // letters only, none of them empty (as the scanner hands them on); the memory each word
    // needs is fetched ahead, so cache misses overlap.
    void CollectBatch(std::span<const std::string_view> words);

    // The number of the piece of text the next words come from (0 at first);
    // pieces are numbered in the order they stand in the text.
    void SetPiece(std::uint32_t piece) { piece_ = piece; }
    // Count how often each word is met (off at first: it costs a memory access
    // per word). Turn on before the first word.
    void SetCounting(bool counting);

    // Takes in the words of other, a collection of other pieces of the same
    // text: for a word both hold, the spelling of the earlier piece stays.
    void Merge(WordCollection&& other);
    // Merges every one of others into this collection, on up to threads
    // threads: the same as merging them one by one.
    void MergeAll(std::span<WordCollection* const> others, unsigned threads);

    static constexpr std::size_t kIndexParts = index_layout::kPartsPerGroup;  // of each group
    static constexpr std::size_t kParts = index_layout::kParts;
    using PartedWords = orvel::PartedWords;

    // Collects the records of part in the parted words of piece (the piece's
    // number).
    // Calls for different parts may run at once; for each part the pieces
    // must come in the order they stand in the text. CountWords then adds
    // the piece's words to RawWords (once, whichever thread).
    void CollectRecords(std::size_t part, const PartedWords& words, std::uint32_t piece);
    // count more meetings of the short word whose record this is (a word
    // the collection holds, met after it was first met), counting on.
    void AddCount(PartedWords::Record shortWord, std::int64_t count);
    void CountWords(const PartedWords& words) { rawWords_ += words.Words(); }

    // How many distinct words the collection holds.
    std::size_t Distinct() const { return upper_.Size() + lower_.Size(); }
    std::int64_t RawWords() const { return rawWords_; }

    // Sorts the words into their groups' sets on up to threads threads, the
    // two groups side by side when there are threads to spare.
    FinishedWords Finish(unsigned threads) &&;

  private:
    using Group = collection_detail::WordGroup;

    Group& GroupOf(std::string_view word) {
        return static_cast<unsigned char>(word.front()) >= ASCIILOWERSTART ? lower_ : upper_;
    }

    const Collator* collator_;
    std::shared_ptr<PagePool> pool_;  // the memory of the index, shared by its parts
    std::shared_ptr<PagePool> bulk_;  // that of its entries and spellings (pool_ or one of its own)
    Group upper_;
    Group lower_;
    std::int64_t rawWords_ = 0;
    std::uint32_t piece_ = 0;
    std::string scratch_;  // a word copied out with padding, for CollectWord
};

}  // namespace orvel
