// ParallelCollector: pieces cut at line breaks, collected on several threads
// part by part, give exactly what one builder gives, at every kind of boundary.
#include "wordlist/collect/parallel_collector.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/random_text.h"
#include "support/string_ranges.h"
#include "wordlist/collect/word_list_builder.h"

namespace orvel {
namespace {

struct Outcome {
    std::string counted;
    std::int64_t rawWords;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.rawWords << " words:\n" << o.counted;
}

// The list with counts, or without when the words are not counted.
Outcome OutcomeOf(const FinishedWords& words, bool counting) {
    return {counting ? words.CountedListText() : words.ListText(), words.RawWords()};
}

Outcome OneBuilder(const std::vector<std::string>& inputs, const Collator& collator,
                   bool counting = true) {
    WordCollection collection(collator);
    collection.SetCounting(counting);
    WordListBuilder builder(collection);
    for (const std::string& input : inputs) {
        builder.Feed(input);
        builder.EndInput();
    }
    return OutcomeOf(std::move(collection).Finish(1), counting);
}

// Reads an input in reads of random sizes, as a pipe would deliver it.
Outcome Parallel(const std::vector<std::string>& inputs, const Collator& collator, unsigned jobs,
                 std::size_t blockSize, std::mt19937& rng, std::size_t roundBlocks = 0,
                 ParallelCollector::Mode mode = ParallelCollector::Mode::SharedIndex,
                 bool counting = true) {
    ParallelCollector collector(collator, jobs, counting, blockSize, roundBlocks, mode);
    for (const std::string& input : inputs) {
        std::size_t at = 0;
        collector.ReadInput([&](char* buffer, std::size_t size) {
            const std::size_t n = std::min(
                {size, input.size() - at, std::uniform_int_distribution<std::size_t>(1, 50)(rng)});
            std::copy_n(input.data() + at, n, buffer);
            at += n;
            return n;
        });
    }
    return OutcomeOf(collector.Collected().Finish(jobs), counting);
}

// Every input read in ranges, each by the worker that takes it.
Outcome Ranged(const std::vector<std::shared_ptr<const RangedInput>>& inputs,
               const Collator& collator, unsigned jobs, std::size_t blockSize,
               ParallelCollector::Mode mode, bool counting = true) {
    ParallelCollector collector(collator, jobs, counting, blockSize, 0, mode);
    for (const std::shared_ptr<const RangedInput>& input : inputs) {
        collector.ReadRanges(input);
    }
    return OutcomeOf(collector.Collected().Finish(jobs), counting);
}

Outcome Ranged(const std::vector<std::string>& inputs, const Collator& collator, unsigned jobs,
               std::size_t blockSize, ParallelCollector::Mode mode, bool counting = true) {
    std::vector<std::shared_ptr<const RangedInput>> files;
    for (const std::string& input : inputs) {
        files.push_back(std::make_shared<testing::StringRanges>(input));
    }
    return Ranged(files, collator, jobs, blockSize, mode, counting);
}

constexpr ParallelCollector::Mode kBothWays[] = {ParallelCollector::Mode::SharedIndex,
                                                 ParallelCollector::Mode::OwnCollections};

TEST(ParallelCollector, SameAsOneCoreAtEveryKindOfBoundary) {
    const std::unique_ptr<Collator> collator = MakeCollator("en_US");
    std::mt19937 rng(17);
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        testing::RandomText random(seed);
        std::vector<std::string> inputs = {random.File(80)};
        if (seed % 3 == 0) {
            // A line longer than any block, and a quote open across blocks.
            inputs[0].insert(inputs[0].size() / 2, "\"a quote open for " + std::string(300, 'x') +
                                                       " letters\" " + random.Line() +
                                                       random.Line());
        }
        if (seed % 4 == 0) {
            inputs.push_back(random.File(5));  // a second input: its first line starts afresh
        }
        if (seed % 5 == 0) {
            inputs[0].insert(inputs[0].size() * 2 / 3, 1, '\0');  // the rest is not text
        }
        if (seed % 7 == 0) {
            inputs.push_back("");  // an empty input
            inputs.push_back("\r\n\r\n\n");
        }
        const Outcome expected = OneBuilder(inputs, *collator);
        const Outcome uncounted = OneBuilder(inputs, *collator, false);
        for (const unsigned jobs : {1u, 2u, 5u}) {
            for (const std::size_t block : {16, 61, 256, 4096}) {
                ASSERT_EQ(Parallel(inputs, *collator, jobs, block, rng), expected)
                    << "seed " << seed << ", " << jobs << " jobs, blocks of " << block;
            }
            // Three blocks in flight (workers left without a piece, the
            // reader waiting for a block to come back), fewer than
            // workers, and many.
            for (const std::size_t round : {1, 3, 40}) {
                ASSERT_EQ(Parallel(inputs, *collator, jobs, 61, rng, round), expected)
                    << "seed " << seed << ", " << jobs << " jobs, rounds of " << round;
            }
            // Each worker with a collection of its own, merged at the end.
            for (const std::size_t block : {16, 61, 4096}) {
                ASSERT_EQ(Parallel(inputs, *collator, jobs, block, rng, 0,
                                   ParallelCollector::Mode::OwnCollections),
                          expected)
                    << "seed " << seed << ", " << jobs << " jobs alone, blocks of " << block;
            }
            // Read in ranges: ranges of one byte (every line longer than a
            // range), shorter than most lines, and of many lines.
            for (const auto mode : kBothWays) {
                for (const std::size_t block : {1, 7, 4096}) {
                    ASSERT_EQ(Ranged(inputs, *collator, jobs, block, mode), expected)
                        << "seed " << seed << ", " << jobs << " jobs reading ranges of " << block
                        << (mode == ParallelCollector::Mode::SharedIndex ? ", shared" : ", own");
                }
            }
            // Not counting too: the workers of the shared index leave out
            // the words they know to be in it already, counted or not.
            for (const std::size_t block : {61, 4096}) {
                ASSERT_EQ(Parallel(inputs, *collator, jobs, block, rng, 0,
                                   ParallelCollector::Mode::SharedIndex, false),
                          uncounted)
                    << "seed " << seed << ", " << jobs << " jobs not counting, blocks of " << block;
                ASSERT_EQ(Ranged(inputs, *collator, jobs, block,
                                 ParallelCollector::Mode::SharedIndex, false),
                          uncounted)
                    << "seed " << seed << ", " << jobs << " jobs not counting, ranges of " << block;
            }
        }
    }
}

TEST(ParallelCollector, ACrLfPairSplitAcrossBlocks) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    // Every line is 15 bytes and its CR LF; blocks of 16 cut between CR and LF.
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "line \"open quo\r\n";
    }
    std::mt19937 rng(1);
    EXPECT_EQ(Parallel({text}, *collator, 3, 16, rng), OneBuilder({text}, *collator));
}

