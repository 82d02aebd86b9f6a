// Engine differential: the engine's list and count against the plain
// algorithm, byte for byte, along every path words take into a collection.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "checks/fuzz_checks.h"
#include "support/reference_word_list.h"
#include "support/string_ranges.h"
#include "wordlist/collect/parallel_collector.h"
#include "wordlist/collect/word_collection.h"
#include "wordlist/collect/word_list_builder.h"
#include "wordlist/order/collator.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel::fuzz {
namespace {

// Locales whose orders differ for ASCII letters (cs: "ch" after "h"; sv: "w"
// and "v" close together) besides the common one and the root order.
const Collator& CollatorNumber(unsigned n) {
    static const std::array<std::unique_ptr<Collator>, 4> collators = {
        MakeCollator("en_US.UTF-8"), MakeCollator("C"), MakeCollator("cs_CZ.UTF-8"),
        MakeCollator("sv_SE.UTF-8")};
    return *collators[n % collators.size()];
}

std::vector<std::string> SplitAt(std::string_view text, std::string_view breaks) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (breaks.find(text[i]) != std::string_view::npos) {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

void ExpectSameList(std::string_view path, const testing::ReferenceCollection& expected,
                    const FinishedWords& actual) {
    ExpectEqual(std::string(path) + ": list text", expected.ListText(), actual.ListText());
    ExpectEqual(std::string(path) + ": word count", std::to_string(expected.RawWords()),
                std::to_string(actual.RawWords()));
}

// A small generator for piece sizes, so that one input always cuts the same way.
struct Pieces {
    std::uint32_t state;
    std::size_t Next(std::size_t max) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % (max + 1);
    }
};

}  // namespace

void CheckEngine(Input data) {
    const std::optional<SteeredInput> input = ControlByteAndText(data);
    if (!input) {
        return;
    }
    const unsigned control = input->control;
    const std::string_view text = input->text;
    const Collator& collator = CollatorNumber(control & 3);

    // Lines cut at LF only: the token form sees CR and NUL as blanks like any other.
    {
        const std::vector<std::string> lines = SplitAt(text, "\n");
        const testing::ReferenceCollection expected = testing::ReferenceRun(lines, collator);
        WordCollection collection(collator);
        TokenList ThisLine;
        for (const std::string& line : lines) {
            ExtractLineWords(line, ThisLine,
                             [&](std::string_view w) { collection.CollectWord(w); });
        }
        ExpectSameList("ExtractLineWords into WordCollection", expected,
                       std::move(collection).Finish(1));
    }

    // The scanners take runs of lines that end at CR or LF.
    const std::vector<std::string> lines = SplitAt(text, "\r\n");
    const testing::ReferenceCollection expected = testing::ReferenceRun(lines, collator);
    {
        WordCollection perLine(collator);
        WordCollection whole(collator);
        WordListBuilder lineBuilder(perLine);
        for (const std::string& line : lines) {
            lineBuilder.ScanLine(line);
        }
        std::string padded(text);
        padded.append(PaddedWordScanner::kPadding, '\0');
        WordListBuilder wholeBuilder(whole);
        wholeBuilder.ScanWhole(std::string_view(padded.data(), text.size()));
        ExpectSameList("WordListBuilder line by line", expected, std::move(perLine).Finish(1));
        ExpectSameList("WordListBuilder over the whole text", expected, std::move(whole).Finish(1));
    }

    // The builder reads up to the first zero byte, in pieces of any size,
    // either fed or read into its own buffer.
    {
        const std::string_view beforeZero = text.substr(0, text.find('\0'));
        const testing::ReferenceCollection expectedBuilt =
            testing::ReferenceRun(SplitAt(beforeZero, "\r\n"), collator);
        Pieces pieces{control * 2654435761u + static_cast<std::uint32_t>(text.size())};
        const std::size_t maxPiece = (control & 4) ? 3 : 64;
        // Counting or not: the parallel paths' counts must be one core's.
        const bool counting = (control & 0x20) != 0;
        WordCollection fed(collator);
        fed.SetCounting(counting);
        WordCollection read(collator);
        WordListBuilder feeder(fed);
        WordListBuilder reader(read);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = std::min(text.size() - at, pieces.Next(maxPiece));
            feeder.Feed(text.substr(at, n));
            const std::span<char> space = reader.ReadSpace(n);
            Expect(space.size() >= n, "ReadSpace gives at least the room asked for");
            std::copy_n(text.data() + at, n, space.data());
            reader.Commit(n);
            at += n;
        }
        feeder.EndInput();
        reader.EndInput();
        const FinishedWords fedWords = std::move(fed).Finish(1);
        ExpectSameList("WordListBuilder fed in pieces", expectedBuilt, fedWords);
        ExpectSameList("WordListBuilder read in pieces", expectedBuilt, std::move(read).Finish(1));

        // The same input on several cores, either way, with blocks so small
        // that lines are cut across pieces, spread over workers, merged, and
        // some lines are longer than a block.
        const std::size_t blockSize = 1 + pieces.Next(31);
        const unsigned jobs = 1 + (control >> 3) % 3;
        const auto mode = (control & 0x40) != 0 ? ParallelCollector::Mode::OwnCollections
                                                : ParallelCollector::Mode::SharedIndex;
        ParallelCollector collector(collator, jobs, counting, blockSize, 0, mode);
        std::size_t at = 0;
        collector.ReadInput([&](char* buffer, std::size_t size) {
            const std::size_t n = std::min({text.size() - at, size, 1 + pieces.Next(maxPiece)});
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return n;
        });
        const std::string path =
            "ParallelCollector with blocks of " + std::to_string(blockSize) + " bytes";
        const FinishedWords parallel = collector.Collected().Finish(jobs);
        ExpectSameList(path, expectedBuilt, parallel);
        if (counting) {
            ExpectEqual(path + ": counts", fedWords.CountedListText(), parallel.CountedListText());
        }

        // Read in ranges by the workers, as a plain file is: a zero byte in
        // any range ends the text there.
        ParallelCollector ranged(collator, jobs, counting, blockSize, 0, mode);
        ranged.ReadRanges(std::make_shared<testing::StringRanges>(std::string(text)));
        const FinishedWords rangedWords = ranged.Collected().Finish(jobs);
        ExpectSameList(path + ", read in ranges", expectedBuilt, rangedWords);
        if (counting) {
            ExpectEqual(path + ", read in ranges: counts", fedWords.CountedListText(),
                        rangedWords.CountedListText());
        }
    }
}

}  // namespace orvel::fuzz
