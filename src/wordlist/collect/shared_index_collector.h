// SharedIndexCollector: the pieces of an input collected by every worker
// into one shared word index, for large texts.
//
// Every piece goes through two steps. A worker scans it, sorting its words
// by the part of the word index they belong to; then, part by part, workers
// file into each part of the index its words from the piece. A part is
// filed by one worker at a time, and the pieces reach each part in input
// order, so there are no locks on the index and nothing to merge: the
// result is byte for byte that of one core. There are no rounds and no
// barriers: a piece's parts can be filed as soon as every piece up to it is
// scanned, and each part goes on at its own pace, so a slow worker holds up
// only the parts it files and the pieces after the one it scans; the others
// scan ahead meanwhile, as far as the blocks in flight allow. A piece's
// block goes back to the pool once every part has filed it. Each worker
// leaves out of its pieces the common words it knows to be in the index
// from a piece before (KnownWords), counting them itself when counting.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "wordlist/collect/block_collector.h"
#include "wordlist/index/known_words.h"

namespace orvel {

class SharedIndexCollector final : public BlockCollector {
  public:
    // maxBlocks: how many blocks may be in flight at once.
    SharedIndexCollector(const Collator& collator, unsigned jobs, bool counting,
                         std::size_t blockSize, std::size_t maxBlocks);
    ~SharedIndexCollector() override;

  private:
    struct Block : LineBlock {
        // The piece's words; those the scanner copied stay in it until the
        // piece is filed.
        PaddedWordScanner scanner;
        WordCollection::PartedWords words;
    };
    // A piece handed on, by its place in the order pieces are handed
    // (pieces are numbered among the long lines too, so that number has
    // gaps): slot (place % slots) holds it until every part has filed it.
    struct Slot {
        std::unique_ptr<LineBlock> block;  // each a Block; none: the slot is free
        bool scanned = false;
        std::atomic<std::size_t> partsLeft{0};  // parts that have not filed it yet
    };
    // A part of the index: the worker that holds it files, in order, the
    // pieces from filed up to ready_.
    struct alignas(64) Part {
        std::atomic<bool> held{false};
        std::atomic<std::uint64_t> filed{0};
    };

    std::unique_ptr<LineBlock> NewBlock() override;
    void Hand(std::unique_ptr<LineBlock> block) override;
    void EndReading() override;
    // The counts of the words the workers left out go to the index.
    void Settle() override;
    void Work(unsigned worker);
    // Files whatever pieces are ready into whichever parts no one holds,
    // from first on; whether it filed any.
    bool FileReady(std::size_t first);
    // Whether some part no one holds has a piece ready (mutex_ held or not).
    bool AnyToFile() const;
    // Piece place is scanned: ready_ moves on past every piece scanned
    // (mutex_ held). Whether it moved.
    bool Scanned(std::uint64_t place);
    // Every part has filed the piece at place: its block goes back.
    void Filed(std::uint64_t place);

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<KnownWords>> known_;  // each worker's
    Part parts_[WordCollection::kParts];
    // By place: pieces handed, the next one to scan, and how many are back.
    std::uint64_t handed_ = 0;    // mutex_
    std::uint64_t nextScan_ = 0;  // mutex_
    std::uint64_t back_ = 0;      // mutex_
    // Every piece before it is scanned and may be filed (words after the
    // end of a text dropped).
    std::atomic<std::uint64_t> ready_{0};
    unsigned waiting_ = 0;  // workers waiting for work, mutex_
};

}  // namespace orvel
