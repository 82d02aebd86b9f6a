#include "wordlist/collect/parallel_collector.h"

#include <algorithm>
#include <cmath>

#include "wordlist/collect/own_collections_collector.h"
#include "wordlist/collect/shared_index_collector.h"
#include "wordlist/collect/word_list_builder.h"

namespace orvel {

ParallelCollector::Variety ParallelCollector::VarietyOf(std::string_view sample,
                                                        const Collator& collator) {
    WordCollection collection(collator);
    WordListBuilder builder(collection);
    Variety variety;
    variety.bytes = sample.size();
    builder.Feed(sample.substr(0, sample.size() / 2));
    variety.halfWords = static_cast<std::uint64_t>(collection.RawWords());
    variety.halfDistinct = collection.Distinct();
    builder.Feed(sample.substr(sample.size() / 2));
    builder.EndInput();
    variety.words = static_cast<std::uint64_t>(collection.RawWords());
    variety.distinct = collection.Distinct();
    return variety;
}

// Measured on 15 cores (whole-process medians of alternating runs, the King
// James Bible 1 to 12 times and 2 MiB to 1 GiB of a text of 1.2 million
// distinct words, 2 to 15 jobs):
// - With few distinct words (up to about one in six of the words of the
//   sample), own collections were 1.1 to 2 times as fast as the shared
//   index at every size and job count; since the shared index leaves out
//   the words its workers know, it is about as fast at 8 to 15 jobs (the
//   Bible 12 times), but own collections still hold half its memory or
//   less: the shared index's blocks in flight outweigh the workers' small
//   indexes.
// - With many, the shared index is faster at every job count (1.2 to 3
//   times from 4 jobs; on 2, since its workers leave out the words they
//   know, 1.2 times as fast on 256 MiB and 1 GiB, in 0.77 to 0.85 times
//   the memory), and own collections hold up to 3.6 times its memory.
// Own collections are also kept within 1.25 times the memory the shared
// index is expected to need, by an estimate of how many distinct words the
// whole text and each worker's share of it hold: new words come ever more
// rarely, as a power of the number of words (the power measured between the
// sample's two halves).
ParallelCollector::Mode ParallelCollector::ModeFor(std::uintmax_t size, unsigned jobs,
                                                   const Variety& first) {
    constexpr std::uint64_t kFewestWords = 1000;  // fewer, and the sample says nothing
    constexpr double kFewDistinct = 1.0 / 6;
    if (first.words < kFewestWords || first.halfWords == 0 || first.halfDistinct == 0) {
        return Mode::SharedIndex;
    }
    const bool few = static_cast<double>(first.distinct) <= kFewDistinct * first.words;
    if (jobs <= 2) {
        return few ? Mode::OwnCollections : Mode::SharedIndex;
    }
    if (!few) {
        return Mode::SharedIndex;
    }
    // Distinct words d(w) = distinct * (w / words)^power.
    const double power =
        first.words > first.halfWords && first.distinct > first.halfDistinct
            ? std::clamp(std::log(static_cast<double>(first.distinct) / first.halfDistinct) /
                             std::log(static_cast<double>(first.words) / first.halfWords),
                         0.0, 1.0)
            : 0.0;
    // A size not known (a pipe): that of a large text.
    constexpr double kLargeText = 4.0 * (1 << 30);
    const double scale =
        std::max(1.0, (size > 0 ? static_cast<double>(size) : kLargeText) / first.bytes);
    const double whole = first.distinct * std::pow(scale, power);
    const double share = first.distinct * std::pow(std::max(1.0, scale / jobs), power);
    // Bytes, as measured: each distinct word takes about 150 in an index,
    // 350 with what finishing adds; each job adds about 1.2 MiB to own
    // collections' blocks and threads, 10 MiB to the shared index's blocks.
    constexpr double kIndexBytes = 150, kFinishedBytes = 350, kBase = 14 << 20;
    const double own = kBase + jobs * (1.2 * (1 << 20)) +
                       std::max((jobs * share + whole) * kIndexBytes, whole * kFinishedBytes);
    const double shared = kBase + jobs * double{10 << 20} + whole * kFinishedBytes;
    return own <= 1.25 * shared ? Mode::OwnCollections : Mode::SharedIndex;
}

ParallelCollector::ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                                     std::size_t blockSize, std::size_t roundBlocks, Mode mode)
    : mode_(mode), jobs_(std::max(jobs, 1u)) {
    jobs = jobs_;
    blockSize = std::max<std::size_t>(blockSize, 1);
    roundBlocks = roundBlocks > 0 ? roundBlocks : 2 * std::size_t{jobs};
    // As many blocks in flight as two rounds would hold, and the one that
    // carries the start of a line over.
    const std::size_t maxBlocks = 2 * roundBlocks + 1;
    if (mode == Mode::OwnCollections) {
        collector_ = std::make_unique<OwnCollectionsCollector>(collator, jobs, counting, blockSize,
                                                               maxBlocks);
    } else {
        collector_ =
            std::make_unique<SharedIndexCollector>(collator, jobs, counting, blockSize, maxBlocks);
    }
}

ParallelCollector::~ParallelCollector() = default;

}  // namespace orvel
