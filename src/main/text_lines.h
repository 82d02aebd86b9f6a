// TextLines: a text as UTF-8 bytes and the lines a pane's document makes of
// it, so that a pane can hand its lines on without asking the document.
//
// Qt's text document cuts a plain text into blocks at CR LF, LF and CR, and
// also at U+2029 (paragraph separator) and at U+FDD0 and U+FDD1 (its frame
// marks). TextLines cuts at the same places, so line i here is the text of
// block i there, byte for byte, and there are as many lines as blocks: one
// more than the breaks (an empty text is one empty line).
//
// The bytes are kept with PaddedWordScanner::Padding readable bytes after
// their end, so any run of whole lines can go to the word scanner as it is.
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
    // text: valid UTF-8.
    explicit TextLines(std::string text);

    std::int32_t Count() const { return static_cast<std::int32_t>(starts_.size()); }
    // The length of the text in bytes.
    std::size_t Bytes() const { return text_.size() - Padding; }
    // Line index without its break; "" for an index outside the text.
    std::string_view Line(std::int32_t index) const;
    // Lines first to last and the breaks between them, with padding readable
    // after; first <= last, both inside the text.
    std::string_view Span(std::int32_t first, std::int32_t last) const;
    // Whether every break is CR LF, LF or CR: then a span's lines are the
    // lines the word scanner finds in it.
    bool OnlyLineBreaks() const { return onlyLineBreaks_; }

  private:
    static constexpr std::size_t Padding = 16;  // PaddedWordScanner::Padding

    std::string text_;  // the text, then the padding
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> ends_;
    bool onlyLineBreaks_ = true;
};

}  // namespace orvel
