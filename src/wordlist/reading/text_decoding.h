// From a file's bytes to text and lines, the way the input pane loads a file.
//
// - A zero byte ends the text: nothing after it is read.
// - The bytes are UTF-8. Each malformed sequence (each maximal ill-formed
//   subpart, as Unicode recommends) becomes one "?"; an incomplete sequence at
//   the very end is dropped. A byte-order mark is ordinary text and stays.
// - CR LF, a lone LF and a lone CR each end a line. The lines are the texts
//   between line breaks; the empty text has no line, and a final line break
//   adds none (a text ending in two line breaks ends in one empty line).
//
// Only bytes from 0x80 up are ever changed by decoding, and none of them is a
// letter, a blank or a quote, so decoding never changes which words a text
// holds: word counting may read the raw bytes up to the first zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The bytes before the first zero byte.
std::string_view UntilZeroByte(std::string_view bytes);

// Valid UTF-8 from the bytes by the rules above; line breaks are kept as met.
std::string DecodeUtf8(std::string_view bytes);

// Calls sink(line) for each line of text, without its line break.
template <class Sink>
void ForEachLine(std::string_view text, Sink&& sink) {
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            sink(text.substr(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        sink(text.substr(start));  // the last line, when no line break ends it
    }
}

std::vector<std::string> SplitLines(std::string_view text);
std::int64_t LineCount(std::string_view text);

}  // namespace orvel
