/*
 * Files words into two groups of index parts and turns them into ordered sets when a result is
 * asked for. Collecting touches only the index and the running total; reading a group sorts its
 * waiting words by key and merges them into its set. Merging works on the index alone, so it has
 * to come before any read.
 */
#include "word_collection.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>

#include "key_sort.h"
#include "parallel_tasks.h"

namespace orvel {

WordCollection::WordCollection(const Collator& collator)
    : collator_(&collator),
      pool_(std::make_shared<BlockPool>()),
      upper_(collator, pool_),
      lower_(collator, pool_),
      threads_(std::max(1u, std::thread::hardware_concurrency())) {}

// Parts below IndexParts belong to the capital group and the rest to the small one, so part
// IndexParts + k is part k of lower_. The raw total is left alone here, since calls may run at
// once; CountWords adds it.
void WordCollection::CollectPart(std::size_t part, const PartedWords& words, std::uint32_t piece) {
    Group& group = part < IndexParts ? upper_ : lower_;
    group.Part(part % IndexParts).CollectAll(words.Part(part), piece, counting_);
}

void WordCollection::CollectWord(std::string_view word) {
    scratch_.assign(word);
    scratch_.append(8, '\0');  // the padding that words are read with
    // The view stops short of the padding, so the zero bytes can be read but do not count as part
    // of the word.
    CollectPaddedWord(std::string_view(scratch_.data(), word.size()));
}

void WordCollection::CollectPaddedWord(std::string_view word) {
    ++rawWords_;
    if (word.empty()) {
        return;  // not a word; counted as the caller asked, never listed
    }
    // GroupOf reads the first byte, so an empty word must have been turned away by now.
    GroupOf(word).Collect(word, FingerprintOf(word), piece_, counting_);
}

void WordCollection::CollectPaddedWords(std::span<const std::string_view> words) {
    rawWords_ += static_cast<std::int64_t>(words.size());
    // The table follows the numbering of CollectPart: capital parts first, then the small ones
    // from IndexParts on.
    WordIndex* parts[Parts];
    for (std::size_t k = 0; k < IndexParts; ++k) {
        parts[k] = &upper_.Part(k);
        parts[IndexParts + k] = &lower_.Part(k);
    }
    WordIndex::CollectLetterWords(parts, words, piece_, counting_);
}

// Each part keys its waiting words into a list of its own, the lists are sorted into one sequence,
// and that is merged into set_. The limit threads must be at least 1, because clamp needs its
// upper bound no lower than its lower one.
const WordSet& WordCollection::Group::Set(const Collator& collator, unsigned threads) {
    // Threads only for work that outweighs starting them.
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(Waiting() / WordsPerSortThread, 1, threads));
    // Keys part by part, each thread with a collator of its own.
    std::vector<KeyedPart> keyed(parts_.size());
    std::vector<std::unique_ptr<Collator>> collators(std::max(threads, 1u));
    RunTasks(parts_.size(), threads, [&](std::size_t p, unsigned worker) {
        // Cloned on a worker's first task, so a worker that gets none costs no clone; worker 0
        // uses the caller's collator itself.
        if (worker != 0 && !collators[worker]) {
            collators[worker] = collator.Clone();
        }
        const Collator& mine = worker == 0 ? collator : *collators[worker];
        KeyedPart& part = keyed[p];
        part.Reserve(parts_[p].Waiting());
        parts_[p].HandOutWaiting([&](std::string_view spelling, std::size_t entry) {
            // The tag records part and entry, which is how CountOf finds the word's index entry
            // again later.
            part.Add(spelling, index_layout::WordTag(p, entry), mine);
        });
        part.Seal();
    });
    std::size_t total = 0;
    for (const KeyedPart& part : keyed) {
        total += part.Size();
    }
    // A repeated read with nothing new ends here, before any sorting or merging.
    if (total == 0) {
        return set_;
    }
    const std::unique_ptr<SortItem[]> sorted = SortKeyedParts(keyed, total, threads);
    std::vector<WordSet::KeyedWord> words(total);
    const std::size_t slices = total >= WordSet::ParallelCopyWords ? threads : 1;
    RunTasks(slices, threads, [&](std::size_t slice, unsigned) {
        // Each slice ends where the next begins, so no word is skipped or copied twice: 10 words
        // in 3 slices would split at 3 and 6.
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
    // Every collection is checked before anything moves, so a refused merge leaves them all as
    // they were.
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
        // Cleared along with the words that move out, so the same total cannot be added twice.
        other->rawWords_ = 0;
    }
    // Each part of each group is a task of its own: parts never share words.
    const std::size_t parts = upper_.Parts();
    // The first half of the tasks are capital parts, the second half small ones: with 4 parts to a
    // group, task 5 would merge part 1 of lower_.
    RunTasks(2 * parts, threads, [&](std::size_t task, unsigned) {
        if (task < parts) {
            upper_.MergePart(task, uppers);
        } else {
            lower_.MergePart(task - parts, lowers);
        }
    });
}

// Const to the caller, yet a call with words waiting changes the mutable group.
const WordSet& WordCollection::UpperWordList() const {
    return upper_.Set(*collator_, threads_);
}
const WordSet& WordCollection::WordList() const {
    return lower_.Set(*collator_, threads_);
}

// Threads are shared out by waiting words: with 8 threads, 100 capital and 300 small words, the
// capitals get 8 * 100 / 400 = 2 and the others 6. The clamp leaves each group at least one, which
// needs two threads or more.
void WordCollection::ReadSets() const {
    const std::size_t upper = upper_.Waiting();
    const std::size_t lower = lower_.Waiting();
    if (threads_ < 2 || upper == 0 || lower == 0) {
        UpperWordList();
        WordList();
        return;
    }
    // The groups side by side, each with its share of the threads and a
    // collator of its own.
    const unsigned upperThreads = static_cast<unsigned>(
        std::clamp<std::size_t>(threads_ * upper / (upper + lower), 1, threads_ - 1));
    const std::unique_ptr<Collator> own = collator_->Clone();
    RunTasks(2, 2, [&](std::size_t group, unsigned worker) {
        // The collator goes with the worker, not the group, so either worker may take either
        // group.
        const Collator& mine = worker == 0 ? *collator_ : *own;
        if (group == 0) {
            upper_.Set(mine, upperThreads);
        } else {
            lower_.Set(mine, threads_ - upperThreads);
        }
    });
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
            // The count is read from the index through the word's tag, so index entries must stay
            // in place after their words are filed into the set.
            text += std::to_string(group->CountOf(set.TagAt(i)));
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace orvel