TEST(ParallelCollector, RangesEndTheTextAtAZeroByteInAnyOfThem) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    // Quoted tokens, CR LF pairs and lines longer than a range of 8 bytes.
    const std::string text =
        "alpha \"beta gamma\"\r\ndelta\repsilon zeta-eta\n\n\"theta\r\niota\" kappa lambda mu\n"
        "nu xi omicron pi rho sigma tau upsilon\r\nphi chi psi omega";
    for (std::size_t zero = 0; zero <= text.size(); ++zero) {
        std::string cut = text;
        cut.insert(zero, 1, '\0');
        cut += "\nafter the zero byte";
        const Outcome expected = OneBuilder({cut, "second input"}, *collator);
        for (const auto mode : kBothWays) {
            for (const unsigned jobs : {2u, 4u}) {
                ASSERT_EQ(Ranged({cut, "second input"}, *collator, jobs, 8, mode), expected)
                    << "zero byte at " << zero << ", " << jobs << " jobs";
            }
        }
    }
}

// The ranges after a zero byte are read and scanned before the zero byte is
// found, and are not filed: a worker that met a word often there must not
// leave it out of a later input, where it is met for the first time, and the
// meetings of a word known from before the zero byte are not counted there.
TEST(ParallelCollector, WordsAfterAZeroByteAreNeitherLearntNorCounted) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    std::string before;
    for (int line = 0; line < 400; ++line) {
        before += "common words before\n";
    }
    std::string next;
    for (int line = 0; line < 400; ++line) {
        next += "next input lines of words\n";
    }
    next += "after\n";
    for (const std::string& cut :
         {"before the zero byte\n" + std::string(1, '\0'), before + std::string(1, '\0')}) {
        std::string text = cut;
        for (int line = 0; line < 400; ++line) {
            text += "after common after words after\n";
        }
        for (const bool counting : {false, true}) {
            const Outcome expected = OneBuilder({text, next}, *collator, counting);
            for (int round = 0; round < 20; ++round) {
                for (const unsigned jobs : {2u, 4u}) {
                    ASSERT_EQ(Ranged({text, next}, *collator, jobs, 64,
                                     ParallelCollector::Mode::SharedIndex, counting),
                              expected)
                        << "round " << round << ", " << jobs << " jobs"
                        << (counting ? ", counting" : "") << ", " << cut.size()
                        << " bytes before the zero byte";
                }
            }
        }
    }
}

