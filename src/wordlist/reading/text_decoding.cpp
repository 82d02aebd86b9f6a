#include "wordlist/reading/text_decoding.h"

#include <cstring>

namespace orvel {
namespace {

// The range the second byte of a sequence must lie in, by its lead byte, and
// the sequence's length; length 0 marks a byte that can never start one.
struct Lead {
    unsigned char low;
    unsigned char high;
    int length;
};

Lead LeadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {0x80, 0xBF, 2};
    if (b == 0xE0)
        return {0xA0, 0xBF, 3};  // no overlong forms
    if (b == 0xED)
        return {0x80, 0x9F, 3};  // no surrogates
    if (b >= 0xE1 && b <= 0xEF)
        return {0x80, 0xBF, 3};
    if (b == 0xF0)
        return {0x90, 0xBF, 4};
    if (b >= 0xF1 && b <= 0xF3)
        return {0x80, 0xBF, 4};
    if (b == 0xF4)
        return {0x80, 0x8F, 4};  // nothing above U+10FFFF
    return {0, 0, 0};
}

bool IsAsciiRun8(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return (v & 0x8080808080808080ull) == 0;
}

}  // namespace

std::string_view UntilZeroByte(std::string_view bytes) {
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    return zero == nullptr
               ? bytes
               : bytes.substr(
                     0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
}

std::string DecodeUtf8(std::string_view raw) {
    const std::string_view bytes = UntilZeroByte(raw);
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && IsAsciiRun8(p + i)) {
            out.append(reinterpret_cast<const char*>(p + i), 8);
            i += 8;
            continue;
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const Lead lead = LeadOf(b);
        if (lead.length == 0) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Take continuation bytes while they fit; the bytes taken so far form
        // the maximal subpart when the sequence breaks off.
        std::size_t taken = 1;
        while (static_cast<int>(taken) < lead.length && i + taken < n) {
            const unsigned char c = p[i + taken];
            const unsigned char low = taken == 1 ? lead.low : 0x80;
            const unsigned char high = taken == 1 ? lead.high : 0xBF;
            if (c < low || c > high) {
                break;
            }
            ++taken;
        }
        if (static_cast<int>(taken) == lead.length) {
            out.append(reinterpret_cast<const char*>(p + i), taken);
        } else if (i + taken < n) {
            out.push_back('?');  // broken off by a byte that does not continue it
        }
        // else: incomplete at the very end of the bytes, dropped
        i += taken;
    }
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::int64_t LineCount(std::string_view text) {
    std::int64_t count = 0;
    ForEachLine(text, [&](std::string_view) { ++count; });
    return count;
}

}  // namespace orvel
