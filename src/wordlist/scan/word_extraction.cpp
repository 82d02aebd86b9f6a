/*
 * Cuts a line into blank-separated or quoted tokens and supplies the two reductions, trimming and
 * letter filtering, that ExtractLineWords applies to each token in turn. The token list belongs to
 * the caller: each split empties it first and reads its quote byte without changing it.
 */
#include "wordlist/scan/word_extraction.h"

namespace orvel {

void SplitRawWords(std::string_view line, TokenList& ThisLine) {
    ThisLine.tokens.clear();
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(line[i]); };
    std::size_t pos = 0;
    const std::size_t n = line.size();
    while (true) {
        while (pos < n && IsBlank(byteAt(pos))) {
            ++pos;
        }
        if (pos >= n) {
            return;
        }
        if (byteAt(pos) == ThisLine.quote) {
            std::string token;
            std::size_t scan = pos + 1;
            bool closed = false;
            while (scan < n) {
                if (byteAt(scan) == ThisLine.quote) {
                    // A doubled quote adds one quote byte and the token goes on, so "a""b" gives
                    // a"b, while a bare "" gives an empty token.
                    if (scan + 1 < n && byteAt(scan + 1) == ThisLine.quote) {
                        token.push_back(line[scan]);
                        scan += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                token.push_back(line[scan]);
                ++scan;
            }
            ThisLine.tokens.push_back(std::move(token));
            // An unclosed token takes the rest of the line. After a closed one the scan resumes
            // right behind the quote, so "ab"cd gives ab and cd.
            pos = closed ? scan + 1 : n;
        } else {
            const std::size_t start = pos;
            // Only an opening quote is special: ab"c d" splits into ab"c and d".
            while (pos < n && !IsBlank(byteAt(pos))) {
                ++pos;
            }
            ThisLine.tokens.emplace_back(line.substr(start, pos - start));
        }
    }
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(static_cast<unsigned char>(text[first]))) {
        ++first;
    }
    while (last > first && IsBlank(static_cast<unsigned char>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

void cleanseNonAlpha(std::string& ThisText) {
    std::string Rebuild;
    Rebuild.reserve(ThisText.size());
    for (const char c : ThisText) {
        const unsigned char ThisValue = static_cast<unsigned char>(c);
        if (IsLetter(ThisValue)) {
            Rebuild.push_back(c);
        }
    }
    ThisText = std::move(Rebuild);
}

}  // namespace orvel
