/*
 * Settles the limits a collection runs with and builds one of two collectors behind a single
 * pointer, by the mode passed in; the constructor does not consult ModeFor itself, so a caller
 * that wants the choice made by size must pass its result.
 */
#include "parallel_collector.h"

#include <algorithm>

#include "own_collections_collector.h"
#include "shared_index_collector.h"

namespace orvel {

ParallelCollector::Mode ParallelCollector::ModeFor(std::uintmax_t size) {
    constexpr std::uintmax_t kSmallText = 64 * 1024 * 1024;
    // Size 0 means unknown and may be huge, so it takes the shared index; exactly 67108864 bytes
    // still counts as small.
    return size > 0 && size <= kSmallText ? Mode::OwnCollections : Mode::SharedIndex;
}

ParallelCollector::ParallelCollector(const Collator& collator, unsigned jobs, bool counting,
                                     std::size_t blockSize, std::size_t roundBlocks, Mode mode) {
    // Raised before the round size is derived from it: 0 jobs become 1, so a default round holds 2
    // blocks, not 0.
    jobs = std::max(jobs, 1u);
    blockSize = std::max<std::size_t>(blockSize, 1);
    roundBlocks = roundBlocks > 0 ? roundBlocks : 2 * std::size_t{jobs};
    if (mode == Mode::OwnCollections) {
        // As many blocks in flight as two rounds would hold, and the one
        // that carries the start of a line over.
        collector_ = std::make_unique<OwnCollectionsCollector>(collator, jobs, counting, blockSize,
                                                               2 * roundBlocks + 1);
    } else {
        // With 4 jobs and the default round this passes 8, blocks per round, where the other
        // branch passes 17, blocks in flight.
        collector_ = std::make_unique<SharedIndexCollector>(collator, jobs, counting, blockSize,
                                                            roundBlocks);
    }
}

ParallelCollector::~ParallelCollector() = default;

}  // namespace orvel
