#include "wordlist/collect/word_collection.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/index/key_sort.h"

namespace orvel {

namespace collection_detail {

WordGroup::WordGroup(const Collator& collator, const std::shared_ptr<PagePool>& pool,
                     const std::shared_ptr<PagePool>& bulk)
    : set_(collator), pool_(pool), bulk_(bulk) {
    parts_.reserve(index_layout::kPartsPerGroup);
    for (std::size_t p = 0; p < index_layout::kPartsPerGroup; ++p) {
        parts_.emplace_back(pool, bulk);
    }
}

std::size_t WordGroup::Size() const {
    std::size_t n = 0;
    for (const WordIndex& part : parts_) {
        n += part.Size();
    }
    return n;
}

void WordGroup::EndCollecting() {
    for (WordIndex& part : parts_) {
        part.EndCollecting();
    }
}

void WordGroup::SetCounting(bool counting) {
    for (WordIndex& part : parts_) {
        part.SetCounting(counting);
    }
}

void WordGroup::MergePart(std::size_t p, std::span<WordGroup* const> others) {
    for (WordGroup* other : others) {
        parts_[p].Merge(std::move(other->parts_[p]));  // which leaves theirs empty
        // Theirs only shrinks from now on: its pages are of no more use.
        for (PagePool* theirs : {other->pool_.get(), other->bulk_.get()}) {
            if (theirs != nullptr && theirs != pool_.get() && theirs != bulk_.get()) {
                theirs->Trim();
            }
        }
    }
}

void WordGroup::FillSet(const Collator& collator, unsigned threads) {
    const std::size_t words = Size();
    // Threads only for work that outweighs starting them.
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(words / kWordsPerSortThread, 1, threads));
    // The finish's large arrays come from the index's pages, which go back
    // to the system whole as soon as they are freed: from the heap, a
    // million words left 200 MB of small pages that the system freed one
    // by one when the program ended. Fewer words than fill a page keep to
    // the heap, where they hold no page of their own.
    const std::shared_ptr<PagePool> memory =
        words * sizeof(SortItem) >= PagePool::kPageSize ? pool_ : nullptr;
    // Keys part by part, each thread with a collator of its own, the items
    // of every part in one array.
    std::vector<KeyedPart> keyed(parts_.size());
    PoolArray<SortItem> items = MakePoolArray<SortItem>(memory, words);
    for (std::size_t p = 0, at = 0; p < parts_.size(); at += parts_[p++].Size()) {
        keyed[p].Place(items.get() + at, parts_[p].Size(), parts_[p].SpellingBytes());
    }
    std::vector<std::unique_ptr<Collator>> collators(std::max(threads, 1u));
    RunTasks(parts_.size(), threads, [&](std::size_t p, unsigned worker) {
        if (worker != 0 && !collators[worker]) {
            collators[worker] = collator.Clone();
        }
        const Collator& mine = worker == 0 ? collator : *collators[worker];
        parts_[p].EndCollecting();
        KeyedPart& part = keyed[p];
        parts_[p].ForEachWord([&](std::string_view spelling, std::size_t entry) {
            part.Add(spelling, index_layout::WordTag(p, entry), mine);
        });
        part.Seal();
    });
    std::size_t total = 0;
    for (const KeyedPart& part : keyed) {
        total += part.Size();
    }
    if (total == 0) {
        return;
    }
    const PoolArray<SortItem> sorted = SortKeyedParts(keyed, total, threads, memory);
    items.reset();  // before the set takes its room
    set_.TakeMemoryFrom(memory);
    set_.FillSorted(
        total,
        [&](std::size_t k) {
            // The entries lie in the index's order, not this one: fetch ahead.
            if (k + 32 < total) {
                PrefetchEntry(sorted[k + 32].tag);
            }
            const SortItem& item = sorted[k];
            return WordSet::KeyedWord{SpellingOf(item.tag), item.Key(), item.tag};
        },
        threads);
}

}  // namespace collection_detail

WordCollection::WordCollection(const Collator& collator, bool hugePages)
    : collator_(&collator),
      pool_(std::make_shared<PagePool>(hugePages)),
      bulk_(hugePages ? std::make_shared<PagePool>(false) : pool_),
      upper_(collator, pool_, bulk_),
      lower_(collator, pool_, bulk_) {}

void WordCollection::SetCounting(bool counting) {
    upper_.SetCounting(counting);
    lower_.SetCounting(counting);
}

