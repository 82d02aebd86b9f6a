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
// their own) never overlap, keep what was written into them whatever is
// freed around them, and freeing everything gives all but a few spare
// pages back.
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
