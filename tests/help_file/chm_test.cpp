// The help file against readers that share no code with the writer: Debian's
// chmlib and 7-Zip, and our own reader beside them. Each reader must give
// back every file of every set by its path, byte for byte, and nothing else:
// the build's help file, a set of files that needs several listing chunks and
// an index chunk, and a set of odd names and sizes. Then what only our side
// promises: the same pages give the same bytes, the writer refuses what a
// reader could not find, and the reader survives damaged files.
#include <chm_lib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "chm/chm_reader.h"
#include "chm/chm_writer.h"
#include "support/folder_test.h"

namespace orvel::chm {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path inside the file -> bytes

using orvel::testing::FolderTest;

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Files FilesUnder(const fs::path& folder) {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files["/" + entry.path().lexically_relative(folder).generic_string()] =
                ReadWhole(entry.path());
        }
    }
    return files;
}

std::vector<SourceFile> Sources(const Files& files) {
    std::vector<SourceFile> sources;
    for (const auto& [name, bytes] : files) {
        sources.push_back({name, bytes});
    }
    return sources;
}

// The help file's own internal files are no pages.
bool IsPage(const std::string& name) {
    return name.size() > 1 && name[0] == '/' && name[1] != '#' && name[1] != '$' &&
           name.back() != '/';
}

// --- the readers ----------------------------------------------------------

// Each reader reads file, with a folder for what it needs to write.
Files ReadWithChmlib(const fs::path& file, const fs::path&) {
    Files files;
    chmFile* handle = chm_open(file.c_str());
    if (!handle) {
        ADD_FAILURE() << "chmlib cannot open " << file;
        return files;
    }
    struct Context {
        Files* files;
    } context{&files};
    chm_enumerate(
        handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
        [](chmFile* h, chmUnitInfo* unit, void* data) {
            std::string bytes(static_cast<std::size_t>(unit->length), '\0');
            const LONGINT64 got = chm_retrieve_object(
                h, unit, reinterpret_cast<unsigned char*>(bytes.data()), 0, unit->length);
            if (got != static_cast<LONGINT64>(unit->length)) {
                bytes = "<chmlib retrieved " + std::to_string(got) + " bytes>";
            }
            (*static_cast<Context*>(data)->files)[unit->path] = bytes;
            return CHM_ENUMERATOR_CONTINUE;
        },
        &context);
    // Listing is one road; finding a path by the directory's index is another.
    for (auto& [name, bytes] : files) {
        chmUnitInfo unit{};
        if (chm_resolve_object(handle, name.c_str(), &unit) != CHM_RESOLVE_SUCCESS ||
            unit.length != bytes.size()) {
            bytes = "<chmlib cannot find it by its path>";
        }
    }
    chm_close(handle);
    return files;
}