TEST(ParallelCollector, AFileThatShrinksOrGrowsWhileReadGivesTheTextOfARead) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    testing::RandomText random(5);
    const std::string text = random.File(200);
    const std::string shrunk = text.substr(0, text.size() / 3);
    // Candidates: the text up to where it was found shorter, or up to a
    // range's border past it (a range read before it shrank).
    std::vector<Outcome> prefixes;
    for (std::size_t k = shrunk.size(); k <= text.size(); ++k) {
        if (k == shrunk.size() || text[k - 1] == '\n' || text[k - 1] == '\r') {
            prefixes.push_back(OneBuilder({text.substr(0, k)}, *collator));
        }
    }
    const Outcome whole = OneBuilder({text}, *collator);
    for (const auto mode : kBothWays) {
        for (const std::size_t reads : {1, 3, 10, 40}) {
            // Shrinks: the list of a prefix from where it was found shorter.
            const Outcome got =
                Ranged({std::make_shared<testing::StringRanges>(text, reads, shrunk)}, *collator, 3,
                       64, mode);
            EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), got), prefixes.end())
                << "shrunk after " << reads << " reads:\n"
                << got;
            // Grows: what it held when it was opened (the size then).
            EXPECT_EQ(Ranged({std::make_shared<testing::StringRanges>(text, reads,
                                                                      text + "\nmore words")},
                             *collator, 3, 64, mode),
                      whole);
        }
    }
}

// The way of collecting chosen for texts measured on 15 cores. The samples
// are the first 512 KiB of the King James Bible (few distinct words) and of
// the generated text of 1.2 million distinct words (many).
struct WayCase {
    const char* text;
    std::uintmax_t size;  // 0: a pipe
    unsigned jobs;
    ParallelCollector::Mode mode;
};

TEST(ParallelCollector, ChoosesTheWayMeasuredFastestWithinTheMemory) {
    using Mode = ParallelCollector::Mode;
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    const ParallelCollector::Variety few{512 * 1024, 99467, 4032, 50076, 2948};
    const ParallelCollector::Variety many{512 * 1024, 86736, 36222, 43397, 20304};
    const WayCase cases[] = {
        // Few distinct words: own collections at every size and job count.
        {"few", 9 * kMiB, 2, Mode::OwnCollections},
        {"few", 53 * kMiB, 15, Mode::OwnCollections},
        {"few", 1024 * kMiB, 15, Mode::OwnCollections},
        {"few", 0, 15, Mode::OwnCollections},
        // Many: the shared index.
        {"many", 32 * kMiB, 2, Mode::SharedIndex},
        {"many", 32 * kMiB, 4, Mode::SharedIndex},
        {"many", 256 * kMiB, 2, Mode::SharedIndex},
        {"many", 1024 * kMiB, 2, Mode::SharedIndex},
        {"many", 1024 * kMiB, 4, Mode::SharedIndex},
        {"many", 1024 * kMiB, 15, Mode::SharedIndex},
        {"many", 0, 2, Mode::SharedIndex},
        // A sample of too few words tells nothing: the way whose memory
        // does not grow with the jobs.
        {"tiny", 1024 * kMiB, 4, Mode::SharedIndex},
    };
    for (const WayCase& c : cases) {
        const std::string_view text = c.text;
        const ParallelCollector::Variety first =
            text == "few"    ? few
            : text == "many" ? many
                             : ParallelCollector::Variety{300, 40, 3, 20, 2};
        EXPECT_EQ(ParallelCollector::ModeFor(c.size, c.jobs, first), c.mode)
            << c.text << ", " << c.size / kMiB << " MiB, " << c.jobs << " jobs";
    }
    // Few distinct words in the sample, but new ones still coming: on many
    // jobs own collections would hold most words many times over.
    const ParallelCollector::Variety varied{512 * 1024, 90000, 9000, 45000, 5938};
    EXPECT_EQ(ParallelCollector::ModeFor(4096 * kMiB, 15, varied), Mode::SharedIndex);
    EXPECT_EQ(ParallelCollector::ModeFor(4096 * kMiB, 4, varied), Mode::OwnCollections);
    EXPECT_TRUE(ParallelCollector::OneCoreFor(4 * kMiB));
    EXPECT_FALSE(ParallelCollector::OneCoreFor(8 * kMiB));
    EXPECT_FALSE(ParallelCollector::OneCoreFor(0));  // a pipe: not known to be small
}

