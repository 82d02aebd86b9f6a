// Reads a compiled HTML help (CHM) file whose files lie in content section 0,
// the uncompressed one, as chm_writer.h makes them. The viewer opens the help
// file named in a request with it.
//
// Everything in the file is checked against the file's size before it is
// used: a damaged or hostile file gives nullopt, never a read out of bounds.
// A file stored in a compressed section is listed but cannot be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::chm {

struct DirectoryEntry {
    std::string name;
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

class ChmArchive {
  public:
    // The archive in bytes; nullopt when they are not a CHM file that this
    // reader understands.
    static std::optional<ChmArchive> Parse(std::string bytes);
    // Reads the file at path whole (up to kMaxFileSize bytes).
    static std::optional<ChmArchive> Open(const std::filesystem::path& path);
    static constexpr std::uint64_t kMaxFileSize = 256u << 20;

    // The entry called name, looked up case-blind as CHM readers do.
    const DirectoryEntry* Find(std::string_view name) const;
    // The bytes of a file of section 0; nullopt for a missing file, a folder
    // or a file of another section.
    std::optional<std::string> Read(std::string_view name) const;
    const std::vector<DirectoryEntry>& Entries() const { return entries_; }

    // From #SYSTEM, empty when it does not say: paths without the leading
    // slash.
    const std::string& Title() const { return title_; }
    const std::string& DefaultTopic() const { return defaultTopic_; }
    const std::string& ContentsFile() const { return contentsFile_; }

  private:
    ChmArchive() = default;
    bool ReadDirectory(std::uint64_t offset, std::uint64_t length);
    void ReadSystemFile();

    std::string bytes_;
    std::uint64_t contentOffset_ = 0;
    std::vector<DirectoryEntry> entries_;
    std::map<std::string, std::size_t> byKey_;
    std::string title_;
    std::string defaultTopic_;
    std::string contentsFile_;
};

// A path of the file system from UTF-8 bytes, on every platform.
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace orvel::chm
