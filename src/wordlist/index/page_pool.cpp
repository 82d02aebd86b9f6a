#include "wordlist/index/page_pool.h"

#include <algorithm>
#include <bit>

#include "wordlist/collect/parallel_tasks.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free chunk is poisoned, so that a use after it went back is caught.
#define ORVEL_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define ORVEL_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define ORVEL_POISON(at, bytes) ((void)(at), (void)(bytes))
#define ORVEL_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace orvel {

PagePool::~PagePool() {
    for (const auto& [at, page] : pages_) {
        Unmap(at, kPageSize);
    }
    for (char* at : spare_) {
        Unmap(at, kPageSize);
    }
    for (const auto& [at, bytes] : large_) {
        Unmap(at, bytes);
    }
}

// Memory of whole pages (bytes a multiple of kPageSize), aligned to a page.
char* PagePool::Map(std::size_t bytes) const {
#if defined(__linux__)
    // Map one page more and cut off what lies outside the aligned range.
    const std::size_t wide = bytes + kPageSize;
    void* const got =
        mmap(nullptr, wide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const raw = static_cast<char*>(got);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
    char* const at = raw + ((kPageSize - address % kPageSize) % kPageSize);
    if (at != raw) {
        munmap(raw, static_cast<std::size_t>(at - raw));
    }
    if (at + bytes != raw + wide) {
        munmap(at + bytes, static_cast<std::size_t>(raw + wide - (at + bytes)));
    }
    // Only advice: without huge pages the memory is just as good.
    if (hugePages_) {
        madvise(at, bytes, MADV_HUGEPAGE);
    }
    return at;
#else
    (void)hugePages_;
    return static_cast<char*>(::operator new (bytes, std::align_val_t{kPageSize}));
#endif
}

void PagePool::Unmap(char* at, std::size_t bytes) noexcept {
    ORVEL_UNPOISON(at, bytes);
#if defined(__linux__)
    munmap(at, bytes);
#else
    ::operator delete (at, std::align_val_t{kPageSize});
    (void)bytes;
#endif
}

unsigned PagePool::SizeOf(std::size_t bytes) {
    const std::size_t chunk = std::bit_ceil(std::max(bytes, kMinChunk));
    return static_cast<unsigned>(std::countr_zero(chunk) - std::countr_zero(kMinChunk));
}

char* PagePool::TakePage() {
    if (!spare_.empty()) {
        char* const at = spare_.back();
        spare_.pop_back();
        ORVEL_UNPOISON(at, kPageSize);
        return at;
    }
    char* const at = Map(kPageSize);
    mapped_ += kPageSize;
    return at;
}

void PagePool::DropPage(char* at) noexcept {
    try {
        spare_.push_back(at);
        ORVEL_POISON(at, kPageSize);
    } catch (...) {
        // no room to keep it: give it back
        Unmap(at, kPageSize);
        mapped_ -= kPageSize;
    }
    // At most half as much kept as is in use, and a few pages in any case.
    while (!keepEvery_ && spare_.size() > kKeptPages && 3 * spare_.size() * kPageSize > mapped_) {
        Unmap(spare_.back(), kPageSize);
        spare_.pop_back();
        mapped_ -= kPageSize;
    }
}

void PagePool::ReusePages(char* at, std::size_t bytes) noexcept {
#if defined(__linux__)
    // Each kept page takes the place of a fresh one (which goes, never
    // touched), keeping what backs it.
    for (std::size_t offset = 0; offset < bytes && !spare_.empty(); offset += kPageSize) {
        char* const page = spare_.back();
        ORVEL_UNPOISON(page, kPageSize);
        if (mremap(page, kPageSize, kPageSize, MREMAP_MAYMOVE | MREMAP_FIXED, at + offset) ==
            MAP_FAILED) {
            ORVEL_POISON(page, kPageSize);
            return;  // still kept where it is; the rest of the chunk stays fresh
        }
        spare_.pop_back();
        mapped_ -= kPageSize;
    }
#else
    (void)at;
    (void)bytes;
#endif
}

void PagePool::Trim() noexcept {
    const std::lock_guard lock(mutex_);
    for (char* at : spare_) {
        Unmap(at, kPageSize);
    }
    mapped_ -= spare_.size() * kPageSize;
    spare_.clear();
}

void PagePool::KeepEveryPage() {
    const std::lock_guard lock(mutex_);
    keepEvery_ = true;
    hugePages_ = false;
}

void* PagePool::Allocate(std::size_t bytes) {
    if (bytes < kMinChunk) {
        return ::operator new(bytes);
    }
    const std::lock_guard lock(mutex_);
    if (bytes > ChunkBytes(kSizes - 1)) {
        const std::size_t whole = (bytes + kPageSize - 1) / kPageSize * kPageSize;
        char* const at = Map(whole);
        try {
            large_.emplace(at, whole);
        } catch (...) {
            Unmap(at, whole);
            throw;
        }
        mapped_ += whole;
        ReusePages(at, whole);
        return at;
    }
    const unsigned size = SizeOf(bytes);
    std::vector<char*>& partial = partial_[size];
    if (partial.empty()) {
        // Room for every page of this size, so that a free never fails to
        // list its page again.
        partial.reserve(cut_[size] + 1);
        char* const at = TakePage();
        try {
            const std::uint32_t all =
                static_cast<std::uint32_t>((std::uint64_t{1} << ChunksPerPage(size)) - 1);
            pages_.emplace(at, Page{size, all});
        } catch (...) {
            DropPage(at);
            throw;
        }
        ORVEL_POISON(at, kPageSize);
        ++cut_[size];
        partial.push_back(at);
    }
    char* const at = partial.back();
    Page& page = pages_.at(at);
    const unsigned k = static_cast<unsigned>(std::countr_zero(page.free));
    page.free &= page.free - 1;
    if (page.free == 0) {
        partial.pop_back();
    }
    char* const chunk = at + k * ChunkBytes(size);
    ORVEL_UNPOISON(chunk, ChunkBytes(size));
    return chunk;
}

void PagePool::Free(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) {
        return;
    }
    if (bytes < kMinChunk) {
        ::operator delete(pointer);
        return;
    }
    char* const chunk = static_cast<char*>(pointer);
    const std::lock_guard lock(mutex_);
    if (bytes > ChunkBytes(kSizes - 1)) {
        const auto it = large_.find(chunk);
        const std::size_t whole = it->second;
        large_.erase(it);
#if defined(__linux__)
        // Page by page, for the next chunks of any size.
        for (std::size_t offset = 0; offset < whole; offset += kPageSize) {
            DropPage(chunk + offset);
        }
#else
        Unmap(chunk, whole);
        mapped_ -= whole;
#endif
        return;
    }
    char* const at = chunk - reinterpret_cast<std::uintptr_t>(chunk) % kPageSize;
    const auto it = pages_.find(at);
    Page& page = it->second;
    const std::uint32_t all =
        static_cast<std::uint32_t>((std::uint64_t{1} << ChunksPerPage(page.size)) - 1);
    std::vector<char*>& partial = partial_[page.size];
    const bool wasFull = page.free == 0;
    page.free |= std::uint32_t{1} << ((chunk - at) / ChunkBytes(page.size));
    ORVEL_POISON(chunk, ChunkBytes(page.size));
    if (page.free == all) {
        // The whole page is free again: for any size, or for the system.
        if (!wasFull) {
            partial.erase(std::find(partial.begin(), partial.end(), at));
        }
        --cut_[page.size];
        pages_.erase(it);
        ORVEL_UNPOISON(at, kPageSize);
        DropPage(at);
        return;
    }
    if (wasFull) {
        partial.push_back(at);  // within the room reserved when the page was cut
    }
}

void PagePool::Discard(unsigned threads) noexcept {
#if defined(__linux__)
    try {
        // The spare pages are not in use: they go with the pool.
        std::vector<char*> pages;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [at, page] : pages_) {
                pages.push_back(at);
            }
            for (const auto& [at, bytes] : large_) {
                for (std::size_t offset = 0; offset < bytes; offset += kPageSize) {
                    pages.push_back(at + offset);
                }
            }
        }
        // On one thread unmapping is as fast; a thread is worth starting
        // for some 16 MiB.
        constexpr std::size_t kPagesPerThread = 8;
        threads =
            static_cast<unsigned>(std::min<std::size_t>(threads, pages.size() / kPagesPerThread));
        if (threads < 2) {
            return;
        }
        RunTasks(pages.size(), threads,
                 [&](std::size_t k, unsigned) { madvise(pages[k], kPageSize, MADV_DONTNEED); });
    } catch (...) {
        // no room or no threads: the pages go when they are unmapped
    }
#else
    (void)threads;
#endif
}

std::size_t PagePool::BytesMapped() const {
    const std::lock_guard lock(mutex_);
    return mapped_;
}

}  // namespace orvel
