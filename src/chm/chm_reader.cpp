/*
 * Loads a help file into one string and builds a case-blind map of its directory, from which
 * single files are then copied out on request. Parse fixes the order: header checks, then the
 * directory, then #SYSTEM, which is itself looked up through the finished directory. Structural
 * damage in the headers or listing chunks rejects the archive, while a missing or short #SYSTEM
 * just leaves the title and paths empty. Each offset is compared with the bytes really there
 * before it is used.
 */
#include "chm/chm_reader.h"

#include <cstring>
#include <fstream>
#include <span>

#include "chm/chm_format.h"

namespace orvel::chm {

namespace {

// More entries than a help file of ours ever has; a directory that claims
// more is taken as damaged rather than eaten into memory.
constexpr std::size_t kMaxEntries = 1u << 20;
constexpr std::uint32_t kMaxChunkSize = 1u << 20;

// Compares by subtraction because offset + length could wrap around 64 bits. With size 100, offset
// 90 and length 10 fit and length 11 does not; an offset of 100 allows only length 0.
bool Inside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

}  // namespace

// The char8_t string tells the path constructor that the bytes are UTF-8; plain char would be
// taken in the platform's native narrow encoding.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::optional<ChmArchive> ChmArchive::Open(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A file that shrank since its size was taken fails here instead of leaving zero bytes at the
    // end.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        return std::nullopt;
    }
    return Parse(std::move(bytes));
}

std::optional<ChmArchive> ChmArchive::Parse(std::string bytes) {
    ChmArchive archive;
    archive.bytes_ = std::move(bytes);
    // Taken only after the move, since the pointer must refer to the archive's own string.
    const auto* at = reinterpret_cast<const std::uint8_t*>(archive.bytes_.data());
    const std::uint64_t size = archive.bytes_.size();
    // The shorter version 2 header is enough for every field read below except the one at 0x58,
    // which only version 3 has and which the later size < headerSize test covers.
    if (size < kItsfV2HeaderSize || std::memcmp(at, "ITSF", 4) != 0) {
        return std::nullopt;
    }
    const std::uint32_t version = GetLe32(at + 4);
    const std::uint32_t headerSize = GetLe32(at + 8);
    if (!((version == 2 && headerSize == kItsfV2HeaderSize) ||
          (version == 3 && headerSize == kItsfHeaderSize)) ||
        size < headerSize) {
        return std::nullopt;
    }
    const std::uint64_t directoryOffset = GetLe64(at + 0x48);
    const std::uint64_t directoryLength = GetLe64(at + 0x50);
    if (!Inside(directoryOffset, directoryLength, size)) {
        return std::nullopt;
    }
    // Version 2 has no content offset field: content starts right after the directory. The sum
    // cannot wrap, because Inside has just accepted the range.
    archive.contentOffset_ = version == 3 ? GetLe64(at + 0x58) : directoryOffset + directoryLength;
    // Read subtracts contentOffset_ from the file size, so an offset past the end must be turned
    // away here.
    if (archive.contentOffset_ > size || !archive.ReadDirectory(directoryOffset, directoryLength)) {
        return std::nullopt;
    }
    archive.ReadSystemFile();
    return archive;
}

