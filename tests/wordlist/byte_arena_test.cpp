// ByteArena: every stored string stays where it was put, unchanged.
#include "wordlist/index/byte_arena.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "wordlist/index/page_pool.h"

namespace orvel {
namespace {

// Every stored string stays as it was, whatever its size against the chunks
// (which start small and grow) and whatever came before it, with chunks from
// the heap or from a pool.
TEST(ByteArena, KeepsEveryStringWhateverItsSize) {
    ByteArena onHeap;
    ByteArena inPool(std::make_shared<PagePool>());
    for (ByteArena* arena : {&onHeap, &inPool}) {
        std::vector<std::pair<const char*, std::string>> stored;
        const std::size_t sizes[] = {1,     7,     1000,  1023,  1024, 1025,  2000, 5000,
                                     16383, 16384, 16385, 70000, 3,    65536, 9};
        for (int round = 0; round < 3; ++round) {
            for (const std::size_t size : sizes) {
                std::string text(size, '\0');
                for (std::size_t i = 0; i < size; ++i) {
                    text[i] = static_cast<char>('a' + (i * 7 + size + round) % 26);
                }
                const std::size_t half = size / 2;
                const char* at = arena->Store(std::string_view(text).substr(0, half),
                                              std::string_view(text).substr(half), 8);
                stored.emplace_back(at, text + std::string(8, '\0'));
            }
        }
        for (const auto& [at, text] : stored) {
            ASSERT_EQ(std::string_view(at, text.size()), text);
        }
    }
}

}  // namespace
}  // namespace orvel
