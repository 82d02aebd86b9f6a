// PaddedWordScanner: the words of text that comes in pieces, found sixteen
// bytes at a time. The same words as WordScanner (and so as ExtractLineWords)
// for text in buffers with Padding readable bytes after their end; the
// builder's buffers are made so. Words that are a whole token of letters, or
// the letters of a token that stand together (a word and its punctuation), are
// handed on as views into the text itself, so most words are never copied;
// every view has Padding readable bytes after it.
//
// A piece may end anywhere, even inside a token or a quote: Scan(piece, sink,
// true) keeps the letters of a token that reaches the piece's end and goes on
// with it in the next piece, and Finish ends it. So memory never grows with
// the length of a line, only with that of a word. CR and LF end a line: a
// quote left open ends there.
//
// Finding a token's end with a bit mask instead of a test per byte is what
// makes this fast: a token boundary no longer costs a mispredicted branch.
// Every view handed on stays valid until the next Scan or Finish, so a sink
// may keep a batch of them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "word_extraction.h"

namespace orvel {

class PaddedWordScanner {
  public:
    static constexpr std::size_t Padding = 16;

    // The words of text. With more, text is not the end: a token it leaves
    // open goes on in the next Scan.
    template <class Sink>
    void Scan(std::string_view text, Sink&& sink, bool more = false) {
        // Copied words go one after the other: together they are never longer
        // than the text and the token carried in. Blocks are read up to 15
        // bytes past the text's end.
        const std::size_t room = text.size() + partial_.size() + Padding;
        if (capacity_ < room) {
            capacity_ = room;
            word_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
        next_ = word_.get();
        const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        std::size_t pos = Resume(begin, n, sink, more);
        if (pos == npos) {
            return;  // the whole piece went into the open token
        }
        // The masks of the 16 bytes from base on, and the position within them.
        std::size_t base = pos;
        Masks m = Classify(begin + base, n - base);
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
                pos = Quoted(begin, n, pos + 1, sink, more);
                if (pos == npos) {
                    return;
                }
                base = pos;  // go on with fresh masks where the quoted token ended
                m = Classify(begin + base, n - base);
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
            if (more && pos == n) {
                open_ = Open::Plain;  // the token may go on in the next piece
                KeepLetters(begin + start, begin + n);
                return;
            }
            if (allLetters) {
                sink(std::string_view(text.data() + start, pos - start));
                continue;
            }
            if (start >= base) {
                // A token within one block whose letters stand together, most
                // often a word with punctuation after it, is a view of them.
                const unsigned span = ((1u << (pos - base)) - 1) & ~((1u << (start - base)) - 1);
                const unsigned letters = m.letter & span;
                if (letters == 0) {
                    continue;  // no letters, no word
                }
                const unsigned run = letters >> std::countr_zero(letters);
                if ((run & (run + 1)) == 0) {
                    const int first = std::countr_zero(letters);
                    const int length = 32 - std::countl_zero(letters) - first;
                    sink(std::string_view(text.data() + base + first,
                                          static_cast<std::size_t>(length)));
                    continue;
                }
            }
            char* w = next_;
            for (std::size_t k = start; k < pos; ++k) {
                *w = static_cast<char>(begin[k]);
                w += kLetter[begin[k]];
            }
            Hand(w, sink);
        }
    }

    // Ends a token that the last Scan left open.
    template <class Sink>
    void Finish(Sink&& sink) {
        if (open_ != Open::None) {
            if (capacity_ < partial_.size() + Padding) {
                capacity_ = partial_.size() + Padding;
                word_ = std::make_unique_for_overwrite<char[]>(capacity_);
            }
            next_ = word_.get();
            HandPartial(sink);
        }
    }

  private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // What the last piece left open: nothing, a plain token, a quoted token,
    // or a quoted token whose last byte was a quote that the next byte may
    // pair with.
    enum class Open { None, Plain, Quoted, QuotedAfterQuote };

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

    // Goes on with the token the last piece left open. Returns where the
    // ordinary scan starts, or npos when the piece ended inside the token.
    template <class Sink>
    std::size_t Resume(const unsigned char* text, std::size_t n, Sink& sink, bool more) {
        switch (open_) {
            case Open::None:
                return 0;
            case Open::Plain: {
                std::size_t end = 0;
                while (end < n && !IsBlank(text[end])) {
                    ++end;
                }
                KeepLetters(text, text + end);
                if (end == n && more) {
                    return npos;
                }
                HandPartial(sink);
                return end;
            }
            case Open::QuotedAfterQuote:
                if (n == 0 && more) {
                    return npos;
                }
                if (n == 0 || text[0] != QuoteByte) {
                    HandPartial(sink);  // that quote closed the token
                    return 0;
                }
                return Quoted(text, n, 1, sink, more);  // an escaped quote, no letter
            case Open::Quoted:
                return Quoted(text, n, 0, sink, more);
        }
        return 0;
    }

    // A quoted token from i on (just after its opening quote, or where the
    // last piece left it): its letters go to sink. Returns where scanning
    // goes on, or npos when the piece ended inside the token.
    template <class Sink>
    std::size_t Quoted(const unsigned char* text, std::size_t n, std::size_t i, Sink& sink,
                       bool more) {
        const std::size_t start = i;
        bool closed = false;
        bool undecided = false;  // the piece ends with a quote the next piece may pair
        while (i < n) {
            const unsigned char b = text[i];
            if (b == QuoteByte) {
                if (i + 1 < n && text[i + 1] == QuoteByte) {
                    i += 2;  // an escaped quote, no letter
                    continue;
                }
                if (i + 1 == n && more) {
                    undecided = true;
                    break;
                }
                closed = true;  // the closing quote belongs to no token
                break;
            }
            if (b == '\n' || b == '\r') {
                break;  // the line ends inside the quote: the token ends too
            }
            ++i;
        }
        KeepLetters(text + start, text + i);
        if (!closed && (undecided || (i == n && more))) {
            open_ = undecided ? Open::QuotedAfterQuote : Open::Quoted;
            return npos;
        }
        HandPartial(sink);
        return closed ? i + 1 : i;
    }

    // Adds the letters of [from, to) to the open token.
    void KeepLetters(const unsigned char* from, const unsigned char* to) {
        for (const unsigned char* p = from; p != to; ++p) {
            if (kLetter[*p]) {
                partial_.push_back(static_cast<char>(*p));
            }
        }
    }

    // Hands on the letters of the open token, if any, and closes it.
    template <class Sink>
    void HandPartial(Sink& sink) {
        if (!partial_.empty()) {
            std::memcpy(next_, partial_.data(), partial_.size());
            Hand(next_ + partial_.size(), sink);
        }
        partial_.clear();
        open_ = Open::None;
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
    Open open_ = Open::None;
    std::string partial_;  // the letters of the open token
};

}  // namespace orvel
