// WordListBuilder: feeds a collection from the raw bytes of one or more
// inputs, read in pieces of any size, as a file is loaded and processed.
//
// Each input is text up to its first zero byte, cut into lines at CR and LF;
// every line's words go to the collection in order. The bytes need no decoding
// first (text_decoding.h says why), so the builder scans them as they come and
// keeps only the unfinished last line of a piece until the next piece arrives.
#pragma once

#include <string>
#include <string_view>

#include "word_collection.h"
#include "word_extraction.h"

namespace orvel {

class WordListBuilder {
  public:
    explicit WordListBuilder(WordCollection& collection) : collection_(&collection) {}

    // The next bytes of the current input.
    void Feed(std::string_view bytes);
    // The current input ends here (its last line ends even without a line
    // break); the next Feed starts a new input.
    void EndInput();

  private:
    void ScanLines(std::string_view wholeLines);

    WordCollection* collection_;
    WordScanner scanner_;
    std::string unfinished_;  // the current input's last line, not yet ended
    bool ended_ = false;      // a zero byte ended the current input
};

}  // namespace orvel
