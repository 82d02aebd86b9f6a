// The compiled HTML help (CHM) container as this project writes and reads it:
// the ITSF file header, its header section, the ITSP directory header, PMGL
// listing chunks, PMGI index chunks, and the encoded integers inside them.
//
// Shared by the writer (chm_writer.h), which the build runs to make the help
// file, and the reader (chm_reader.h), which the viewer uses. Only what the
// two need: files stored uncompressed in content section 0. No Qt, no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel::chm {

inline constexpr std::size_t kItsfHeaderSize = 0x60;  // version 3
inline constexpr std::size_t kItsfV2HeaderSize = 0x58;
inline constexpr std::size_t kHeaderSectionSize = 0x18;
inline constexpr std::size_t kItspHeaderSize = 0x54;
inline constexpr std::size_t kPmglHeaderSize = 0x14;
inline constexpr std::size_t kPmgiHeaderSize = 0x08;
inline constexpr std::uint32_t kChunkSize = 0x1000;
// One quickref entry for every 1 + (1 << density) directory entries.
inline constexpr std::uint32_t kQuickrefDensity = 2;
inline constexpr std::uint32_t kLanguageEnglishUs = 0x409;
inline constexpr std::uint32_t kHeaderSectionMagic = 0x01FE;
inline constexpr std::uint32_t kNoChunk = 0xFFFFFFFF;

using Guid = std::array<std::uint8_t, 16>;  // as stored: little-endian fields
inline constexpr Guid kItsfGuid1 = {0x10, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                    0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
inline constexpr Guid kItsfGuid2 = {0x11, 0xFD, 0x01, 0x7C, 0xAA, 0x7B, 0xD0, 0x11,
                                    0x9E, 0x0C, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};
inline constexpr Guid kItspGuid = {0x6A, 0x92, 0x02, 0x5D, 0x2E, 0x21, 0xD0, 0x11,
                                   0x9D, 0xF9, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEC};

// Internal files. #SYSTEM holds the title, the default page and the contents
// file; the name list says which content sections there are.
inline constexpr std::string_view kSystemFile = "/#SYSTEM";
inline constexpr std::string_view kNameListFile = "::DataSpace/NameList";
inline constexpr std::string_view kUncompressedSection = "Uncompressed";
// #SYSTEM record codes.
inline constexpr std::uint16_t kSystemContentsFile = 0;
inline constexpr std::uint16_t kSystemDefaultTopic = 2;
inline constexpr std::uint16_t kSystemTitle = 3;
inline constexpr std::uint16_t kSystemLanguage = 4;
inline constexpr std::uint32_t kSystemVersion = 3;

// The order of directory entries: bytes compared with ASCII letters lowered,
// as readers that binary-search the directory compare them.
bool DirectoryOrderLess(std::string_view a, std::string_view b);
// The key under which a name is looked up: directory names are case-blind.
std::string LookupKey(std::string_view name);

// Encoded integers: 7 bits a byte, most significant first, the high bit set
// on every byte but the last.
void AppendEncInt(std::string& out, std::uint64_t value);
// Reads one at pos (advanced past it); nullopt when it runs past the end or
// does not fit 64 bits.
std::optional<std::uint64_t> ReadEncInt(std::span<const std::uint8_t> bytes, std::size_t& pos);

void PutLe16(std::uint8_t* at, std::uint16_t value);
void PutLe32(std::uint8_t* at, std::uint32_t value);
void PutLe64(std::uint8_t* at, std::uint64_t value);
std::uint16_t GetLe16(const std::uint8_t* at);
std::uint32_t GetLe32(const std::uint8_t* at);
std::uint64_t GetLe64(const std::uint8_t* at);

}  // namespace orvel::chm
