// TextLines: a text as UTF-8 bytes and the lines a pane's document makes of
// it, so that a pane can hand its lines on without asking the document.
//
// Qt's text document cuts a plain text into blocks at CR LF, LF and CR, and
// also at U+2029 (paragraph separator) and at U+FDD0 and U+FDD1 (its frame
// marks). TextLines cuts at the same places, so line i here is the text of
// block i there, byte for byte, and there are as many lines as blocks: one
// more than the breaks (an empty text is one empty line).
//
// A run of whole lines with enough of the text after it can go to the word
// scanner as it lies here (the scanner reads a little past its text).
// Qt-free: worker threads may read it while the GUI thread goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

class TextLines {
  public:
    // text: valid UTF-8. Throws std::length_error when the lines would be
    // more than an int32_t counts.
    explicit TextLines(std::string text);

    std::int32_t Count() const { return static_cast<std::int32_t>(starts_.size()); }
    // The length of the text in bytes.
    std::size_t SizeInBytes() const { return text_.size(); }
    // Line index without its break; "" for an index outside the text.
    std::string_view Line(std::int32_t index) const;
    // Lines first to last and the breaks between them; first <= last, both
    // inside the text.
    std::string_view Span(std::int32_t first, std::int32_t last) const;
    // Whether the text goes on for at least PaddedWordScanner::kPadding bytes
    // after line last, so that a span up to it can be scanned where it lies.
    bool PaddedAfter(std::int32_t last) const;
    // Whether every break is CR LF, LF or CR: then a span's lines are the
    // lines the word scanner finds in it.
    bool OnlyLineBreaks() const { return onlyLineBreaks_; }

  private:
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> ends_;
    bool onlyLineBreaks_ = true;
};

}  // namespace orvel
