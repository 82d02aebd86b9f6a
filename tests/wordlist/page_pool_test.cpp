#include "wordlist/index/page_pool.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace orvel {
namespace {

struct Chunk {
    unsigned char* at;
    std::size_t size;
    unsigned char mark;
};

void Fill(const Chunk& b) {
    std::memset(b.at, b.mark, b.size);
}

bool Intact(const Chunk& b) {
    return std::all_of(b.at, b.at + b.size, [&](unsigned char c) { return c == b.mark; });
}

// Chunks of every kind (from the heap, cut from shared pages, pages of
// their own, pages used before) never overlap, keep what was written into
// them whatever is freed around them, and freeing everything gives all but
// a few spare pages back.
TEST(PagePool, ChunksKeepTheirBytesAndGoBack) {
    PagePool pool;
    std::mt19937 random(7);
    const std::size_t sizes[] = {1,           100,       65535,  65536,     65537,
                                 100000,      128 << 10, 300000, 512 << 10, 1 << 20,
                                 1 << 20 | 1, 2 << 20,   5 << 20};
    std::vector<Chunk> live;
    unsigned char mark = 1;
    for (int pass = 0; pass < 6; ++pass) {
        for (int k = 0; k < 40; ++k) {
            const std::size_t size = sizes[random() % std::size(sizes)];
            Chunk b{static_cast<unsigned char*>(pool.Allocate(size)), size, mark++};
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.at) % alignof(std::max_align_t), 0u);
            Fill(b);
            live.push_back(b);
        }
        // Free about half of them, in a random order.
        std::shuffle(live.begin(), live.end(), random);
        for (std::size_t k = live.size() / 2; k-- > 0;) {
            ASSERT_TRUE(Intact(live.back())) << "chunk of " << live.back().size;
            pool.Free(live.back().at, live.back().size);
            live.pop_back();
        }
    }
    std::sort(live.begin(), live.end(), [](const Chunk& a, const Chunk& b) { return a.at < b.at; });
    for (std::size_t k = 0; k < live.size(); ++k) {
        EXPECT_TRUE(Intact(live[k]));
        if (k + 1 < live.size()) {
            EXPECT_LE(live[k].at + live[k].size, live[k + 1].at) << "chunks overlap";
        }
    }
    for (const Chunk& b : live) {
        pool.Free(b.at, b.size);
    }
    EXPECT_LE(pool.BytesMapped(), 8 * PagePool::kPageSize);
}

// Trim leaves the pages of chunk, the one chunk in use, and nothing once it
// is freed too.
void TrimKeepsOnly(PagePool& pool, const Chunk& chunk) {
    pool.Trim();
    EXPECT_EQ(pool.BytesMapped(), chunk.size);
    EXPECT_TRUE(Intact(chunk));
    pool.Free(chunk.at, chunk.size);
    pool.Trim();
    EXPECT_EQ(pool.BytesMapped(), 0u);
}

// A page freed is used again, up to half as many as are in use (a few in
// any case), and Trim gives back what is kept.
TEST(PagePool, FreedPagesAreUsedAgain) {
    constexpr std::size_t kPage = PagePool::kPageSize;
    PagePool pool;
    std::vector<Chunk> cut;
    const auto cutPages = [&](std::size_t pages, unsigned char mark) {
        for (std::size_t k = 0; k < pages * 8; ++k) {
            cut.push_back({static_cast<unsigned char*>(pool.Allocate(256 << 10)), 256 << 10, mark});
            Fill(cut.back());
        }
    };
    const auto freeCut = [&] {
        for (const Chunk& b : cut) {
            EXPECT_TRUE(Intact(b));
            pool.Free(b.at, b.size);
        }
        cut.clear();
    };
    cutPages(30, 1);
    freeCut();
    EXPECT_EQ(pool.BytesMapped(), 8 * kPage) << "a few pages are kept in any case";
    cutPages(8, 2);
    EXPECT_EQ(pool.BytesMapped(), 8 * kPage) << "the kept pages were not used again";
    // Beside pages in use, half as many kept.
    Chunk held{static_cast<unsigned char*>(pool.Allocate(64 * kPage)), 64 * kPage, 3};
    Fill(held);
    cutPages(24, 4);
    freeCut();
    EXPECT_EQ(pool.BytesMapped(), held.size + 32 * kPage);
    TrimKeepsOnly(pool, held);
}

// Once told to keep every page (a finish on one thread, whose arrays take
// the place of the index's tables), a pool keeps all it frees for the next
// chunks, past the share it keeps otherwise, until it is trimmed.
TEST(PagePool, KeepingEveryPageKeepsAllThatIsFreedUntilTrimmed) {
    constexpr std::size_t kPage = PagePool::kPageSize;
    PagePool pool;
    pool.KeepEveryPage();
    std::vector<Chunk> cut;
    for (std::size_t k = 0; k < 30 * 8; ++k) {
        cut.push_back({static_cast<unsigned char*>(pool.Allocate(256 << 10)), 256 << 10, 1});
        Fill(cut.back());
    }
    for (const Chunk& b : cut) {
        pool.Free(b.at, b.size);
    }
    EXPECT_EQ(pool.BytesMapped(), 30 * kPage) << "freed pages were given back";
    Chunk held{static_cast<unsigned char*>(pool.Allocate(256 << 10)), 256 << 10, 2};
    Fill(held);
    EXPECT_EQ(pool.BytesMapped(), 30 * kPage) << "a kept page was not used again";
    pool.Trim();
    EXPECT_EQ(pool.BytesMapped(), kPage) << "only the page in use stays";
    EXPECT_TRUE(Intact(held));
    pool.Free(held.at, held.size);
}