Files ReadWith7Zip(const fs::path& file, const fs::path& scratch) {
    const std::string command = "7z x -y -bd -o'" + (scratch / "x").string() + "' '" +
                                file.string() + "' > '" + (scratch / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << ReadWhole(scratch / "log");
    Files files;
    if (fs::is_directory(scratch / "x")) {
        for (auto& [name, bytes] : FilesUnder(scratch / "x")) {
            if (IsPage(name)) {
                files[name] = std::move(bytes);
            }
        }
    }
    return files;
}

Files ReadWithOurReader(const fs::path& file, const fs::path&) {
    Files files;
    const auto archive = ChmArchive::Open(file);
    if (!archive) {
        ADD_FAILURE() << "our reader cannot open " << file;
        return files;
    }
    for (const DirectoryEntry& entry : archive->Entries()) {
        if (IsPage(entry.name)) {
            files[entry.name] = archive->Read(entry.name).value_or("<unreadable>");
        }
    }
    return files;
}

struct Reader {
    const char* name;
    Files (*read)(const fs::path& file, const fs::path& scratch);
};
void PrintTo(const Reader& reader, std::ostream* os) {
    *os << reader.name;
}

// --- the sets of files ----------------------------------------------------

// Enough files, with long enough names, for several listing chunks and an
// index chunk; contents of every byte value, zero bytes included.
Files ManyFiles() {
    Files files;
    std::mt19937 random(7);
    for (int i = 0; i < 700; ++i) {
        const std::string name = "/part" + std::to_string(i % 7) + "/Page_" + std::to_string(i) +
                                 std::string(static_cast<std::size_t>(i % 23), 'x') + ".html";
        std::string bytes(static_cast<std::size_t>(random() % 300), '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        files[name] = bytes;
    }
    return files;
}

Files OddFiles() {
    return {{"/empty.html", ""},
            {"/with space/general instructions.html", "<html>a page</html>"},
            {"/a/b/c/d/e/deep.css", "p { }"},
            {"/MixedCase.HTML", "Mixed"},
            {"/big.bin", std::string(70000, 'B')},
            // Long, in pieces that a file system takes (7-Zip writes it out).
            {"/" + std::string(200, 'n') + "/" + std::string(200, 'm') + ".html", "long name"}};
}

class Readers : public FolderTest, public ::testing::WithParamInterface<Reader> {
  protected:
    // The set, written to a file the readers open.
    void CheckSet(const Files& files) {
        const std::string file = Path("set.chm");
        Write(file, WriteChm(Sources(files), {"Set", "empty.html", ""}));
        Check(file, files);
    }
    void Check(const fs::path& file, const Files& expected) {
        const Files got = GetParam().read(file, dir_);
        EXPECT_EQ(got.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            const auto found = got.find(name);
            if (found == got.end()) {
                ADD_FAILURE() << name << " is missing";
            } else if (found->second != bytes) {
                ADD_FAILURE() << name << " differs: " << found->second.size() << " bytes, "
                              << bytes.size() << " expected";
            }
        }
    }
};

TEST_P(Readers, GiveBackEveryPageOfTheHelpFile) {
    Check(ORVEL_HELP_FILE, FilesUnder(ORVEL_HELP_PAGES));
}

TEST_P(Readers, GiveBackEveryFileOfADirectoryOfManyChunks) {
    // The set is large enough to need the index chunk.
    const std::string bytes = WriteChm(Sources(ManyFiles()), {"Many", "part0/Page_0.html", ""});
    ASSERT_NE(bytes.find("PMGI"), std::string::npos);
    CheckSet(ManyFiles());
}

TEST_P(Readers, GiveBackOddNamesAndSizes) {
    CheckSet(OddFiles());
}

INSTANTIATE_TEST_SUITE_P(All, Readers,
                         ::testing::Values(Reader{"chmlib", ReadWithChmlib},
                                           Reader{"SevenZip", ReadWith7Zip},
                                           Reader{"OurReader", ReadWithOurReader}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- our side only --------------------------------------------------------

TEST(HelpFile, HoldsTheTitleTheDefaultPageAndTheContentsFile) {
    const auto archive = ChmArchive::Open(ORVEL_HELP_FILE);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Title(), "Orvelwords Help");
    EXPECT_EQ(archive->DefaultTopic(), "general instructions.html");
    EXPECT_EQ(archive->ContentsFile(), "contents.hhc");
    EXPECT_TRUE(archive->Read("/" + archive->DefaultTopic()));
    EXPECT_TRUE(archive->Read("/" + archive->ContentsFile()));
    // Names are found case-blind, as every CHM reader finds them.
    EXPECT_TRUE(archive->Read("/MAIN/TFORM_MAIN.BTN_OPEN.HTML"));
}

TEST(HelpFile, SamePagesGiveTheSameBytesWhateverTheirOrder) {
    std::vector<SourceFile> sources = Sources(FilesUnder(ORVEL_HELP_PAGES));
    const HelpFileSettings settings{"Orvelwords Help", "general instructions.html", "contents.hhc"};
    const std::string first = WriteChm(sources, settings);
    std::reverse(sources.begin(), sources.end());
    EXPECT_EQ(WriteChm(sources, settings), first);
    // And the build wrote exactly that.
    EXPECT_EQ(ReadWhole(ORVEL_HELP_FILE), first);
}

struct RefusedCase {
    const char* label;
    std::vector<SourceFile> files;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}
class Refused : public ::testing::TestWithParam<RefusedCase> {};
TEST_P(Refused, WriterRefusesWhatReadersCouldNotFind) {
    EXPECT_THROW(WriteChm(GetParam().files, {"T", "a.html", ""}), WriteError);
}
INSTANTIATE_TEST_SUITE_P(
    Names, Refused,
    ::testing::Values(RefusedCase{"SameNameInOtherCase", {{"/a.html", "1"}, {"/A.HTML", "2"}}},
                      RefusedCase{"NoLeadingSlash", {{"a.html", ""}}},
                      RefusedCase{"Folder", {{"/main/", ""}}},
                      RefusedCase{"InternalName", {{"/#SYSTEM", ""}}},
                      RefusedCase{"LongerThan512Bytes", {{"/" + std::string(512, 'a'), ""}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Every cut of a help file, and every byte of its headers and directory
// changed, is read without going out of bounds (the sanitizer build watches);
// a file read from a damaged archive is never longer than the archive.
TEST(Reader, SurvivesEveryCutAndEveryChangedHeaderByte) {
    const std::string whole = WriteChm(Sources(OddFiles()), {"T", "empty.html", "x.hhc"});
    const std::size_t directoryEnd = 0x78 + 0x54 + 0x1000;
    for (std::size_t cut = 0; cut < directoryEnd + 64; ++cut) {
        const auto archive = ChmArchive::Parse(whole.substr(0, cut));
        if (archive) {
            for (const DirectoryEntry& entry : archive->Entries()) {
                EXPECT_LE(archive->Read(entry.name).value_or("").size(), cut);
            }
        }
    }
    for (std::size_t at = 0; at < directoryEnd; ++at) {
        for (const unsigned char value : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(value);
            if (const auto archive = ChmArchive::Parse(damaged)) {
                for (const DirectoryEntry& entry : archive->Entries()) {
                    EXPECT_LE(archive->Read(entry.name).value_or("").size(), damaged.size());
                }
            }
        }
    }
}

TEST(Reader, RefusesWhatIsNoHelpFile) {
    EXPECT_FALSE(ChmArchive::Parse(""));
    EXPECT_FALSE(ChmArchive::Parse("<html>not a help file</html>"));
    EXPECT_FALSE(ChmArchive::Open(fs::path(ORVEL_HELP_PAGES) / "no such file.chm"));
    EXPECT_FALSE(ChmArchive::Open(ORVEL_HELP_PAGES));  // a folder
}

}  // namespace
}  // namespace orvel::chm
