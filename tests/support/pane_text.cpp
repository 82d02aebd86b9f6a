/*
 * Decodes a file's bytes first and then rewrites the line breaks of the decoded string in one
 * forward scan.
 */
#include "support/pane_text.h"

#include "wordlist/reading/text_decoding.h"

namespace orvel::testing {

std::string NormaliseLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n", 2);
            // The LF of a CR LF is skipped, so "\r\n\n" gives two breaks and not three.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string DecodeText(std::string_view bytes) {
    return NormaliseLineBreaks(DecodeUtf8(bytes));
}

}  // namespace orvel::testing