// Many small inputs go on fewer jobs: each is a piece of its own.
TEST(ParallelCollector, ManySmallInputsTakeFewerJobs) {
    constexpr std::uintmax_t kKiB = 1024;
    struct JobsCase {
        std::uintmax_t size;
        std::size_t inputs;
        unsigned jobs;
    };
    const JobsCase cases[] = {
        {20000 * kKiB, 20000, 1},             // files of 1 KiB
        {20000 * kKiB, 5000, 2},              // 4 KiB
        {32000 * kKiB, 2000, 8},              // 16 KiB
        {38400 * kKiB, 600, 15},              // 64 KiB
        {1 << 30, 1, 15},                     // one large file
        {(1 << 30) + 2000 * kKiB, 2001, 15},  // and many small ones
        {0, 3, 15},                           // a pipe among them: not known
    };
    for (const JobsCase& c : cases) {
        EXPECT_EQ(ParallelCollector::JobsFor(15, c.size, c.inputs), c.jobs)
            << c.size / kKiB << " KiB in " << c.inputs << " inputs";
    }
    EXPECT_EQ(ParallelCollector::JobsFor(4, 38400 * kKiB, 600), 4u);  // never more than asked
}

TEST(ParallelCollector, VarietyCountsTheWordsUpToTheFirstZeroByte) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    const std::string sample =
        std::string("the The lamp oil\nthe ") + "Lamp lamp\n" + '\0' + "more words";
    const ParallelCollector::Variety v = ParallelCollector::VarietyOf(sample, *collator);
    EXPECT_EQ(v.bytes, sample.size());
    EXPECT_EQ(v.halfWords, 5u);  // the first 21 bytes: "the The lamp oil\nthe "
    EXPECT_EQ(v.halfDistinct, 4u);
    EXPECT_EQ(v.words, 7u);
    EXPECT_EQ(v.distinct, 5u);  // the, The, lamp, oil, Lamp
}

TEST(ParallelCollector, AFailingReadStopsTheWorkers) {
    const std::unique_ptr<Collator> collator = MakeCollator("C");
    for (const auto mode :
         {ParallelCollector::Mode::SharedIndex, ParallelCollector::Mode::OwnCollections}) {
        ParallelCollector collector(*collator, 4, false, 64, 0, mode);
        int calls = 0;
        EXPECT_THROW(collector.ReadInput([&](char* buffer, std::size_t size) -> std::size_t {
            if (++calls > 20) {
                throw std::runtime_error("read failed");
            }
            std::fill_n(buffer, std::min<std::size_t>(size, 10), 'w');
            buffer[0] = '\n';
            return std::min<std::size_t>(size, 10);
        }),
                     std::runtime_error);
        // Destroying the collector joins its threads; nothing hangs.
    }
    // Read in ranges: a worker's read fails, or the reader's own (looking for
    // line breaks, or through a line longer than a range), and no worker is
    // left waiting for the range that failed.
    class FailingRanges final : public RangedInput {
      public:
        explicit FailingRanges(int reads) : reads_(reads) {}
        std::uint64_t Size() const override { return 100000; }
        std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const override {
            if (--reads_ < 0) {
                throw std::runtime_error("read failed");
            }
            for (std::size_t i = 0; i < size; ++i) {
                buffer[i] = (offset + i) % 50 == 0 ? '\n' : 'w';
            }
            return size;
        }

      private:
        mutable std::atomic<int> reads_;
    };
    for (const auto mode : kBothWays) {
        for (const int reads : {0, 1, 5, 40}) {
            for (const std::size_t block : {16, 64, 4096}) {
                ParallelCollector collector(*collator, 4, false, block, 0, mode);
                EXPECT_THROW(
                    {
                        collector.ReadRanges(std::make_shared<FailingRanges>(reads));
                        collector.Collected();
                    },
                    std::runtime_error)
                    << reads << " reads, ranges of " << block;
            }
        }
    }
}

}  // namespace
}  // namespace orvel
