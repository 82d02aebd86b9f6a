// What the stand-in help viewers of the tests (tests/help, tests/win) write
// to their control folder's requests.bin: each message they received after
// its length as a 32-bit little-endian number. Split back into the messages.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvel::testing {

// The messages in the file's bytes, in the order received; a message cut
// short by the end of the bytes is left out.
std::vector<std::vector<std::uint8_t>> SplitViewerRequests(std::string_view bytes);

}  // namespace orvel::testing
