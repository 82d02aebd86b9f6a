// Append-only storage for many small byte strings whose addresses must stay
// put: words and sort keys are written once and read until the owner dies.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvel {

class ByteArena {
  public:
    // Copies the pieces one after the other, then padding zero bytes, and
    // returns where the first piece begins.
    const char* Store(std::string_view first, std::string_view second = {},
                      std::size_t padding = 0);
    // Room for size bytes, for the caller to fill.
    char* Allocate(std::size_t size);
    // The same in a block of its own, for a large size.
    char* Reserve(std::size_t size);
    std::size_t BytesHeld() const { return held_; }

  private:
    static constexpr std::size_t ChunkSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t held_ = 0;
};

}  // namespace orvel
