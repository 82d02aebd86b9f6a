/*
 * Builds the help file in memory from the inside out: names are checked and sorted, contents are
 * joined, and directory entries are encoded and packed into fixed-size chunks. The headers come
 * last, since they hold offsets and sizes known only once the directory and content exist. The
 * packing step and the step that lays out a chunk's bytes must agree on the quickref size, or
 * entries and quickref would overlap. Bad names and a directory too large for one index chunk
 * throw WriteError, so no partial result is returned.
 */
#include "chm/chm_writer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "chm/chm_format.h"

namespace orvel::chm {

namespace {

// This also guarantees that an encoded entry fits an empty chunk, which Pack does not test: 2
// bytes of name length, 512 of name, 1 of section and at most 10 each for offset and length make
// 535 of 4096.
constexpr std::size_t kMaxNameSize = 512;

struct Entry {
    std::string name;
    // Counted from the start of the content, not of the file, so entries can be encoded before the
    // directory's size is known. Folders have offset and length 0.
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

void AppendLe16(std::string& out, std::uint16_t value) {
    std::uint8_t b[2];
    PutLe16(b, value);
    out.append(reinterpret_cast<const char*>(b), 2);
}

void AppendLe32(std::string& out, std::uint32_t value) {
    std::uint8_t b[4];
    PutLe32(b, value);
    out.append(reinterpret_cast<const char*>(b), 4);
}

void AppendLe64(std::string& out, std::uint64_t value) {
    std::uint8_t b[8];
    PutLe64(b, value);
    out.append(reinterpret_cast<const char*>(b), 8);
}

void AppendGuid(std::string& out, const Guid& guid) {
    out.append(reinterpret_cast<const char*>(guid.data()), guid.size());
}

// A record is code, length, then text, and the length includes the closing NUL: "Help" gets length
// 5.
void AppendSystemString(std::string& out, std::uint16_t code, const std::string& text) {
    AppendLe16(out, code);
    AppendLe16(out, static_cast<std::uint16_t>(text.size() + 1));
    out += text;
    out += '\0';
}

std::string SystemFile(const HelpFileSettings& settings) {
    std::string out;
    AppendLe32(out, kSystemVersion);
    // Left out when there is none, so that the reader's ContentsFile() stays empty.
    if (!settings.contentsFile.empty()) {
        AppendSystemString(out, kSystemContentsFile, settings.contentsFile);
    }
    AppendSystemString(out, kSystemDefaultTopic, settings.defaultTopic);
    AppendSystemString(out, kSystemTitle, settings.title);
    // Language and flags: US English, no full-text search, no keyword links,
    // a zero time stamp.
    AppendLe16(out, kSystemLanguage);
    // The record's body is 0x1C = 28 bytes: 4 of language, then the 24 zero bytes appended below.
    AppendLe16(out, 0x1C);
    AppendLe32(out, kLanguageEnglishUs);
    out.append(0x1C - 4, '\0');
    return out;
}

// The one content section listed: the uncompressed one, as UTF-16 with its
// lengths in 16-bit units.
std::string NameListFile() {
    std::string out;
    const std::string_view name = kUncompressedSection;
    // The total counts the two leading words, the name's length word, the name and its closing
    // NUL. For the 12 letters of "Uncompressed" that is 16 units, or 32 bytes; the length word
    // itself says 12, without the NUL.
    AppendLe16(out, static_cast<std::uint16_t>(2 + 1 + name.size() + 1));
    AppendLe16(out, 1);
    AppendLe16(out, static_cast<std::uint16_t>(name.size()));
    for (char c : name) {
        AppendLe16(out, static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
    }
    AppendLe16(out, 0);
    return out;
}

// The field order is the one ReadDirectory parses: name length, name, section, offset, length.
std::string EncodedEntry(const Entry& entry) {
    std::string out;
    AppendEncInt(out, entry.name.size());
    out += entry.name;
    AppendEncInt(out, 0);  // content section 0
    AppendEncInt(out, entry.offset);
    AppendEncInt(out, entry.length);
    return out;
}

std::size_t QuickrefSize(std::size_t entries) {
    constexpr std::size_t kEvery = 1 + (1u << kQuickrefDensity);
    // Two bytes hold the entry count, and two more go to each fifth entry after the first: 5
    // entries need 2 bytes, 6 need 4 and 11 need 6. Zero is handled apart because entries - 1
    // would wrap. ChunkBytes writes its quickref by the same rule, so change both together.
    return 2 + 2 * (entries == 0 ? 0 : (entries - 1) / kEvery);
}

// One directory chunk: header, entries, then free space and the quickref
// area written backwards from the end (the entry count last, then the offset
// of every fifth entry from the first).
struct Chunk {
    std::vector<std::string> entries;
    std::string firstName;
    // The sum of the encoded sizes, kept up to date by Pack, so that neither the fit test nor the
    // free space needs a recount.
    std::size_t entryBytes = 0;
};

// An index chunk has the shorter header without neighbor links, so previous and next are ignored
// for it. The chunk must come from Pack with the matching header size; nothing here checks that
// the entries fit.
std::string ChunkBytes(const Chunk& chunk, bool index, std::uint32_t previous, std::uint32_t next) {
    const std::size_t headerSize = index ? kPmgiHeaderSize : kPmglHeaderSize;
    std::string out(kChunkSize, '\0');
    auto* at = reinterpret_cast<std::uint8_t*>(out.data());
    std::memcpy(at, index ? "PMGI" : "PMGL", 4);
    // The quickref area is included in the free space, so a reader that subtracts this from the
    // chunk size stops right after the last entry.
    PutLe32(at + 4, static_cast<std::uint32_t>(kChunkSize - headerSize - chunk.entryBytes));
    if (!index) {
        PutLe32(at + 8, 0);
        PutLe32(at + 12, previous);
        PutLe32(at + 16, next);
    }
    std::size_t pos = headerSize;
    constexpr std::size_t kEvery = 1 + (1u << kQuickrefDensity);
    std::size_t quickref = kChunkSize - 2;
    for (std::size_t i = 0; i < chunk.entries.size(); ++i) {
        if (i != 0 && i % kEvery == 0) {
            quickref -= 2;
            // Offsets count from the first entry, not from the chunk's start. The sixth entry's
            // offset goes to byte 4092, the eleventh's to 4090, below the entry count at 4094.
            PutLe16(at + quickref, static_cast<std::uint16_t>(pos - headerSize));
        }
        std::memcpy(at + pos, chunk.entries[i].data(), chunk.entries[i].size());
        pos += chunk.entries[i].size();
    }
    PutLe16(at + kChunkSize - 2, static_cast<std::uint16_t>(chunk.entries.size()));
    return out;
}

// Fills chunks in order, each as full as its quickref area allows.
std::vector<Chunk> Pack(const std::vector<std::pair<std::string, std::string>>& named,
                        std::size_t headerSize) {
    std::vector<Chunk> chunks;
    for (const auto& [name, encoded] : named) {
        // The quickref size is taken for one entry more than the chunk has, because the new entry
        // may be the one that adds an offset. The input order is kept, so it must be sorted
        // already.
        if (chunks.empty() || headerSize + chunks.back().entryBytes + encoded.size() +
                                      QuickrefSize(chunks.back().entries.size() + 1) >
                                  kChunkSize) {
            chunks.emplace_back();
            // Kept unencoded, because the index chunk needs the bare name of each listing chunk's
            // first entry.
            chunks.back().firstName = name;
        }
        chunks.back().entries.push_back(encoded);
        chunks.back().entryBytes += encoded.size();
    }
    return chunks;
}

void CheckName(const std::string& name) {
    // Requiring two characters rejects both the empty name and "/", and makes name[1] below valid
    // to read. A trailing slash would mark a folder, which the reader refuses to read.
    if (name.size() < 2 || name[0] != '/' || name.back() == '/') {
        throw WriteError("not a file path inside the help file: \"" + name + "\"");
    }
    if (name.size() > kMaxNameSize) {
        throw WriteError("path longer than 512 bytes: \"" + name + "\"");
    }
    // The leading slash already rules out names that start with "::", so only "/#" and "/$" are
    // left to turn away.
    if (name[1] == '#' || name[1] == '$' || name.find('\0') != std::string::npos) {
        throw WriteError("path reserved for the help file's own use: \"" + name + "\"");
    }
}

}  // namespace

std::string WriteChm(const std::vector<SourceFile>& files, const HelpFileSettings& settings) {
    // Every file with its content; then a directory entry for each folder.
    std::map<std::string, const std::string*> byKey;
    // Holds pointers to the contents to avoid copying them, so files and the two internal strings
    // below must stay unchanged until content is joined.
    std::vector<std::pair<std::string, const std::string*>> all;
    std::set<std::string> folders{"/"};
    for (const SourceFile& file : files) {
        CheckName(file.name);
        if (!byKey.emplace(LookupKey(file.name), &file.bytes).second) {
            throw WriteError("path given twice: \"" + file.name + "\"");
        }
        all.emplace_back(file.name, &file.bytes);
        // The search starts at 1 to skip the root's slash, since "/" is already in the set.
        // "/a/b/c.html" adds "/a/" and "/a/b/"; the set absorbs folders shared by several files.
        for (std::size_t slash = file.name.find('/', 1); slash != std::string::npos;
             slash = file.name.find('/', slash + 1)) {
            folders.insert(file.name.substr(0, slash + 1));
        }
    }
    const std::string system = SystemFile(settings);
    const std::string nameList = NameListFile();
    // The internal files are added after the loop because CheckName would reject their names. For
    // the same reason no given file can clash with them, so all names in this sort are distinct
    // and its result is fixed.
    all.emplace_back(std::string(kSystemFile), &system);
    all.emplace_back(std::string(kNameListFile), &nameList);
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return DirectoryOrderLess(a.first, b.first); });

