#include "wordlist/collect/word_collection.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "wordlist/collect/parallel_tasks.h"
#include "wordlist/index/key_sort.h"

namespace orvel {

namespace collection_detail {

WordGroup::WordGroup(const Collator& collator, const std::shared_ptr<PagePool>& pool)
    : set_(collator) {
    parts_.reserve(index_layout::kPartsPerGroup);
    for (std::size_t p = 0; p < index_layout::kPartsPerGroup; ++p) {
        parts_.emplace_back(pool);
    }
}

std::size_t WordGroup::Size() const {
    std::size_t n = 0;
    for (const WordIndex& part : parts_) {
        n += part.Size();
    }
    return n;
}

void WordGroup::SetCounting(bool counting) {
    for (WordIndex& part : parts_) {
        part.SetCounting(counting);
    }
}

void WordGroup::MergePart(std::size_t p, std::span<WordGroup* const> others) {
    for (WordGroup* other : others) {
        parts_[p].Merge(std::move(other->parts_[p]));  // which leaves theirs empty
    }
}

void WordGroup::FillSet(const Collator& collator, unsigned threads) {
    // Threads only for work that outweighs starting them.
    threads =
        static_cast<unsigned>(std::clamp<std::size_t>(Size() / kWordsPerSortThread, 1, threads));
    // Keys part by part, each thread with a collator of its own.
    std::vector<KeyedPart> keyed(parts_.size());
    std::vector<std::unique_ptr<Collator>> collators(std::max(threads, 1u));
    RunTasks(parts_.size(), threads, [&](std::size_t p, unsigned worker) {
        if (worker != 0 && !collators[worker]) {
            collators[worker] = collator.Clone();
        }
        const Collator& mine = worker == 0 ? collator : *collators[worker];
        parts_[p].FoldCounts();
        KeyedPart& part = keyed[p];
        part.Reserve(parts_[p].Size());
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
    const std::unique_ptr<SortItem[]> sorted = SortKeyedParts(keyed, total, threads);
    // Made where they are written, on the copying threads: a vector of them
    // would first be zeroed on this thread alone, which took a quarter of a
    // million-word finish on every core.
    static_assert(std::is_trivially_destructible_v<WordSet::KeyedWord>);
    const auto storage =
        std::make_unique_for_overwrite<std::byte[]>(total * sizeof(WordSet::KeyedWord));
    auto* const words = reinterpret_cast<WordSet::KeyedWord*>(storage.get());
    const std::size_t tasks = total >= WordSet::kParallelCopyWords ? threads : 1;
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        for (std::size_t k = total * task / tasks; k < total * (task + 1) / tasks; ++k) {
            std::construct_at(words + k, sorted[k].Keyed());
        }
    });
    set_.FillSorted(std::span<const WordSet::KeyedWord>(words, total), threads);
}

}  // namespace collection_detail

WordCollection::WordCollection(const Collator& collator)
    : collator_(&collator),
      pool_(std::make_shared<PagePool>()),
      upper_(collator, pool_),
      lower_(collator, pool_) {}

void WordCollection::SetCounting(bool counting) {
    upper_.SetCounting(counting);
    lower_.SetCounting(counting);
}

void WordCollection::CollectRecords(std::size_t part, const PartedWords& words,
                                    std::uint32_t piece) {
    Group& group = part < kIndexParts ? upper_ : lower_;
    group.Part(part % kIndexParts).CollectRecords(words.Part(part), piece);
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
    if (threads < 2 || upper == 0 || lower == 0) {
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
    return FinishedWords(std::move(upper_), std::move(lower_), rawWords_);
}

std::string FinishedWords::ListText(unsigned threads) const {
    const WordSet& upper = UpperWordList();
    const WordSet& lower = WordList();
    const std::size_t words = std::size_t(upper.Count()) + std::size_t(lower.Count());
    std::string text;
    if (threads < 2 || words < WordSet::kParallelCopyWords) {
        text.reserve(upper.TextLength() + lower.TextLength());
        upper.AppendText(text);
        lower.AppendText(text);
        return text;
    }
    // The two groups' lines as one sequence, each thread measuring and then
    // writing a share of it: on one thread, two million words took a sixth
    // of the time every core needs for 1 GiB.
    const std::size_t tasks = threads;
    const auto share = [&](std::size_t task, auto&& each) {
        const auto from = static_cast<std::int64_t>(words * task / tasks);
        const auto to = static_cast<std::int64_t>(words * (task + 1) / tasks);
        const std::int64_t uppers = upper.Count();
        each(upper, static_cast<std::int32_t>(std::min(from, uppers)),
             static_cast<std::int32_t>(std::min(to, uppers)));
        each(lower, static_cast<std::int32_t>(std::max(from, uppers) - uppers),
             static_cast<std::int32_t>(std::max(to, uppers) - uppers));
    };
    std::vector<std::size_t> start(tasks + 1, 0);
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        share(task, [&](const WordSet& set, std::int32_t from, std::int32_t to) {
            start[task + 1] += set.TextLength(from, to);
        });
    });
    for (std::size_t task = 0; task < tasks; ++task) {
        start[task + 1] += start[task];
    }
    text.resize(start[tasks]);
    RunTasks(tasks, threads, [&](std::size_t task, unsigned) {
        char* at = text.data() + start[task];
        share(task, [&](const WordSet& set, std::int32_t from, std::int32_t to) {
            at = set.WriteText(from, to, at);
        });
    });
    return text;
}

std::string FinishedWords::CountedListText() const {
    std::string text;
    for (const Group* group : {&upper_, &lower_}) {
        const WordSet& set = group->Set();
        for (std::int32_t i = 0; i < set.Count(); ++i) {
            text += set.WordAt(i);
            text += '\t';
            text += std::to_string(group->CountOf(set.TagAt(i)));
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace orvel