void WordCollection::CollectRecords(std::size_t part, const PartedWords& words,
                                    std::uint32_t piece) {
    Group& group = part < kIndexParts ? upper_ : lower_;
    group.Part(part % kIndexParts).CollectRecords(words.Part(part), piece);
}

void WordCollection::AddCount(PartedWords::Record shortWord, std::int64_t count) {
    char padded[16] = {};
    for (std::size_t b = 0; b < 8; ++b) {
        padded[b] = static_cast<char>(shortWord >> (8 * b));
    }
    const std::string_view word(padded, PartedWords::ShortLength(shortWord));
    const WordFingerprint print = FingerprintOfLetters(word);
    const std::size_t part =
        index_layout::PartOfWord(static_cast<unsigned char>(padded[0]), print.hash);
    Group& group = part < kIndexParts ? upper_ : lower_;
    group.Part(part % kIndexParts).AddCount(word, print, count);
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
    GroupOf(word).CollectWord(word, FingerprintOf(word), piece_);
}

void WordCollection::CollectBatch(std::span<const std::string_view> words) {
    rawWords_ += static_cast<std::int64_t>(words.size());
    WordIndex* parts[kParts];
    for (std::size_t k = 0; k < kIndexParts; ++k) {
        parts[k] = &upper_.Part(k);
        parts[kIndexParts + k] = &lower_.Part(k);
    }
    WordIndex::CollectBatch(parts, words, piece_);
}

void WordCollection::Merge(WordCollection&& other) {
    WordCollection* const others[] = {&other};
    MergeAll(others, 1);
}

void WordCollection::MergeAll(std::span<WordCollection* const> others, unsigned threads) {
    std::vector<Group*> uppers, lowers;
    for (WordCollection* other : others) {
        uppers.push_back(&other->upper_);
        lowers.push_back(&other->lower_);
        rawWords_ += other->rawWords_;
        other->rawWords_ = 0;
    }
    // Each part of each group is a task of its own: parts never share words.
    const std::size_t parts = upper_.Parts();
    RunTasks(2 * parts, threads, [&](std::size_t task, unsigned) {
        if (task < parts) {
            upper_.MergePart(task, uppers);
        } else {
            lower_.MergePart(task - parts, lowers);
        }
    });
}

FinishedWords WordCollection::Finish(unsigned threads) && {
    threads = std::max(threads, 1u);
    const std::size_t upper = upper_.Size();
    const std::size_t lower = lower_.Size();
    // On one thread the finish's arrays take the pages that the index's
    // tables leave, all of them freed first, and what more they need comes
    // in small pages: where the system hands its free memory back to a
    // virtual machine's host, a fresh page is slow to fault in and a fresh
    // huge one slower (huge pages for every array of the finish: one core
    // 4.24 -> 5.12 s, its system time 0.70 -> 0.99 s, in one sitting). The
    // pages are given back once the sets are filled.
    if (threads < 2) {
        pool_->KeepEveryPage();
        upper_.EndCollecting();
        lower_.EndCollecting();
    }
    // The groups side by side only when there is enough to sort for a
    // thread to pay: on the Bible's 13,667 words the second thread made the
    // run on every core 2 to 5 % slower than on one.
    if (threads < 2 || upper == 0 || lower == 0 || upper + lower < kWordsPerSortThread) {
        upper_.FillSet(*collator_, threads);
        lower_.FillSet(*collator_, threads);
    } else {
        // The groups side by side, each with its share of the threads and a
        // collator of its own.
        const unsigned upperThreads = static_cast<unsigned>(
            std::clamp<std::size_t>(threads * upper / (upper + lower), 1, threads - 1));
        const std::unique_ptr<Collator> own = collator_->Clone();
        RunTasks(2, 2, [&](std::size_t group, unsigned worker) {
            const Collator& mine = worker == 0 ? *collator_ : *own;
            if (group == 0) {
                upper_.FillSet(mine, upperThreads);
            } else {
                lower_.FillSet(mine, threads - upperThreads);
            }
        });
    }
    if (threads < 2) {
        pool_->Trim();
    }
    return FinishedWords(std::move(upper_), std::move(lower_), rawWords_);
}