    std::string content;
    std::vector<Entry> entries;
    for (const std::string& folder : folders) {
        entries.push_back({folder, 0, 0});
    }
    for (const auto& [name, bytes] : all) {
        // The offset is the content's length before this file is appended. Files of 10, 0 and 5
        // bytes get offsets 0, 0 and 10.
        entries.push_back({name, bytes->empty() ? 0 : content.size(), bytes->size()});
        content += *bytes;
    }
    // Folders and files must be merged into one order, as the listing and the index both rely on
    // it. The stable sort keeps entries whose names differ only in case in a fixed order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return DirectoryOrderLess(a.name, b.name);
    });

    std::vector<std::pair<std::string, std::string>> listing;
    for (const Entry& entry : entries) {
        listing.emplace_back(entry.name, EncodedEntry(entry));
    }
    const std::vector<Chunk> leaves = Pack(listing, kPmglHeaderSize);
    // At least 1, since the root folder and the two internal files are in every listing; leafCount
    // - 1 below therefore cannot wrap.
    const auto leafCount = static_cast<std::uint32_t>(leaves.size());

    // With several listing chunks one index chunk after them names the first
    // entry of each. A directory needing more than one index chunk (some
    // twenty thousand files) is not made here.
    std::vector<Chunk> index;
    if (leafCount > 1) {
        std::vector<std::pair<std::string, std::string>> pointers;
        for (std::uint32_t i = 0; i < leafCount; ++i) {
            std::string encoded;
            AppendEncInt(encoded, leaves[i].firstName.size());
            encoded += leaves[i].firstName;
            // The number is the listing chunk's position in the directory, which holds because the
            // listing chunks are written first and in this order.
            AppendEncInt(encoded, i);
            pointers.emplace_back(leaves[i].firstName, encoded);
        }
        index = Pack(pointers, kPmgiHeaderSize);
        if (index.size() > 1) {
            throw WriteError("too many files for one index chunk");
        }
    }
    const auto chunkCount = static_cast<std::uint32_t>(leafCount + index.size());

    std::string directory;
    directory += "ITSP";
    AppendLe32(directory, 1);
    AppendLe32(directory, kItspHeaderSize);
    AppendLe32(directory, 0x0A);
    AppendLe32(directory, kChunkSize);
    AppendLe32(directory, kQuickrefDensity);
    AppendLe32(directory, index.empty() ? 1 : 2);                 // depth of the tree
    // The index chunk follows listing chunks 0 to leafCount - 1, so its number is leafCount: with
    // three listing chunks it is chunk 3, and chunkCount is 4.
    AppendLe32(directory, index.empty() ? kNoChunk : leafCount);  // root index chunk
    AppendLe32(directory, 0);                                     // first listing chunk
    AppendLe32(directory, leafCount - 1);                         // last listing chunk
    AppendLe32(directory, kNoChunk);
    AppendLe32(directory, chunkCount);
    AppendLe32(directory, kLanguageEnglishUs);
    AppendGuid(directory, kItspGuid);
    AppendLe32(directory, kItspHeaderSize);
    AppendLe32(directory, kNoChunk);
    AppendLe32(directory, kNoChunk);
    AppendLe32(directory, kNoChunk);
    for (std::uint32_t i = 0; i < leafCount; ++i) {
        // The listing chunks form a doubly linked list with kNoChunk at both ends: of two chunks,
        // the first has next 1 and the second has previous 0.
        directory += ChunkBytes(leaves[i], false, i == 0 ? kNoChunk : i - 1,
                                i + 1 == leafCount ? kNoChunk : i + 1);
    }
    for (const Chunk& chunk : index) {
        directory += ChunkBytes(chunk, true, kNoChunk, kNoChunk);
    }

    const std::uint64_t headerSectionOffset = kItsfHeaderSize;
    const std::uint64_t directoryOffset = headerSectionOffset + kHeaderSectionSize;
    // With a single chunk the directory starts at 0x60 + 0x18 = 120 and takes 84 + 4096 bytes, so
    // the content starts at 4300.
    const std::uint64_t contentOffset = directoryOffset + directory.size();
    const std::uint64_t fileSize = contentOffset + content.size();

    // The appends below must add up to exactly kItsfHeaderSize and kHeaderSectionSize, as the
    // offsets above are computed from those constants; adding or dropping a field would shift all
    // that follows.
    std::string out;
    out += "ITSF";
    AppendLe32(out, 3);
    AppendLe32(out, kItsfHeaderSize);
    AppendLe32(out, 1);
    AppendLe32(out, 0);  // time stamp: fixed, so that the output is reproducible
    AppendLe32(out, kLanguageEnglishUs);
    AppendGuid(out, kItsfGuid1);
    AppendGuid(out, kItsfGuid2);
    AppendLe64(out, headerSectionOffset);
    AppendLe64(out, kHeaderSectionSize);
    AppendLe64(out, directoryOffset);
    AppendLe64(out, directory.size());
    AppendLe64(out, contentOffset);

    AppendLe32(out, kHeaderSectionMagic);
    AppendLe32(out, 0);
    AppendLe64(out, fileSize);
    AppendLe32(out, 0);
    AppendLe32(out, 0);

    out += directory;
    out += content;
    return out;
}

}  // namespace orvel::chm
