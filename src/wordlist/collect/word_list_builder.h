// WordListBuilder: feeds a collection from the raw bytes of one or more
// inputs, read in pieces of any size, as a file is loaded and processed.
//
// Each input is text up to its first zero byte, cut into lines at CR and LF;
// every line's words go to the collection in order. The bytes need no decoding
// first (text_decoding.h says why), so the builder scans them as they come. A
// piece may end anywhere, inside a line, a token or a quote: the scanner
// carries an open token over to the next piece, so memory stays the same
// however long a line is.
//
// The builder owns the buffer that input is read into: a reader asks for
// ReadSpace, reads into it and Commits what it read, so the bytes are scanned
// where they landed. Feed does the same for bytes that are elsewhere.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "wordlist/collect/word_collection.h"
#include "wordlist/scan/padded_word_scanner.h"

namespace orvel {

class WordListBuilder {
  public:
    explicit WordListBuilder(WordCollection& collection) : collection_(&collection) {}

    // Room for at least atLeast bytes of the current input.
    std::span<char> ReadSpace(std::size_t atLeast);
    // The first count bytes of the last ReadSpace now hold input.
    void Commit(std::size_t count);
    // The next bytes of the current input, copied in.
    void Feed(std::string_view bytes);
    // Whether a zero byte has ended the current input's text: what follows
    // it is never scanned, so a reader need not read it (an endless device
    // or pipe of zeros ends there).
    bool InputEnded() const { return ended_; }
    // The current input ends here (its last line ends even without a line
    // break); the next bytes start a new input.
    void EndInput();

    // The words of one line, exactly as ExtractLineWords gives them: a zero
    // byte is a blank here, not the end of a text, and nothing is carried
    // over from or to other lines.
    void ScanLine(std::string_view line);

    // The words of a whole input, or of whole lines of one, that lie
    // elsewhere with PaddedWordScanner::kPadding readable bytes after them;
    // nothing is carried over from or to other text.
    void ScanWhole(std::string_view paddedText);

  private:
    template <class Scan>
    void CollectInBatches(Scan&& scan);

    static constexpr std::size_t kBatch = 4096;  // words handed to the collection at once

    WordCollection* collection_;
    PaddedWordScanner scanner_;
    std::unique_ptr<std::string_view[]> batch_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;  // bytes of buffer_ before the padding
    bool ended_ = false;        // a zero byte ended the current input
};

}  // namespace orvel
