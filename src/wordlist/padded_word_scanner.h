// PaddedWordScanner: the words of a run of whole lines, found sixteen bytes at
// a time. The same words as WordScanner (and so as ExtractLineWords), for text
// that lies in a buffer with Padding readable bytes after its end; the
// builder's buffers are made so. Words that are a whole token of letters are
// handed on as views into the text itself, so most words are never copied;
// the views too have Padding readable bytes after them.
//
// Finding a token's end with a bit mask instead of a test per byte is what
// makes this fast: a token boundary no longer costs a mispredicted branch.
// Every view handed on stays valid until the next Scan, so a sink may keep a
// batch of them.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "word_extraction.h"

namespace orvel {

class PaddedWordScanner {
  public:
    static constexpr std::size_t Padding = 16;

    template <class Sink>
    void Scan(std::string_view text, Sink&& sink) {
        // Copied words go one after the other: together they are never longer
        // than the text. Blocks are read up to 15 bytes past the text's end.
        if (capacity_ < text.size() + Padding) {
            capacity_ = text.size() + Padding;
            word_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
        next_ = word_.get();
        const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        // The masks of the 16 bytes from base on, and the position within them.
        std::size_t base = 0;
        Masks m = Classify(begin, n);
        std::size_t pos = 0;
        const auto advanceBlock = [&] {
            base += 16;
            m = Classify(begin + base, base < n ? n - base : 0);
            pos = base;
        };
        while (true) {
            // Skip blanks.
            unsigned bits;
            while ((bits = ~m.blank & (0xFFFFu << (pos - base)) & 0xFFFFu) == 0) {
                if (base + 16 >= n) {
                    return;
                }
                advanceBlock();
            }
            pos = base + static_cast<std::size_t>(std::countr_zero(bits));
            if (begin[pos] == QuoteByte) {
                pos = QuotedToken(begin, n, pos, sink);
                base = pos;  // go on with fresh masks where the quoted token ended
                m = Classify(begin + base, base < n ? n - base : 0);
                continue;
            }
            // A plain token: up to the next blank (bytes past the end count as blank).
            const std::size_t start = pos;
            bool allLetters = true;
            while (true) {
                const unsigned from = 0xFFFFu << (pos - base) & 0xFFFFu;
                const unsigned blanks = m.blank & from;
                if (blanks != 0) {
                    const std::size_t end =
                        base + static_cast<std::size_t>(std::countr_zero(blanks));
                    const unsigned inside = from & ((1u << (end - base)) - 1);
                    allLetters = allLetters && (m.letter & inside) == inside;
                    pos = end;
                    break;
                }
                allLetters = allLetters && (m.letter & from) == from;
                advanceBlock();
            }
            if (allLetters) {
                sink(std::string_view(text.data() + start, pos - start));
                continue;
            }
            char* w = next_;
            for (std::size_t k = start; k < pos; ++k) {
                *w = static_cast<char>(begin[k]);
                w += kLetter[begin[k]];
            }
            Hand(w, sink);
        }
    }

  private:
    struct Masks {
        unsigned blank;   // bit k: byte k is blank, or lies past the end
        unsigned letter;  // bit k: byte k is a letter
    };

    // Masks for the 16 bytes at p, of which only the first left are text.
    static Masks Classify(const unsigned char* p, std::size_t left) {
        const unsigned beyond = left >= 16 ? 0u : (0xFFFFu << left) & 0xFFFFu;
#if defined(__SSE2__)
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i blank = _mm_cmpeq_epi8(_mm_min_epu8(b, space), b);  // b <= 0x20
        const __m128i offset = _mm_sub_epi8(_mm_or_si128(b, space), _mm_set1_epi8('a'));
        const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(25)), offset);
        return {static_cast<unsigned>(_mm_movemask_epi8(blank)) | beyond,
                static_cast<unsigned>(_mm_movemask_epi8(letter)) & ~beyond & 0xFFFFu};
#else
        unsigned blank = 0;
        unsigned letter = 0;
        for (unsigned k = 0; k < 16; ++k) {
            blank |= static_cast<unsigned>(IsBlank(p[k])) << k;
            letter |= static_cast<unsigned>(kLetter[p[k]]) << k;
        }
        return {blank | beyond, letter & ~beyond & 0xFFFFu};
#endif
    }

    // A quoted token opening at i: its letters go to sink. Returns where
    // scanning goes on.
    template <class Sink>
    std::size_t QuotedToken(const unsigned char* text, std::size_t n, std::size_t i, Sink& sink) {
        char* w = next_;
        ++i;
        while (i < n) {
            const unsigned char b = text[i];
            if (b == QuoteByte) {
                if (i + 1 < n && text[i + 1] == QuoteByte) {
                    i += 2;  // an escaped quote, no letter
                    continue;
                }
                ++i;  // the closing quote belongs to no token
                break;
            }
            if (b == '\n' || b == '\r') {
                break;  // the line ends inside the quote: the token ends too
            }
            *w = static_cast<char>(b);
            w += kLetter[b];
            ++i;
        }
        Hand(w, sink);
        return i;
    }

    // Hands on the copied letters from next_ to end, if any, and keeps them.
    template <class Sink>
    void Hand(char* end, Sink& sink) {
        if (end != next_) {
            sink(std::string_view(next_, static_cast<std::size_t>(end - next_)));
            next_ = end;
        }
    }

    std::unique_ptr<char[]> word_;  // letters of tokens that hold other bytes too
    std::size_t capacity_ = 0;
    char* next_ = nullptr;  // where the next copied word goes
};

}  // namespace orvel
