/*
 * Byte-level primitives shared by the writer and the reader, so both agree on name order, encoded
 * integers and little-endian fields. One lowering function backs both the sort order and the
 * lookup key, which keeps the two consistent. The Put and Get functions go byte by byte, whatever
 * the host's byte order or alignment, and check no bounds: the caller must provide the 2, 4 or 8
 * bytes.
 */
#include "chm/chm_format.h"

#include <algorithm>

namespace orvel::chm {

namespace {

// Bytes outside A to Z, including those of multi-byte UTF-8 characters, pass through unchanged,
// and the locale plays no part.
unsigned char Lowered(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool DirectoryOrderLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Lowered(static_cast<unsigned char>(x)) < Lowered(static_cast<unsigned char>(y));
    });
}

std::string LookupKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = static_cast<char>(Lowered(static_cast<unsigned char>(c)));
    }
    return key;
}

void AppendEncInt(std::string& out, std::uint64_t value) {
    // Ten groups of 7 bits hold any 64-bit value. They are gathered lowest first and emitted in
    // reverse: 300 gives groups 0x2C and 0x02, written as 0x82 0x2C. Zero still gives one byte.
    char groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        out += static_cast<char>(groups[--count] | 0x80);
    }
    out += groups[0];
}

std::optional<std::uint64_t> ReadEncInt(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    std::uint64_t value = 0;
    while (pos < bytes.size()) {
        const std::uint8_t b = bytes[pos++];
        // The shift below pushes out the top seven bits, so they must be zero first.
        if (value >> 57 != 0) {
            return std::nullopt;
        }
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

void PutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutLe64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t GetLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetLe32(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    }
    return value;
}

std::uint64_t GetLe64(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(at[i]) << (8 * i);
    }
    return value;
}

}  // namespace orvel::chm