bool ChmArchive::ReadDirectory(std::uint64_t offset, std::uint64_t length) {
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes_.data()) + offset;
    if (length < kItspHeaderSize || std::memcmp(at, "ITSP", 4) != 0 || GetLe32(at + 4) != 1) {
        return false;
    }
    const std::uint32_t itspSize = GetLe32(at + 8);
    const std::uint32_t chunkSize = GetLe32(at + 0x10);
    const std::uint32_t chunkCount = GetLe32(at + 0x2C);
    // The order matters: itspSize must be known not to exceed length before it is subtracted, and
    // the product is taken in 64 bits because two 32-bit counts can overflow.
    if (itspSize < kItspHeaderSize || itspSize > length || chunkSize < kPmglHeaderSize + 2 ||
        chunkSize > kMaxChunkSize ||
        static_cast<std::uint64_t>(chunkCount) * chunkSize > length - itspSize) {
        return false;
    }
    // Every listing chunk, in the order stored; index chunks only speed up a
    // lookup, which the map below does.
    for (std::uint32_t c = 0; c < chunkCount; ++c) {
        const std::span<const std::uint8_t> chunk(
            at + itspSize + static_cast<std::uint64_t>(c) * chunkSize, chunkSize);
        if (std::memcmp(chunk.data(), "PMGL", 4) != 0) {
            continue;
        }
        const std::uint32_t freeSpace = GetLe32(chunk.data() + 4);
        // The free space may take up everything but the chunk header, which leaves an empty
        // listing.
        if (freeSpace > chunkSize - kPmglHeaderSize) {
            return false;
        }
        // The quickref area at the chunk's end counts as free space, so cutting it off leaves just
        // header and entries. A 4096-byte chunk with 4000 free has entries in bytes 20 to 95.
        const auto listing = chunk.first(chunkSize - freeSpace);
        std::size_t pos = kPmglHeaderSize;
        while (pos < listing.size()) {
            const auto nameLength = ReadEncInt(listing, pos);
            // ReadEncInt leaves pos at or before the end, so this subtraction cannot go below
            // zero.
            if (!nameLength || *nameLength > listing.size() - pos) {
                return false;
            }
            DirectoryEntry entry;
            entry.name.assign(reinterpret_cast<const char*>(listing.data() + pos),
                              static_cast<std::size_t>(*nameLength));
            pos += static_cast<std::size_t>(*nameLength);
            // Each call moves pos on, so the three reads must stay separate statements in this
            // order. The values are not yet compared with the file; Read does that for the entry
            // asked for.
            const auto section = ReadEncInt(listing, pos);
            const auto fileOffset = ReadEncInt(listing, pos);
            const auto fileLength = ReadEncInt(listing, pos);
            if (!section || !fileOffset || !fileLength || entries_.size() >= kMaxEntries) {
                return false;
            }
            entry.section = *section;
            entry.offset = *fileOffset;
            entry.length = *fileLength;
            // The first of two entries of one name wins.
            if (byKey_.emplace(LookupKey(entry.name), entries_.size()).second) {
                // The map has just recorded entries_.size() as this entry's index, so the push
                // must follow directly to fill that slot.
                entries_.push_back(std::move(entry));
            }
        }
    }
    return true;
}

void ChmArchive::ReadSystemFile() {
    const std::optional<std::string> system = Read(kSystemFile);
    if (!system || system->size() < 4) {
        return;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(system->data()),
                                              system->size());
    std::size_t pos = 4;  // after the version
    // pos never passes the end, which keeps the subtraction valid. A cut-off record ends the loop
    // but keeps what earlier records gave; a repeated code overwrites its earlier value.
    while (bytes.size() - pos >= 4) {
        const std::uint16_t code = GetLe16(bytes.data() + pos);
        const std::uint16_t length = GetLe16(bytes.data() + pos + 2);
        pos += 4;
        if (length > bytes.size() - pos) {
            return;
        }
        std::string text(reinterpret_cast<const char*>(bytes.data() + pos), length);
        // The stored length counts the closing NUL, which is dropped here with anything after it:
        // "Help" is stored with length 5 and becomes 4 characters.
        text.resize(std::strlen(text.c_str()));
        pos += length;
        switch (code) {
            case kSystemContentsFile:
                contentsFile_ = std::move(text);
                break;
            case kSystemDefaultTopic:
                defaultTopic_ = std::move(text);
                break;
            case kSystemTitle:
                title_ = std::move(text);
                break;
            default:
                break;
        }
    }
}

// The pointer goes into entries_, so it must not outlive the archive.
const DirectoryEntry* ChmArchive::Find(std::string_view name) const {
    const auto found = byKey_.find(LookupKey(name));
    return found == byKey_.end() ? nullptr : &entries_[found->second];
}

std::optional<std::string> ChmArchive::Read(std::string_view name) const {
    const DirectoryEntry* entry = Find(name);
    if (!entry || entry->section != 0 || (!entry->name.empty() && entry->name.back() == '/')) {
        return std::nullopt;
    }
    const std::uint64_t size = bytes_.size();
    // Entry offsets count from the start of the content. This first test keeps the sum in the next
    // one from wrapping.
    if (entry->offset > size - contentOffset_ ||
        !Inside(contentOffset_ + entry->offset, entry->length, size)) {
        return std::nullopt;
    }
    return bytes_.substr(static_cast<std::size_t>(contentOffset_ + entry->offset),
                         static_cast<std::size_t>(entry->length));
}

}  // namespace orvel::chm
