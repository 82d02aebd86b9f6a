#include "word_list_builder.h"

#include "text_decoding.h"

namespace orvel {
namespace {

// Where the text after the last line break of bytes begins (0 when none).
std::size_t AfterLastLineBreak(std::string_view bytes) {
    for (std::size_t i = bytes.size(); i > 0; --i) {
        const char c = bytes[i - 1];
        if (c == '\n' || c == '\r') {
            return i;
        }
    }
    return 0;
}

}  // namespace

void WordListBuilder::ScanLines(std::string_view wholeLines) {
    scanner_.Scan(wholeLines, [this](std::string_view word) { collection_->CollectWord(word); });
}

void WordListBuilder::Feed(std::string_view bytes) {
    if (ended_) {
        return;
    }
    const std::string_view text = UntilZeroByte(bytes);
    ended_ = text.size() != bytes.size();
    const std::size_t tail = AfterLastLineBreak(text);
    if (tail == 0) {
        unfinished_.append(text);  // no line ends in this piece
        return;
    }
    // A CR at the end of one piece and an LF at the start of the next read as
    // two line breaks: the empty line between them yields no word.
    if (unfinished_.empty()) {
        ScanLines(text.substr(0, tail));
    } else {
        const std::size_t firstEnd = text.find_first_of("\r\n");
        unfinished_.append(text.substr(0, firstEnd));
        ScanLines(unfinished_);
        unfinished_.clear();
        ScanLines(text.substr(firstEnd, tail - firstEnd));
    }
    unfinished_.assign(text.substr(tail));
}

void WordListBuilder::EndInput() {
    ScanLines(unfinished_);
    unfinished_.clear();
    ended_ = false;
}

}  // namespace orvel
