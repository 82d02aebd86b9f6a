// Append-only storage for many small byte strings whose addresses must stay
// put: words and sort keys are written once and read until the owner dies.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "wordlist/index/page_pool.h"

namespace orvel {

class ByteArena {
  public:
    // Chunks from the heap, or from pool.
    ByteArena() = default;
    explicit ByteArena(std::shared_ptr<PagePool> pool) : pool_(std::move(pool)) {}

    // Copies first and second one after the other, then padding zero bytes,
    // and returns where first begins.
    const char* Store(std::string_view first, std::string_view second = {},
                      std::size_t padding = 0);
    // Room for size bytes, for the caller to fill.
    char* Allocate(std::size_t size);
    // The same in a chunk of its own, for a large size.
    char* Reserve(std::size_t size);

  private:
    static constexpr std::size_t kChunkSize = 64 * 1024;
    struct GiveBack {
        PagePool* pool;
        std::size_t size;
        void operator()(char* chunk) const noexcept;
    };
    using Chunk = std::unique_ptr<char[], GiveBack>;
    char* NewChunk(std::size_t size);

    std::shared_ptr<PagePool> pool_;  // outlives the chunks
    std::vector<Chunk> chunks_;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
};

}  // namespace orvel
