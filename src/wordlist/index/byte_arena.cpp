#include "wordlist/index/byte_arena.h"

#include <algorithm>
#include <cstring>

namespace orvel {
namespace {

char* CopyStrings(char* at, std::string_view first, std::string_view second, std::size_t padding) {
    if (!first.empty()) {
        std::memcpy(at, first.data(), first.size());
    }
    if (!second.empty()) {
        std::memcpy(at + first.size(), second.data(), second.size());
    }
    if (padding != 0) {
        std::memset(at + first.size() + second.size(), 0, padding);
    }
    return at;
}

}  // namespace

char* ByteArena::Allocate(std::size_t size) {
    if (size > left_) {
        if (size > kChunkSize / 4) {
            // A long string gets a chunk of its own and the current chunk stays
            // in use, so a huge word costs its own size and nothing more.
            return Reserve(size);
        }
        // Chunks start small and double up to kChunkSize: an index in many
        // parts holds many arenas, most of them small on small texts.
        const std::size_t grown = std::size_t{1024} << std::min<std::size_t>(chunks_.size(), 6);
        const std::size_t chunk = std::max(size, std::min(kChunkSize, grown));
        cursor_ = NewChunk(chunk);
        left_ = chunk;
    }
    char* at = cursor_;
    cursor_ += size;
    left_ -= size;
    return at;
}

const char* ByteArena::Store(std::string_view first, std::string_view second, std::size_t padding) {
    return CopyStrings(Allocate(first.size() + second.size() + padding), first, second, padding);
}

char* ByteArena::Reserve(std::size_t size) {
    return NewChunk(size);
}

char* ByteArena::NewChunk(std::size_t size) {
    chunks_.reserve(chunks_.size() + 1);  // so that the chunk is never lost
    char* const chunk = pool_ ? static_cast<char*>(pool_->Allocate(size)) : new char[size];
    chunks_.emplace_back(chunk, GiveBack{pool_.get(), size});
    return chunk;
}

void ByteArena::GiveBack::operator()(char* chunk) const noexcept {
    if (pool != nullptr) {
        pool->Free(chunk, size);
    } else {
        delete[] chunk;
    }
}

}  // namespace orvel