// A large chunk goes back page by page, and its pages, and pages that
// were cut, are moved into the next large chunks in place of fresh ones.
TEST(PagePool, LargeChunksTakeFreedPages) {
#if !defined(__linux__)
    GTEST_SKIP() << "pages are moved into place only on Linux";
#else
    constexpr std::size_t kPage = PagePool::kPageSize;
    PagePool pool;
    // An array growing by doubling, as an index's do: each new one holds
    // the old one's bytes, and the pages freed serve the next.
    Chunk array{static_cast<unsigned char*>(pool.Allocate(4 * kPage)), 4 * kPage, 1};
    Fill(array);
    for (unsigned char mark = 2; mark < 6; ++mark) {
        const std::size_t size = array.size * 2;
        Chunk grown{static_cast<unsigned char*>(pool.Allocate(size)), size, mark};
        ASSERT_TRUE(Intact(array));
        Fill(grown);
        pool.Free(array.at, array.size);
        array = grown;
        // No more than the array and the pages kept for it.
        EXPECT_LE(pool.BytesMapped(), array.size + array.size / 2 + 8 * kPage);
    }
    EXPECT_GE(pool.BytesMapped(), array.size + array.size / 4) << "freed pages were not kept";
    // Chunks cut from pages take kept pages, and a large chunk takes pages
    // that were cut.
    const std::size_t before = pool.BytesMapped();
    std::vector<Chunk> small;
    for (unsigned char k = 0; k < 64; ++k) {
        small.push_back({static_cast<unsigned char*>(pool.Allocate(256 << 10)), 256 << 10, k});
        Fill(small.back());
    }
    EXPECT_EQ(pool.BytesMapped(), before);
    for (const Chunk& b : small) {
        EXPECT_TRUE(Intact(b));
        pool.Free(b.at, b.size);
    }
    Chunk large{static_cast<unsigned char*>(pool.Allocate(8 * kPage)), 8 * kPage, 99};
    Fill(large);
    EXPECT_EQ(pool.BytesMapped(), before);
    EXPECT_TRUE(Intact(array));
    // A pool that shrinks gives its pages back as it goes.
    pool.Free(array.at, array.size);
    EXPECT_LE(pool.BytesMapped(), large.size + large.size / 2 + 8 * kPage);
    TrimKeepsOnly(pool, large);
#endif
}

// Discarding drops the memory of every chunk in use, cut from pages or
// large, and leaves the pool whole: its chunks are freed after, and it
// serves new ones. A pool too small to be worth threads is left as it is.
TEST(PagePool, DiscardDropsTheChunksMemoryAndTheyAreFreedAfter) {
    PagePool pool;
    std::vector<Chunk> chunks;
    for (unsigned char k = 1; k <= 40; ++k) {
        const std::size_t size = k % 10 == 0 ? 5 * PagePool::kPageSize : 1 << 20;
        chunks.push_back({static_cast<unsigned char*>(pool.Allocate(size)), size, k});
        Fill(chunks.back());
    }
    pool.Discard(4);
#if defined(__linux__)
    for (Chunk& b : chunks) {
        b.mark = 0;
        EXPECT_TRUE(Intact(b)) << "a chunk of " << b.size << " bytes kept its bytes";
    }
#endif
    for (const Chunk& b : chunks) {
        pool.Free(b.at, b.size);
    }
    Chunk again{static_cast<unsigned char*>(pool.Allocate(1 << 20)), 1 << 20, 7};
    Fill(again);

    PagePool small;
    Chunk kept{static_cast<unsigned char*>(small.Allocate(1 << 20)), 1 << 20, 9};
    Fill(kept);
    small.Discard(4);
    EXPECT_TRUE(Intact(kept));
    small.Free(kept.at, kept.size);
    EXPECT_TRUE(Intact(again));
    pool.Free(again.at, again.size);
}

// The parts of one index grow on several threads at once.
TEST(PagePool, ThreadsShareOnePool) {
    PagePool pool;
    std::vector<std::jthread> threads;
    std::vector<int> failures(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Chunk> mine;
            for (int k = 0; k < 200; ++k) {
                const std::size_t size = std::size_t{64 << 10} << (k % 5);
                mine.push_back({static_cast<unsigned char*>(pool.Allocate(size)), size,
                                static_cast<unsigned char>(t * 50 + k % 50)});
                Fill(mine.back());
                if (k % 3 == 2) {
                    failures[t] += !Intact(mine.front());
                    pool.Free(mine.front().at, mine.front().size);
                    mine.erase(mine.begin());
                }
            }
            for (const Chunk& b : mine) {
                failures[t] += !Intact(b);
                pool.Free(b.at, b.size);
            }
        });
    }
    threads.clear();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_LE(pool.BytesMapped(), 8 * PagePool::kPageSize);
}

// A container keeps drawing on its pool after it was moved from, and a
// default allocator uses the heap.
TEST(PoolAllocator, MovesWithItsContainer) {
    const auto pool = std::make_shared<PagePool>();
    std::vector<std::uint64_t, PoolAllocator<std::uint64_t>> first{
        PoolAllocator<std::uint64_t>(pool)};
    first.assign(100000, 5);  // 800 kB: from the pool
    EXPECT_GT(pool->BytesMapped(), 0u);
    auto second = std::move(first);
    first.assign(200000, 6);
    EXPECT_EQ(first.get_allocator(), second.get_allocator());
    EXPECT_EQ(first.get_allocator().Pool(), pool);
    EXPECT_EQ(std::count(second.begin(), second.end(), 5u), 100000);
    EXPECT_EQ(std::count(first.begin(), first.end(), 6u), 200000);

    std::vector<int, PoolAllocator<int>> onHeap(1000, 1);
    EXPECT_EQ(onHeap.get_allocator().Pool(), nullptr);
}

}  // namespace
}  // namespace orvel
