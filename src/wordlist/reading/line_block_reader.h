// LineBlockReader: an input read in large blocks, each cut after its last
// line break, so that every piece it hands on holds whole lines and starts
// at the start of one, and can be scanned on its own. The text after the
// cut is carried to the start of the next block.
//
// A line longer than a block cannot be cut: its bytes are handed on as they
// come, to be scanned as one stream, so memory stays bounded by the blocks
// in flight whatever the input holds. The text ends at the end of the input
// or at its first zero byte; what follows a zero byte is not read.
//
// CR, LF and CR LF all end a line; a CR LF pair may fall on either side of a
// cut, the LF then starting the next piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace orvel {

// A block of an input and the piece of whole lines cut from it. The owner
// makes blocks, and may keep more in them.
class RangedInput;

struct LineBlock {
    virtual ~LineBlock() = default;
    std::unique_ptr<char[]> data;  // the reader's block size, and what the owner adds
    std::size_t offset = 0;        // the piece: length bytes from offset
    std::size_t length = 0;
    std::uint32_t piece = 0;  // the pieces and long lines, numbered in input order
    // A piece not read yet: length bytes of source at at, to be read by the
    // worker that takes it (range: its number among the ranges read so far).
    std::shared_ptr<const RangedInput> source;
    std::uint64_t at = 0;
    std::uint32_t range = static_cast<std::uint32_t>(-1);  // none: read already

    std::string_view Piece() const { return {data.get() + offset, length}; }
};

// An input that can be read at any offset, from several threads at once (a
// plain file): its size when opened, and its bytes.
class RangedInput {
  public:
    virtual ~RangedInput() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to size bytes at offset into buffer; fewer only at the end
    // of the input (a file that shrank). Failures are thrown.
    virtual std::size_t ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const = 0;
    // The input is handed on up to offset (for a progress line; on the
    // reading thread).
    virtual void Reached(std::uint64_t offset) const { (void)offset; }
};

class LineBlockReader {
  public:
    // Reads up to size bytes into buffer; returns how many, 0 at the end of
    // the input. Failures are thrown.
    using Read = std::function<std::size_t(char* buffer, std::size_t size)>;

    // Where the blocks come from and the pieces go.
    class Owner {
      public:
        // A block whose data holds the block size at least. It may wait for
        // one; failures are thrown.
        virtual std::unique_ptr<LineBlock> TakeBlock() = 0;
        // A piece of whole lines: block->Piece().
        virtual void Hand(std::unique_ptr<LineBlock> block) = 0;
        // A block that holds no piece, back to its owner.
        virtual void Return(std::unique_ptr<LineBlock> block) = 0;
        // The next bytes of a line longer than a block, numbered piece: the
        // first of its bytes when starts, the last when ends.
        virtual void LongLine(std::string_view bytes, std::uint32_t piece, bool starts,
                              bool ends) = 0;

      protected:
        ~Owner() = default;
    };

    LineBlockReader(Owner& owner, std::size_t blockSize) : owner_(owner), blockSize_(blockSize) {}

    // Reads one input to its end; the pieces are numbered on from the input
    // before.
    void ReadInput(const Read& read);
    // The number of the next piece or long line, taken.
    std::uint32_t TakePiece() { return nextPiece_++; }

  private:
    void LongLine(std::string_view bytes, bool ends);

    Owner& owner_;
    const std::size_t blockSize_;
    std::uint32_t nextPiece_ = 0;
    bool inLongLine_ = false;
    std::uint32_t longLine_ = 0;  // the piece of the long line under way
};

}  // namespace orvel
