/*
 * Hands out memory by size along three routes, and Free picks its route from the byte count alone,
 * so a caller must give back the size it asked for. Requests under kMinBlock go to operator new,
 * and those above the largest block size get a mapping of whole pieces. The rest are rounded up to
 * a power of two and cut from aligned pieces, each holding blocks of one size with a bit mask of
 * the free ones. A piece that is wholly free again is kept as a spare for any size or unmapped.
 * One mutex guards the shared lists and counts.
 */
#include "wordlist/index/block_pool.h"

#include <algorithm>
#include <bit>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free block is poisoned, so that a use after it went back is caught.
#define ORVEL_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define ORVEL_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define ORVEL_POISON(at, bytes) ((void)(at), (void)(bytes))
#define ORVEL_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace orvel {

// Takes no lock and unmaps pieces even if blocks in them are still held, so all users must be done
// by now.
BlockPool::~BlockPool() {
    for (const auto& [at, piece] : pieces_) {
        Unmap(at, kPieceSize);
    }
    for (char* at : spare_) {
        Unmap(at, kPieceSize);
    }
    for (const auto& [at, bytes] : large_) {
        Unmap(at, bytes);
    }
}

// Memory of whole pieces (bytes a multiple of kPieceSize), aligned to a piece.
char* BlockPool::Map(std::size_t bytes) {
#if defined(__linux__)
    // Map one piece more and cut off what lies outside the aligned range.
    const std::size_t wide = bytes + kPieceSize;
    void* const got =
        mmap(nullptr, wide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const raw = static_cast<char*>(got);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
    // An address a quarter piece past a boundary moves up three quarters; an aligned one stays, as
    // the outer remainder turns a whole piece into 0.
    char* const at = raw + ((kPieceSize - address % kPieceSize) % kPieceSize);
    if (at != raw) {
        munmap(raw, static_cast<std::size_t>(at - raw));
    }
    if (at + bytes != raw + wide) {
        munmap(at + bytes, static_cast<std::size_t>(raw + wide - (at + bytes)));
    }
    // Only advice: without huge pages the memory is just as good.
    madvise(at, bytes, MADV_HUGEPAGE);
    return at;
#else
    return static_cast<char*>(::operator new (bytes, std::align_val_t{kPieceSize}));
#endif
}

void BlockPool::Unmap(char* at, std::size_t bytes) noexcept {
    ORVEL_UNPOISON(at, bytes);
#if defined(__linux__)
    munmap(at, bytes);
#else
    ::operator delete (at, std::align_val_t{kPieceSize});
    (void)bytes;
#endif
}

// Counts the doublings from kMinBlock: a request of 3 * kMinBlock rounds up to 4 * kMinBlock and
// gives 2.
unsigned BlockPool::SizeOf(std::size_t bytes) {
    const std::size_t block = std::bit_ceil(std::max(bytes, kMinBlock));
    return static_cast<unsigned>(std::countr_zero(block) - std::countr_zero(kMinBlock));
}

// Called with the mutex held. A spare piece is still counted in mapped_, so only a new mapping
// adds to it.
char* BlockPool::TakePiece() {
    if (!spare_.empty()) {
        char* const at = spare_.back();
        spare_.pop_back();
        return at;
    }
    char* const at = Map(kPieceSize);
    mapped_ += kPieceSize;
    return at;
}

void BlockPool::DropPiece(char* at) noexcept {
    if (spare_.size() < kKeptPieces) {
        try {
            spare_.push_back(at);
            return;
        } catch (...) {
            // no room to keep it: give it back
        }
    }
    Unmap(at, kPieceSize);
    mapped_ -= kPieceSize;
}

void* BlockPool::Allocate(std::size_t bytes) {
    if (bytes < kMinBlock) {
        return ::operator new(bytes);
    }
    const std::lock_guard lock(mutex_);
    if (bytes > BlockBytes(kSizes - 1)) {
        const std::size_t whole = (bytes + kPieceSize - 1) / kPieceSize * kPieceSize;
        char* const at = Map(whole);
        try {
            large_.emplace(at, whole);
        } catch (...) {
            Unmap(at, whole);
            throw;
        }
        // Counted only once large_ holds the mapping, so the failure path has no count to undo.
        mapped_ += whole;
        return at;
    }
    const unsigned size = SizeOf(bytes);
    std::vector<char*>& partial = partial_[size];
    if (partial.empty()) {
        // Room for every piece of this size, so that a free never fails to
        // list its piece again.
        partial.reserve(cut_[size] + 1);
        char* const at = TakePiece();
        // A set bit is a free block. The shift is done in 64 bits so that 32 blocks give
        // 0xFFFFFFFF.
        try {
            const std::uint32_t all =
                static_cast<std::uint32_t>((std::uint64_t{1} << BlocksPerPiece(size)) - 1);
            pieces_.emplace(at, Piece{size, all});
        } catch (...) {
            DropPiece(at);
            throw;
        }
        ORVEL_POISON(at, kPieceSize);
        ++cut_[size];
        partial.push_back(at);
    }
    char* const at = partial.back();
    Piece& piece = pieces_.at(at);
    // Takes the lowest free block: a mask of 1100 gives k = 2 and becomes 1000. Listed pieces have
    // a free block, so the mask is not zero here.
    const unsigned k = static_cast<unsigned>(std::countr_zero(piece.free));
    piece.free &= piece.free - 1;
    if (piece.free == 0) {
        partial.pop_back();
    }
    char* const block = at + k * BlockBytes(size);
    ORVEL_UNPOISON(block, BlockBytes(size));
    return block;
}

void BlockPool::Free(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) {
        return;
    }
    if (bytes < kMinBlock) {
        ::operator delete(pointer);
        return;
    }
    char* const block = static_cast<char*>(pointer);
    const std::lock_guard lock(mutex_);
    if (bytes > BlockBytes(kSizes - 1)) {
        const auto it = large_.find(block);
        // The mapped length comes from large_, since bytes is the size before rounding up to whole
        // pieces.
        Unmap(block, it->second);
        mapped_ -= it->second;
        large_.erase(it);
        return;
    }
    // Pieces are aligned to their size, so the remainder is the block's offset in its piece.
    char* const at = block - reinterpret_cast<std::uintptr_t>(block) % kPieceSize;
    const auto it = pieces_.find(at);
    Piece& piece = it->second;
    const std::uint32_t all =
        static_cast<std::uint32_t>((std::uint64_t{1} << BlocksPerPiece(piece.size)) - 1);
    std::vector<char*>& partial = partial_[piece.size];
    const bool wasFull = piece.free == 0;
    piece.free |= std::uint32_t{1} << ((block - at) / BlockBytes(piece.size));
    ORVEL_POISON(block, BlockBytes(piece.size));
    if (piece.free == all) {
        // The whole piece is free again: for any size, or for the system.
        if (!wasFull) {
            // A piece with a single block would go from full to wholly free at once, without being
            // listed.
            partial.erase(std::find(partial.begin(), partial.end(), at));
        }
        // Done before the erase, which ends the life of piece.
        --cut_[piece.size];
        pieces_.erase(it);
        ORVEL_UNPOISON(at, kPieceSize);
        DropPiece(at);
        return;
    }
    if (wasFull) {
        partial.push_back(at);  // within the room reserved when the piece was cut
    }
}

std::size_t BlockPool::BytesMapped() const {
    const std::lock_guard lock(mutex_);
    return mapped_;
}

}  // namespace orvel
