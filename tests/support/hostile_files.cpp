#include "support/hostile_files.h"

#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include "support/reference_word_list.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"

namespace orvel::hostile {
namespace {

namespace fs = std::filesystem;

// Writes block repeated until the file holds size bytes (the last copy cut).
void WriteRepeated(const fs::path& path, const std::string& block, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size()) {
        out.write(block.data(),
                  static_cast<std::streamsize>(std::min(block.size(), size - written)));
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    WriteRepeated(path, bytes, bytes.size());
}

struct Expected {
    std::string list;
    std::int64_t words;
};

// The list and count of text loaded as Open loads it, by the plain algorithm.
Expected ReferenceOf(const std::string& bytes) {
    static const std::unique_ptr<Collator> collator = MakeUserCollator();
    const testing::ReferenceCollection c =
        testing::ReferenceRun(SplitLines(DecodeUtf8(bytes)), *collator);
    return {c.ListText(), c.RawWords()};
}

}  // namespace

std::vector<HostileFile> MakeHostileFiles(const fs::path& folder, Sizes sizes) {
    std::vector<HostileFile> files;
    const auto add = [&](std::string name, const std::string& fileName, Expected e) {
        files.push_back({std::move(name), folder / fileName, std::move(e.list), e.words});
    };

    // One enormous line: a verse repeated without a line break. The block
    // ends in a blank, so the copies never run into each other; the last copy
    // is cut inside a word, which the count allows for.
    {
        const std::string block = "In the beginning God created the heaven and the earth. ";
        WriteRepeated(folder / "one-line.txt", block, sizes.oneLine);
        const std::size_t copies = sizes.oneLine / block.size();
        const std::string tail = block.substr(0, sizes.oneLine % block.size());
        Expected e = ReferenceOf(block + tail);
        e.words =
            static_cast<std::int64_t>(copies) * ReferenceOf(block).words + ReferenceOf(tail).words;
        add("one line of " + std::to_string(sizes.oneLine >> 20) + " MiB", "one-line.txt", e);
    }
    // One line that is a single token: one word as long as the file.
    {
        const std::size_t size = sizes.oneLine / 16;
        std::string bytes(size, 'a');
        for (std::size_t i = 3; i < size; i += 7) {
            bytes[i] = "-'\"0\xC3\xA9"[i % 6];  // never a blank
        }
        bytes[0] = 'Z';
        WriteBytes(folder / "one-word.txt", bytes);
        add("one word of " + std::to_string(size >> 10) + " KiB", "one-word.txt",
            ReferenceOf(bytes));
    }
    // A binary file: every byte value, at random.
    {
        std::mt19937 rng(7);
        std::string bytes(1u << 20, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(rng());
        }
        bytes[0] = 'x';  // a zero byte ends the text: let some come before it
        for (std::size_t i = 1; i < 4096; ++i) {
            if (bytes[i] == '\0') {
                bytes[i] = ' ';
            }
        }
        WriteBytes(folder / "binary.txt", bytes);
        add("binary", "binary.txt", ReferenceOf(bytes));
    }
    WriteRepeated(folder / "nul.txt", std::string(4096, '\0'), 1u << 20);
    add("only zero bytes", "nul.txt", {"", 0});
    WriteRepeated(folder / "breaks.txt", "\r\n\n\r\r\r\n", 1u << 20);
    add("only line breaks", "breaks.txt", {"", 0});
    WriteRepeated(folder / "quotes.txt", std::string(4096, '"'), 1u << 20);
    add("only quote bytes", "quotes.txt", {"", 0});
    WriteRepeated(folder / "quote-lines.txt", "\"\"\"\n\"\r\n\"\"\r", 1u << 20);
    add("quote bytes and line breaks", "quote-lines.txt", {"", 0});
    // Valid UTF-8 in many scripts, lines of mixed width.
    {
        const std::string block =
            "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν\r\n"
            "В начале было Слово, и Слово было у Бога\n"
            "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם\n"
            "فِي الْبَدْءِ كَانَ الْكَلِمَةُ\r"
            "太初有道，道与神同在，道就是神。 起初神创造天地\n"
            "はじめに言があった 태초에 말씀이 계시니라 😀👍🏽 café "
            "naïve "
            "Ærø "
            "Œuvre\r\n"
            "Im Anfang war das Wort, Straße, Ōsaka, İstanbul, ǅemal\n";
        WriteRepeated(folder / "scripts.txt", block, sizes.scripts - sizes.scripts % block.size());
        Expected e = ReferenceOf(block);
        e.words *= static_cast<std::int64_t>(sizes.scripts / block.size());
        add("many scripts, " + std::to_string(sizes.scripts >> 20) + " MiB", "scripts.txt", e);
    }
    // An awkward path.
    {
        fs::create_directories(folder / kAwkwardFolderName);
        const std::string bytes = "Awkward path, \"quoted\" words and ünïcödé\r\nawkward\n";
        const fs::path name = fs::path(kAwkwardFolderName) / kAwkwardFileName;
        WriteBytes(folder / name, bytes);
        add("awkward path", name.string(), ReferenceOf(bytes));
    }
    return files;
}

}  // namespace orvel::hostile
