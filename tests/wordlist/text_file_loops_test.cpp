// The loops both file layers share, driven by stand-in system calls: what a
// real disk never does (short reads and writes, one that fails part way, a
// name that is taken) decides here whether every byte arrives and when the attempts
// stop.
#include "wordlist/reading/text_file_loops.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel {
namespace {

using file_loops::Creation;

// A source that gives at most `most` bytes a call, as a pipe does, and fails
// once `failAt` bytes are given when that is set.
struct Source {
    std::string bytes;
    std::size_t most;
    std::size_t failAt = std::string::npos;
    std::size_t at = 0;

    long long operator()(char* into, std::size_t room) {
        if (at >= failAt) {
            return -1;
        }
        const std::size_t n = std::min({room, most, bytes.size() - at});
        bytes.copy(into, n, at);
        at += n;
        return static_cast<long long>(n);
    }
};

TEST(TextFileLoops, ShortReadsStillGiveEveryByte) {
    std::string text(5000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>(i * 131 % 251);
    }
    // One byte a call, a size that never meets a chunk's end, and whole chunks.
    for (const std::size_t most : {std::size_t{1}, std::size_t{333}, std::size_t{1024}}) {
        for (const std::size_t size : {0, 1023, 1024, 1025, 3072, 5000}) {
            Source source{text.substr(0, size), most};
            std::string out;
            EXPECT_TRUE(file_loops::ReadInGrowingChunks(out, source)) << most << " " << size;
            EXPECT_EQ(out, source.bytes) << most << " " << size;
        }
    }
}

TEST(TextFileLoops, AReadThatFailsPartWayFails) {
    for (const std::size_t failAt : {0, 500, 1024, 3000}) {
        Source source{std::string(5000, 'x'), 700, failAt};
        std::string out;
        EXPECT_FALSE(file_loops::ReadInGrowingChunks(out, source)) << failAt;
    }
}

TEST(TextFileLoops, ShortWritesStillWriteEveryByteAndAFailureStops) {
    const std::string text(5000, 'w');
    struct Case {
        std::size_t most;    // bytes a call takes at most
        std::size_t failAt;  // a call from here on fails (returns failWith)
        long long failWith;
        bool written;
    };
    const std::size_t never = std::string::npos;
    for (const Case& c :
         {Case{1, never, 0, true}, Case{333, never, 0, true}, Case{8192, never, 0, true},
          Case{700, 0, -1, false}, Case{700, 2800, -1, false}, Case{700, 2800, 0, false}}) {
        std::string sink;
        const bool written =
            file_loops::WriteEverything(text, [&](const char* from, std::size_t most) {
                EXPECT_EQ(most, text.size() - sink.size());  // always the rest
                if (sink.size() >= c.failAt) {
                    return c.failWith;
                }
                const std::size_t n = std::min(most, c.most);
                sink.append(from, n);
                return static_cast<long long>(n);
            });
        EXPECT_EQ(written, c.written) << c.most << " " << c.failAt;
        EXPECT_EQ(sink, c.written ? text : text.substr(0, c.failAt)) << c.most << " " << c.failAt;
    }
}

TEST(TextFileLoops, ATakenNameIsTriedAgainUntilTheLimit) {
    struct Case {
        const char* name;
        std::vector<Creation> outcomes;  // the last one repeats
        bool created;
        std::size_t attempts;
    };
    const std::vector<Case> cases = {
        {"first name free", {Creation::Created}, true, 1},
        {"two names taken", {Creation::NameTaken, Creation::NameTaken, Creation::Created}, true, 3},
        {"a failure ends the attempts", {Creation::NameTaken, Creation::Failed}, false, 2},
        {"every name taken", {Creation::NameTaken}, false, 100},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        const bool created = file_loops::CreateTemporaryFile([&](const std::string& name) {
            names.push_back(name);
            return c.outcomes[std::min(names.size(), c.outcomes.size()) - 1];
        });
        EXPECT_EQ(created, c.created) << c.name;
        EXPECT_EQ(names.size(), c.attempts) << c.name;
        // Each attempt is a new name of the temporary form.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << c.name;
        for (const std::string& name : names) {
            EXPECT_EQ(name.size(), TemporaryFileName(0).size()) << name;
            EXPECT_EQ(name.rfind(".orvel-", 0), 0u) << name;
        }
    }
}

}  // namespace
}  // namespace orvel
