/*
 * Queues blocks of input for worker threads, each scanning whole pieces into a word collection
 * that no other worker touches. Hand() puts a block in ready_, and Work() takes it out under the
 * same mutex, then fills, scans and recycles it with the lock released.
 */
#include "wordlist/collect/own_collections_collector.h"

namespace orvel {

OwnCollectionsCollector::OwnCollectionsCollector(const Collator& collator, unsigned jobs,
                                                 bool counting, std::size_t blockSize,
                                                 std::size_t maxBlocks)
    : BlockCollector(collator, jobs, counting, blockSize, maxBlocks) {
    for (unsigned j = 0; j < jobs_; ++j) {
        collections_.push_back(std::make_unique<WordCollection>(collator_, kHugePages));
        collections_.back()->SetCounting(counting_);
    }
    // Started last, because Work() indexes collections_ without a lock and a later push_back could
    // move its elements.
    StartWorkers([this](unsigned worker) { Work(worker); });
}

OwnCollectionsCollector::~OwnCollectionsCollector() {
    // Must happen here: ready_ and collections_, which the workers use, are destroyed before the
    // base class destructor runs.
    StopWorkers();
}

void OwnCollectionsCollector::Work(unsigned worker) {
    WordCollection& collection = *collections_[worker];
    WordListBuilder builder(collection);
    while (true) {
        std::unique_ptr<LineBlock> block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !ready_.empty(); });
            if (ready_.empty()) {
                return;  // closing, and nothing left to do
            }
            block = std::move(ready_.front());
            ready_.pop_front();
        }
        try {
            Fill(*block);
            // After a failure, blocks still queued are drained and recycled but not scanned.
            if (!Failed() && Kept(*block)) {
                collection.SetPiece(block->piece);
                builder.ScanWhole(block->Piece());
            }
        } catch (...) {
            Fail(std::current_exception());
        }
        Recycle(std::move(block));
    }
}

void OwnCollectionsCollector::Hand(std::unique_ptr<LineBlock> block) {
    {
        std::lock_guard lock(mutex_);
        // Brings a worker's failure to the handing thread; the block is then freed, not queued.
        RethrowFailure();
        ready_.push_back(std::move(block));
    }
    changed_.notify_one();
}

std::vector<WordCollection*> OwnCollectionsCollector::WorkerCollections() {
    std::vector<WordCollection*> collections;
    for (const std::unique_ptr<WordCollection>& collection : collections_) {
        // Ownership stays in collections_.
        collections.push_back(collection.get());
    }
    return collections;
}

}  // namespace orvel