namespace {

// Cuts the two groups' words, taken as one sequence of lines, into tasks
// shares, and calls each(group, from, to) for the part of share task
// in each group (group 0 the capital one; an empty part is from == to).
template <class Each>
void ForShare(std::size_t uppers, std::size_t words, std::size_t task, std::size_t tasks,
              Each&& each) {
    const std::size_t from = words * task / tasks;
    const std::size_t to = words * (task + 1) / tasks;
    each(0, static_cast<std::int32_t>(std::min(from, uppers)),
         static_cast<std::int32_t>(std::min(to, uppers)));
    each(1, static_cast<std::int32_t>(std::max(from, uppers) - uppers),
         static_cast<std::int32_t>(std::max(to, uppers) - uppers));
}

// Joins the pieces into one text, copied on up to threads threads.
std::string Joined(const std::vector<std::string>& pieces, unsigned threads) {
    std::vector<std::size_t> start(pieces.size() + 1, 0);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        start[k + 1] = start[k] + pieces[k].size();
    }
    std::string text;
    text.resize(start.back());
    RunTasks(pieces.size(), threads, [&](std::size_t k, unsigned) {
        std::copy(pieces[k].begin(), pieces[k].end(),
                  text.begin() + static_cast<std::ptrdiff_t>(start[k]));
    });
    return text;
}

}  // namespace

void FinishedWords::Discard(unsigned threads) && {
    PagePool* done[4] = {};
    std::size_t count = 0;
    for (const Group* group : {&upper_, &lower_}) {
        for (PagePool* pool : {group->Pool().get(), group->Bulk().get()}) {
            if (pool != nullptr && std::find(done, done + count, pool) == done + count) {
                pool->Discard(threads);
                done[count++] = pool;
            }
        }
    }
}

// A long list is written on several threads, each a share of its lines: on
// one thread, the two million lines of 1 GiB of generated text took 0.018 s,
// a thirtieth of the whole run on every core, and 0.24 s with the counts,
// whose every word reads its count from the index at random.
std::string FinishedWords::ListText(unsigned threads) const {
    const WordSet* const sets[] = {&UpperWordList(), &WordList()};
    const std::size_t uppers = static_cast<std::size_t>(sets[0]->Count());
    const std::size_t words = uppers + static_cast<std::size_t>(sets[1]->Count());
    std::string text;
    if (threads < 2 || words < WordSet::kParallelCopyWords) {
        text.reserve(sets[0]->TextLength() + sets[1]->TextLength());
        sets[0]->AppendText(text);
        sets[1]->AppendText(text);
        return text;
    }
    // Measured first, then written in place.
    const std::size_t tasks = threads;
    std::vector<std::size_t> start(tasks + 1, 0);
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        ForShare(uppers, words, task, tasks, [&](int group, std::int32_t from, std::int32_t to) {
            start[task + 1] += sets[group]->TextLength(from, to);
        });
    });
    for (std::size_t task = 0; task < tasks; ++task) {
        start[task + 1] += start[task];
    }
    text.resize(start[tasks]);
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        char* at = text.data() + start[task];
        ForShare(uppers, words, task, tasks, [&](int group, std::int32_t from, std::int32_t to) {
            at = sets[group]->WriteText(from, to, at);
        });
    });
    return text;
}

std::string FinishedWords::CountedListText(unsigned threads) const {
    const Group* const groups[] = {&upper_, &lower_};
    const std::size_t uppers = static_cast<std::size_t>(upper_.Set().Count());
    const std::size_t words = uppers + static_cast<std::size_t>(lower_.Set().Count());
    const std::size_t tasks = threads < 2 || words < WordSet::kParallelCopyWords ? 1 : threads;
    std::vector<std::string> pieces(tasks);
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        std::string& piece = pieces[task];
        ForShare(uppers, words, task, tasks, [&](int g, std::int32_t from, std::int32_t to) {
            const WordSet& set = groups[g]->Set();
            // Room for the words and for a tab, three digits and CR LF each.
            piece.reserve(piece.size() + set.TextLength(from, to) + 4 * std::size_t(to - from));
            // The counts lie in the index's order, not this one: fetched ahead.
            constexpr std::int32_t kAhead = 16;
            for (std::int32_t i = from; i < std::min(to, from + kAhead); ++i) {
                groups[g]->PrefetchEntry(set.TagAt(i));
            }
            for (std::int32_t i = from; i < to; ++i) {
                if (i + kAhead < to) {
                    groups[g]->PrefetchEntry(set.TagAt(i + kAhead));
                }
                piece += set.WordAt(i);
                piece += '\t';
                char digits[24];
                const auto written = std::to_chars(std::begin(digits), std::end(digits),
                                                   groups[g]->CountOf(set.TagAt(i)));
                piece.append(digits, written.ptr);
                piece += "\r\n";
            }
        });
    });
    return tasks == 1 ? std::move(pieces[0]) : Joined(pieces, threads);
}

}  // namespace orvel
