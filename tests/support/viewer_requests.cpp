/*
 * Walks the bytes from front to back, reading a length and then copying that many bytes as one
 * message.
 */
#include "support/viewer_requests.h"

namespace orvel::testing {

std::vector<std::vector<std::uint8_t>> SplitViewerRequests(std::string_view bytes) {
    std::vector<std::vector<std::uint8_t>> messages;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        std::uint32_t length = 0;
        // The highest byte comes last, so 02 01 00 00 gives 258.
        for (int i = 3; i >= 0; --i) {
            length = length << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        }
        at += 4;
        if (length > bytes.size() - at) {
            break;
        }
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data() + at);
        messages.emplace_back(begin, begin + length);
        at += length;
    }
    return messages;
}

}  // namespace orvel::testing
