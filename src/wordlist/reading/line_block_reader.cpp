#include "wordlist/reading/line_block_reader.h"

#include <cstring>

namespace orvel {
namespace {

// Where the text after the last line break of [data, data + n) starts; 0 when
// it holds none.
std::size_t AfterLastLineBreak(const char* data, std::size_t n) {
    for (std::size_t i = n; i > 0; --i) {
        if (data[i - 1] == '\n' || data[i - 1] == '\r') {
            return i;
        }
    }
    return 0;
}

// Where the text after the first line break of [data, data + n) starts; 0
// when it holds none.
std::size_t AfterFirstLineBreak(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

void LineBlockReader::LongLine(std::string_view bytes, bool ends) {
    const bool starts = !inLongLine_;
    if (starts) {
        longLine_ = nextPiece_++;  // the line is a piece of its own, in its place
        inLongLine_ = true;
    }
    owner_.LongLine(bytes, longLine_, starts, ends);
    if (ends) {
        inLongLine_ = false;
    }
}

void LineBlockReader::ReadInput(const Read& read) {
    std::unique_ptr<LineBlock> block = owner_.TakeBlock();
    std::size_t carried = 0;  // the start of a line, carried from the block before
    bool ended = false;
    while (!ended) {
        char* const data = block->data.get();
        std::size_t filled = carried;
        while (filled < blockSize_) {
            const std::size_t got = read(data + filled, blockSize_ - filled);
            if (got == 0) {
                ended = true;
                break;
            }
            if (const void* zero = std::memchr(data + filled, 0, got)) {
                filled = static_cast<std::size_t>(static_cast<const char*>(zero) - data);
                ended = true;  // the text ends at a zero byte: the rest is not read
                break;
            }
            filled += got;
        }
        std::size_t start = 0;  // where the pieces of this block begin
        if (inLongLine_) {
            const std::size_t lineEnd = ended ? filled : AfterFirstLineBreak(data, filled);
            if (lineEnd == 0 && !ended) {
                LongLine(std::string_view(data, filled), false);
                carried = 0;
                continue;
            }
            LongLine(std::string_view(data, lineEnd), true);
            start = lineEnd;
        }
        // Whole lines go on; the text after the last line break waits for
        // the next block, unless the input ends here.
        const std::size_t cut =
            ended ? filled : start + AfterLastLineBreak(data + start, filled - start);
        if (cut == start && !ended && start == 0) {
            // A full block and not one line break: a line longer than a block.
            LongLine(std::string_view(data, filled), false);
            carried = 0;
            continue;
        }
        std::unique_ptr<LineBlock> next;
        if (!ended) {
            next = owner_.TakeBlock();
            carried = filled - cut;
            std::memcpy(next->data.get(), data + cut, carried);
        }
        if (cut > start) {
            block->offset = start;
            block->length = cut - start;
            block->piece = nextPiece_++;
            owner_.Hand(std::move(block));
        } else {
            owner_.Return(std::move(block));
        }
        block = std::move(next);
    }
}

}  // namespace orvel
