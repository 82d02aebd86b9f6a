// LineBlockReader: what it hands on for each kind of line end, a line longer
// than a block, a zero byte and an empty input; the same whatever sizes the
// reads come in, and every block it takes comes back.
#include "wordlist/reading/line_block_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvel {
namespace {

// Records, one line each: "N [text]" a piece, "N< [bytes]" the start of a
// long line, "N+ [bytes]" more of it, "N> [bytes]" its end.
class RecordingOwner : public LineBlockReader::Owner {
  public:
    explicit RecordingOwner(std::size_t blockSize) : blockSize_(blockSize) {}

    std::unique_ptr<LineBlock> TakeBlock() override {
        ++out_;
        auto block = std::make_unique<LineBlock>();
        block->data = std::make_unique<char[]>(blockSize_);
        return block;
    }
    void Hand(std::unique_ptr<LineBlock> block) override {
        EXPECT_LE(block->offset + block->length, blockSize_);
        log += std::to_string(block->piece) + " [" + std::string(block->Piece()) + "]\n";
        --out_;
    }
    void Return(std::unique_ptr<LineBlock>) override { --out_; }
    void LongLine(std::string_view bytes, std::uint32_t piece, bool starts, bool ends) override {
        EXPECT_FALSE(starts && ends);
        log += std::to_string(piece) +
               (starts ? "<"
                : ends ? ">"
                       : "+") +
               " [" + std::string(bytes) + "]\n";
    }

    int BlocksOut() const { return out_; }
    std::string log;

  private:
    const std::size_t blockSize_;
    int out_ = 0;
};

// Feeds text in reads of at most readSize bytes; counts the reads asked for
// after the input ended or the text did.
void ReadAll(LineBlockReader& reader, const std::string& text, std::size_t readSize,
             int* readsPastTheEnd = nullptr) {
    std::size_t at = 0;
    reader.ReadInput([&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, text.size() - at, readSize});
        if (readsPastTheEnd != nullptr && (n == 0 || text.find('\0') < at)) {
            ++*readsPastTheEnd;
        }
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
    });
}

struct Case {
    const char* name;
    std::size_t blockSize;
    std::vector<std::string> inputs;
    const char* log;
};

TEST(LineBlockReader, CutsAtLineBreaksAndCarriesTheRest) {
    const Case cases[] = {
        {"cut after the last line break", 8, {"ab\ncd\nef"}, "0 [ab\ncd\n]\n1 [ef]\n"},
        {"lone CR ends a line", 4, {"ab\rcd\ref"}, "0 [ab\r]\n1 [cd\r]\n2 [ef]\n"},
        {"CR LF split by the cut: the LF starts the next piece",
         8,
         {"abcdefg\r\nxy"},
         "0 [abcdefg\r]\n1 [\nxy]\n"},
        {"CR LF within a block", 16, {"ab\r\ncd\r\n"}, "0 [ab\r\ncd\r\n]\n"},
        {"input ending without a line break", 16, {"ab\ncd"}, "0 [ab\ncd]\n"},
        {"the text ends at its zero byte", 16, {std::string("ab\ncd\0ef\n", 9)}, "0 [ab\ncd]\n"},
        {"a zero byte first", 16, {std::string("\0ab\n", 4)}, ""},
        {"empty input", 16, {""}, ""},
        {"a line longer than a block, then short ones",
         4,
         {"abcdefghij\nxy\n"},
         "0< [abcd]\n0+ [efgh]\n0> [ij\n]\n1 [xy\n]\n"},
        {"a long line the input ends in", 4, {"abcdefgh"}, "0< [abcd]\n0+ [efgh]\n0> []\n"},
        {"a long line after whole lines, its start carried",
         4,
         {"a\nbcdefg\nh"},
         "0 [a\n]\n1< [bcde]\n1> [fg\n]\n2 [h]\n"},
        // Where the input ends in the block that ends a long line, the
        // rest goes with the line, to the same scanner.
        {"numbering goes on from one input to the next",
         8,
         {"ab\n", "", "abcdefghijk\ncd"},
         "0 [ab\n]\n1< [abcdefgh]\n1> [ijk\ncd]\n"},
    };
    for (const Case& c : cases) {
        // The reads' sizes never change what is handed on.
        for (const std::size_t readSize : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            RecordingOwner owner(c.blockSize);
            LineBlockReader reader(owner, c.blockSize);
            int readsPastTheEnd = 0;
            for (const std::string& input : c.inputs) {
                ReadAll(reader, input, readSize, &readsPastTheEnd);
            }
            EXPECT_EQ(owner.log, c.log) << c.name << ", reads of " << readSize;
            EXPECT_EQ(owner.BlocksOut(), 0) << c.name << ", reads of " << readSize;
            // One read finds the end of each input; after a zero byte, none.
            EXPECT_LE(readsPastTheEnd, static_cast<int>(c.inputs.size()))
                << c.name << ", reads of " << readSize;
        }
    }
}

TEST(LineBlockReader, AFailedReadReachesTheCallerAndTheBlockComesBack) {
    RecordingOwner owner(8);
    {
        LineBlockReader reader(owner, 8);
        int calls = 0;
        EXPECT_THROW(reader.ReadInput([&](char* buffer, std::size_t size) -> std::size_t {
            if (++calls == 3) {
                throw std::runtime_error("read failed");
            }
            std::memset(buffer, 'w', size);
            buffer[size - 1] = '\n';
            return size;
        }),
                     std::runtime_error);
    }
    EXPECT_EQ(owner.log, "0 [wwwwwww\n]\n1 [wwwwwww\n]\n");
}

}  // namespace
}  // namespace orvel
