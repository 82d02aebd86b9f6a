// The help file reader: random bytes read as a help file, and random files
// written into one and read back. Nothing may crash or read out of bounds; a
// file read never claims more bytes than its entry says; and whatever the
// writer wrote, the reader gives back byte for byte, title and default page
// included, also after the written file is cut short.
#include <string>
#include <vector>

#include "checks/fuzz_checks.h"
#include "chm/chm_reader.h"
#include "chm/chm_writer.h"

namespace orvel::chm {
namespace {

using fuzz::Escaped;
using fuzz::Expect;
using fuzz::ExpectEqual;

void ReadEverything(const ChmArchive& archive, std::size_t fileSize) {
    for (const DirectoryEntry& entry : archive.Entries()) {
        const DirectoryEntry* found = archive.Find(entry.name);
        Expect(found != nullptr, "an entry listed is found by its name: " + Escaped(entry.name));
        if (const auto bytes = archive.Read(entry.name)) {
            Expect(bytes->size() == found->length && bytes->size() <= fileSize,
                   "a file read is as long as its entry says: " + Escaped(entry.name));
        }
    }
}

// Files made from the input: each line one file, named by its number and the
// line's first bytes, holding the line.
std::vector<SourceFile> FilesOf(std::string_view text) {
    std::vector<SourceFile> files;
    while (!text.empty() && files.size() < 200) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        std::string name = "/" + std::to_string(files.size()) + "_";
        for (char c : line.substr(0, 40)) {
            if (c != '\0' && c != '/') {
                name += c;
            }
        }
        if (files.size() % 3 == 1) {
            name = "/folder" + name;
        }
        files.push_back({name, std::string(line)});
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return files;
}

}  // namespace
}  // namespace orvel::chm

namespace orvel::fuzz {

void CheckChmReader(Input data) {
    using namespace orvel::chm;
    const std::string bytes(fuzz::AsText(data));
    if (const auto archive = ChmArchive::Parse(bytes)) {
        ReadEverything(*archive, bytes.size());
    }

    const std::vector<SourceFile> files = FilesOf(bytes);
    const HelpFileSettings settings{"Title " + std::to_string(files.size()),
                                    files.empty() ? "none" : files[0].name.substr(1), ""};
    const std::string written = WriteChm(files, settings);
    const auto archive = ChmArchive::Parse(written);
    Expect(archive.has_value(), "a written help file is read");
    ExpectEqual("title", settings.title, archive->Title());
    ExpectEqual("default page", settings.defaultTopic, archive->DefaultTopic());
    for (const SourceFile& file : files) {
        const auto read = archive->Read(file.name);
        Expect(read.has_value(), "a written file is found: " + Escaped(file.name));
        ExpectEqual("the bytes of " + Escaped(file.name), file.bytes, *read);
    }
    // Cut where the input says: never a read out of bounds.
    const std::size_t cut = data.empty() ? 0 : written.size() * data[0] / 256;
    if (const auto damaged = ChmArchive::Parse(written.substr(0, cut))) {
        ReadEverything(*damaged, cut);
    }
}

}  // namespace orvel::fuzz
