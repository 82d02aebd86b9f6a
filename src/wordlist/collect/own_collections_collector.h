// OwnCollectionsCollector: the pieces of an input collected by each worker
// into a collection of its own, merged at the end, for small texts.
//
// With few distinct words the merge costs little, and no piece waits for
// another; with millions, every worker would hold most of them, which is
// why large texts share one index (SharedIndexCollector).
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "wordlist/collect/block_collector.h"

namespace orvel {

class OwnCollectionsCollector final : public BlockCollector {
  public:
    // maxBlocks: how many blocks may be in flight at once.
    OwnCollectionsCollector(const Collator& collator, unsigned jobs, bool counting,
                            std::size_t blockSize, std::size_t maxBlocks);
    ~OwnCollectionsCollector() override;

  private:
    void Hand(std::unique_ptr<LineBlock> block) override;
    std::vector<WordCollection*> WorkerCollections() override;
    // One for each worker, and two waiting.
    std::size_t RangedBlocks() const override { return std::size_t{jobs_} + 2; }
    void Work(unsigned worker);

    std::deque<std::unique_ptr<LineBlock>> ready_;              // pieces not yet taken
    std::vector<std::unique_ptr<WordCollection>> collections_;  // one a worker
};

}  // namespace orvel
