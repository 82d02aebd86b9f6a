// Word extraction: turns one line of text into the words the collection counts.
//
// A line is split into raw tokens at runs of blank bytes (0x00..0x20), with one
// extra rule: a token that opens with a double quote runs to its closing quote
// and keeps its blanks (a doubled quote inside it stands for one quote byte).
// Each token is trimmed of blanks and reduced to its ASCII letters; a token with
// no letter yields nothing, every other token yields exactly one word.
//
// Everything here works on single unsigned bytes: a byte from 0x80 up is never a
// letter, a blank or a quote, so UTF-8 text needs no decoding. Nothing here
// allocates per word in the common case; ExtractLineWords hands each word to
// the caller as a view into a buffer that the caller owns and reuses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel {

inline constexpr unsigned char ASCIIUPPERSTART = 65;  // 'A'
inline constexpr unsigned char ASCIIUPPEREND = 90;    // 'Z'
inline constexpr unsigned char ASCIILOWERSTART = 97;  // 'a'
inline constexpr unsigned char ASCIILOWEREND = 122;   // 'z'
inline constexpr unsigned char kQuoteByte = 0x22;

constexpr bool IsBlank(unsigned char b) {
    return b <= 0x20;
}
constexpr bool IsLetter(unsigned char b) {
    return (b >= ASCIIUPPERSTART && b <= ASCIIUPPEREND) ||
           (b >= ASCIILOWERSTART && b <= ASCIILOWEREND);
}

// The token list of one line, in the order the tokens stand in it. Equal tokens
// all stay; only a quoted token can be empty.
struct TokenList {
    std::vector<std::string> tokens;
    unsigned char quote = kQuoteByte;
};

// Empties ThisLine, then appends the tokens of line to it in order.
void SplitRawWords(std::string_view line, TokenList& ThisLine);

// The text from its first to its last non-blank byte ("" if none).
std::string_view TrimBlanks(std::string_view text);

// Replaces ThisText with its letter bytes, in order.
void cleanseNonAlpha(std::string& ThisText);

// Splits line, trims and cleanses each token, and calls sink(word) for every
// non-empty word, left to right, repeats included. The view passed to sink is
// valid only during the call. ThisLine is the run's token list: it is left
// holding the tokens of this line, as SplitRawWords leaves it.
template <class Sink>
void ExtractLineWords(std::string_view line, TokenList& ThisLine, Sink&& sink) {
    SplitRawWords(line, ThisLine);
    std::string ThisWord;
    for (const std::string& RawWord : ThisLine.tokens) {
        ThisWord.assign(TrimBlanks(RawWord));
        if (ThisWord.empty()) {
            continue;
        }
        cleanseNonAlpha(ThisWord);
        if (ThisWord.empty()) {
            continue;
        }
        sink(std::string_view(ThisWord));
    }
}

// 1 for a letter byte, 0 for any other: the scanner's branch-free filter
// (padded_word_scanner.h, which finds the same words as ExtractLineWords in
// one pass without building tokens: the hot path of every run).
struct LetterTable {
    unsigned char is[256] = {};
    constexpr LetterTable() {
        for (int b = 0; b < 256; ++b) {
            is[b] = IsLetter(static_cast<unsigned char>(b)) ? 1 : 0;
        }
    }
    constexpr unsigned char operator[](unsigned char b) const { return is[b]; }
};
inline constexpr LetterTable kLetter{};

}  // namespace orvel
