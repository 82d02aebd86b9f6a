// PagePool: memory for the big arrays of a word index (its slots, its
// entries, its letters), carved from 2 MiB pages that the kernel is asked to
// back with huge pages where it can (Linux's transparent huge pages), unless
// the pool is made without them.
//
// Why: an index of a million words is a few hundred megabytes looked up at
// random, in parts of half a megabyte each. In 4 KiB pages nearly every
// lookup of a rare word also misses the address translation cache, and in a
// virtual machine each such miss is a long page walk; in 2 MiB pages the
// whole index fits that cache.
//
// Chunks of 64 KiB up to 1 MiB (a power of two) come from pages given to one
// chunk size each; a page whose chunks are all free again is kept for any
// size, or given back. Larger chunks are pages of their own, which on Linux
// are kept page by page when freed and moved (not copied) into the next
// large chunk. Smaller ones come from the heap, as most arrays of a small
// text do. Thread-safe: the parts of one index grow on several threads at
// once.
//
// Why keep pages: an index grows by doubling its arrays, and the finish
// frees its arrays as it makes the next ones; a page used again costs
// nothing, where a fresh one is faulted in and zeroed page by page (on a
// virtual machine whose host takes free memory back, slowly), and a page
// given back is freed page by page. Pages are kept up to half the memory
// in use, so a pool that shrinks (an index merged into another) gives its
// memory back as it goes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace orvel {

class PagePool {
  public:
    static constexpr std::size_t kPageSize = std::size_t{2} << 20;
    static constexpr std::size_t kMinChunk = std::size_t{64} << 10;

    // hugePages: whether the kernel is asked for huge pages.
    explicit PagePool(bool hugePages = true) : hugePages_(hugePages) {}
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;
    ~PagePool();

    // Memory for bytes bytes, aligned for any type; throws std::bad_alloc.
    void* Allocate(std::size_t bytes);
    // Gives back what Allocate(bytes) returned.
    void Free(void* chunk, std::size_t bytes) noexcept;

    // Gives back every page kept for reuse: once no more large arrays come
    // from the pool.
    void Trim() noexcept;
    // From now on every page freed is kept for reuse until Trim, and fresh
    // memory comes in small pages: for arrays that take the place of ones
    // freed before them, as a finish on one thread takes the pages of the
    // index's tables.
    void KeepEveryPage();
    // Once nothing in the pool is read again, only freed: its memory goes
    // back to the system on up to threads threads at once, leaving every
    // chunk zero-filled until it is freed. Freeing a few hundred megabytes
    // of small pages takes one thread tens of milliseconds, and the system
    // unmaps on one thread at a time, but it can drop pages on several
    // (Linux; elsewhere it does nothing).
    void Discard(unsigned threads) noexcept;

    // The bytes held in pages, free or in use (for tests and benchmarks).
    std::size_t BytesMapped() const;

  private:
    static constexpr unsigned kSizes = 5;  // 64 KiB, 128 KiB, ..., 1 MiB
    static constexpr std::size_t kKeptPages = 8;

    struct Page {
        unsigned size = 0;       // which chunk size it is cut into
        std::uint32_t free = 0;  // bit k: chunk k is free
    };

    static unsigned SizeOf(std::size_t bytes);
    static std::size_t ChunkBytes(unsigned size) { return kMinChunk << size; }
    static std::size_t ChunksPerPage(unsigned size) { return kPageSize / ChunkBytes(size); }
    char* TakePage();
    // A page no longer in use: kept for reuse while the pool keeps so many,
    // else given back.
    void DropPage(char* page) noexcept;
    // Moves kept pages into the fresh chunk of bytes at at, as many as there
    // are, in place of its own (Linux only).
    void ReusePages(char* at, std::size_t bytes) noexcept;
    char* Map(std::size_t bytes) const;
    static void Unmap(char* at, std::size_t bytes) noexcept;

    bool hugePages_ = true;  // for fresh memory
    bool keepEvery_ = false;
    mutable std::mutex mutex_;
    std::unordered_map<char*, Page> pages_;         // the pages cut into chunks
    std::vector<char*> partial_[kSizes];            // pages with a free chunk, by size
    std::size_t cut_[kSizes] = {};                  // pages cut into chunks, by size
    std::vector<char*> spare_;                      // pages kept for reuse
    std::unordered_map<char*, std::size_t> large_;  // chunks of their own, with their sizes
    std::size_t mapped_ = 0;
};

// An allocator for standard containers that takes its memory from a pool; a
// default-made one (no pool) uses the heap. It moves with the container, so
// memory always goes back to the pool it came from.
template <class T>
class PoolAllocator {
  public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    PoolAllocator() = default;
    explicit PoolAllocator(std::shared_ptr<PagePool> pool) : pool_(std::move(pool)) {}
    // Copies only: a container moved from keeps allocating from the pool.
    PoolAllocator(const PoolAllocator&) = default;
    PoolAllocator& operator=(const PoolAllocator&) = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) : pool_(other.Pool()) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (!pool_) {
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }
        return static_cast<T*>(pool_->Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!pool_) {
            ::operator delete(p);
        } else {
            pool_->Free(p, n * sizeof(T));
        }
    }

    const std::shared_ptr<PagePool>& Pool() const { return pool_; }
    template <class U>
    bool operator==(const PoolAllocator<U>& other) const {
        return pool_ == other.Pool();
    }

  private:
    std::shared_ptr<PagePool> pool_;
};

// An array of plain items, none of them made or zeroed, from a pool (or, with
// no pool, the heap), given back to it when the array goes.
struct PoolRelease {
    std::shared_ptr<PagePool> pool;
    std::size_t bytes = 0;
    void operator()(void* items) const noexcept {
        if (pool) {
            pool->Free(items, bytes);
        } else {
            ::operator delete(items);
        }
    }
};
template <class T>
using PoolArray = std::unique_ptr<T[], PoolRelease>;

template <class T>
PoolArray<T> MakePoolArray(const std::shared_ptr<PagePool>& pool, std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
        throw std::bad_array_new_length();
    }
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(T);
    void* const items = pool ? pool->Allocate(bytes) : ::operator new(bytes);
    return PoolArray<T>(static_cast<T*>(items), PoolRelease{pool, bytes});
}

}  // namespace orvel
