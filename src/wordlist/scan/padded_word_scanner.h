// PaddedWordScanner: the words of text that comes in pieces, found 64 bytes
// at a time. The same words as ExtractLineWords (word_extraction.h), for
// text in buffers with kPadding readable bytes after their end; the
// builder's buffers are made so. Words that are a whole token of letters, or
// the letters of a token that stand together (a word and its punctuation), are
// handed on as views into the text itself, so most words are never copied;
// every view has kPadding readable bytes after it.
//
// A piece may end anywhere, even inside a token or a quote: Scan(piece, sink,
// true) keeps the letters of a token that reaches the piece's end and goes on
// with it in the next piece, and Finish ends it. So memory never grows with
// the length of a line, only with that of a word. CR and LF end a line: a
// quote left open ends there.
//
// Finding tokens with bit masks of 64 bytes instead of a test per byte is
// what makes this fast: a token boundary costs no mispredicted branch.
// Every view handed on stays valid until the next Scan or Finish, so a sink
// may keep a batch of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "wordlist/scan/byte_masks.h"
#include "wordlist/scan/hot_inline.h"
#include "wordlist/scan/word_extraction.h"

namespace orvel {

class PaddedWordScanner {
  public:
    static constexpr std::size_t kPadding = 64;

    // The words of text. With more, text is not the end: a token it leaves
    // open goes on in the next Scan.
    template <class Sink>
    void Scan(std::string_view text, Sink&& sink, bool more = false) {
        // Copied words go one after the other: together they are never longer
        // than the text and the token carried in. The last 64 bytes scanned
        // reach up to 63 bytes past the text's end.
        const std::size_t room = text.size() + partial_.size() + kPadding;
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
        while (pos < n) {
            pos = Scan64(begin, n, pos, sink, more);
            if (pos == npos) {
                return;
            }
        }
    }

    // Ends a token that the last Scan left open.
    template <class Sink>
    void Finish(Sink&& sink) {
        if (open_ != Open::None) {
            if (capacity_ < partial_.size() + kPadding) {
                capacity_ = partial_.size() + kPadding;
                word_ = std::make_unique_for_overwrite<char[]>(capacity_);
            }
            next_ = word_.get();
            HandPartial(sink);
        }
    }

    struct Masks {
        std::uint64_t blank;   // bit k: byte k is blank
        std::uint64_t letter;  // bit k: byte k is a letter
        std::uint64_t quote;   // bit k: byte k is the quote byte
    };

    // Masks for the 64 bytes at p: every byte the scanner reads goes through
    // here once (public for the benchmark's classify-only floor).
    static Masks Classify(const unsigned char* p) {
        std::uint64_t blank = 0;
        std::uint64_t letter = 0;
        std::uint64_t quote = 0;
#if defined(ORVEL_SCAN_SSE2)
        const __m128i quoteByte = _mm_set1_epi8(static_cast<char>(kQuoteByte));
        const __m128i space = _mm_set1_epi8(0x20);
        const __m128i a = _mm_set1_epi8('a');
        const __m128i z = _mm_set1_epi8(25);
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i isBlank = _mm_cmpeq_epi8(_mm_min_epu8(b, space), b);  // b <= 0x20
            const __m128i offset = _mm_sub_epi8(_mm_or_si128(b, space), a);
            const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(offset, z), offset);
            blank |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(isBlank))}
                     << (16 * k);
            letter |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(isLetter))}
                      << (16 * k);
            quote |= std::uint64_t{static_cast<std::uint16_t>(
                         _mm_movemask_epi8(_mm_cmpeq_epi8(b, quoteByte)))}
                     << (16 * k);
        }
#elif defined(ORVEL_SCAN_NEON)
        const uint8x16_t space = vdupq_n_u8(0x20);
        const uint8x16_t a = vdupq_n_u8('a');
        const uint8x16_t z = vdupq_n_u8(25);
        const uint8x16_t quoteByte = vdupq_n_u8(kQuoteByte);
        uint8x16_t isBlank[4];
        uint8x16_t isLetter[4];
        uint8x16_t isQuote[4];
        for (unsigned k = 0; k < 4; ++k) {
            const uint8x16_t b = vld1q_u8(p + 16 * k);
            isBlank[k] = vcleq_u8(b, space);
            isLetter[k] = vcleq_u8(vsubq_u8(vorrq_u8(b, space), a), z);
            isQuote[k] = vceqq_u8(b, quoteByte);
        }
        blank = MoveMask64(isBlank[0], isBlank[1], isBlank[2], isBlank[3]);
        letter = MoveMask64(isLetter[0], isLetter[1], isLetter[2], isLetter[3]);
        quote = MoveMask64(isQuote[0], isQuote[1], isQuote[2], isQuote[3]);
#else
        for (unsigned k = 0; k < 64; ++k) {
            blank |= std::uint64_t{IsBlank(p[k])} << k;
            letter |= std::uint64_t{kLetter[p[k]]} << k;
            quote |= std::uint64_t{p[k] == kQuoteByte} << k;
        }
#endif
        return {blank, letter, quote};
    }

  private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // What the last piece left open: nothing, a plain token, a quoted token,
    // or a quoted token whose last byte was a quote that the next byte may
    // pair with.
    enum class Open { None, Plain, Quoted, QuotedAfterQuote };

    // The words of the tokens that start in the 64 bytes from pos on; pos is
    // never inside a plain token. Returns where scanning goes on, or npos
    // when the piece ended inside a token.
    //
    // Token starts and ends are bit masks of all 64 bytes, so a token costs
    // a few bit operations and no branch on its length: the bytes of a token
    // that lies within them are read only when some of them are not
    // letters. A token that goes on past them starts the next 64.
    template <class Sink>
    ORVEL_HOT_INLINE std::size_t Scan64(const unsigned char* begin, std::size_t n, std::size_t pos,
                                        Sink& sink, bool more) {
        constexpr std::uint64_t all = ~std::uint64_t{0};
        const unsigned char* const p = begin + pos;
        const std::size_t left = n - pos;
        const Masks m = Classify(p);
        const std::uint64_t valid = left >= 64 ? all : (std::uint64_t{1} << left) - 1;
        // The text's end ends a token, unless more text follows.
        const std::uint64_t nonblank = more ? ~m.blank | ~valid : ~m.blank & valid;
        const bool nextNonblank = left > 64 ? !IsBlank(p[64]) : more;
        std::uint64_t starts = nonblank & ~(nonblank << 1) & valid;
        const std::uint64_t ends = nonblank & ~(nonblank >> 1 | std::uint64_t{nextNonblank} << 63);
        // Most often no token starts with a quote and each token's letters
        // stand together: then the words are the runs of letters
        // themselves, found from the masks with a few instructions a word.
        // Letters stand apart in a token where a run of other bytes that
        // follows a letter is followed by one: adding the bit of each such
        // run's first byte carries to the byte after its end.
        const std::uint64_t letter = m.letter & valid;
        const std::uint64_t other = nonblank & ~letter;
        const std::uint64_t afterRuns = (other + (other & (letter << 1))) & ~other;
        if ((afterRuns & letter) == 0 && (m.quote & starts) == 0) [[likely]] {
            std::uint64_t handed = letter;  // the letters of the tokens ending here
            std::size_t next = pos + 64;
            if (starts != 0) {
                const int last = 63 - std::countl_zero(starts);
                if ((ends >> last) == 0) {
                    // The last token goes on past the 64 bytes: as below.
                    if (last == 0) {
                        return LongToken(begin, n, pos, sink, more);
                    }
                    handed &= (std::uint64_t{1} << last) - 1;
                    next = pos + static_cast<std::size_t>(last);
                }
            }
            std::uint64_t firsts = handed & ~(handed << 1);
            std::uint64_t lasts = handed & ~(handed >> 1);
            for (; firsts != 0; firsts &= firsts - 1, lasts &= lasts - 1) {
                // A run's last bit is never missing where its first is:
                // the top bit added says so, sparing the test for none.
                const auto first = static_cast<unsigned>(std::countr_zero(firsts));
                const auto last =
                    static_cast<unsigned>(std::countr_zero(lasts | std::uint64_t{1} << 63));
                sink(std::string_view(reinterpret_cast<const char*>(p + first), last - first + 1));
            }
            return next;
        }
        for (; starts != 0; starts &= starts - 1) {
            const int s = std::countr_zero(starts);
            if (p[s] == kQuoteByte) [[unlikely]] {
                return Quoted(begin, n, pos + s + 1, sink, more);
            }
            const std::uint64_t after = ends & (all << s);
            if (after == 0) [[unlikely]] {
                // The token goes on past the 64 bytes: the next 64 start
                // with it, or, when it is that long already, it is read on.
                return s > 0 ? pos + s : LongToken(begin, n, pos, sink, more);
            }
            const int e = std::countr_zero(after);  // the token's last byte
            const std::uint64_t token = (all >> (63 - e)) & (all << s);
            const std::uint64_t letters = m.letter & token;
            if (letters == 0) [[unlikely]] {
                continue;  // no letters, no word
            }
            // Letters that stand together, a whole token of them or most
            // often a word with punctuation after it, are a view of them: one
            // path for both, so punctuation costs no mispredicted branch.
            const int first = std::countr_zero(letters);
            const std::uint64_t run = letters >> first;
            if ((run & (run + 1)) == 0) {
                sink(std::string_view(reinterpret_cast<const char*>(p + first),
                                      static_cast<std::size_t>(std::bit_width(run))));
                continue;
            }
            char* w = next_;
            for (int k = s; k <= e; ++k) {
                *w = static_cast<char>(p[k]);
                w += kLetter[p[k]];
            }
            Hand(w, sink);
        }
        return pos + 64;
    }

    // A plain token from pos on that goes on past the 64 bytes from there.
    template <class Sink>
    std::size_t LongToken(const unsigned char* begin, std::size_t n, std::size_t pos, Sink& sink,
                          bool more) {
        std::size_t end = pos + 64;
        while (end < n) {
            const std::size_t left = n - end;
            const std::uint64_t blank =
                Classify(begin + end).blank | (left >= 64 ? 0 : ~std::uint64_t{0} << left);
            if (blank != 0) {
                end += static_cast<std::size_t>(std::countr_zero(blank));
                break;
            }
            end += 64;
        }
        end = std::min(end, n);
        if (more && end == n) {
            open_ = Open::Plain;  // the token may go on in the next piece
            KeepLetters(begin + pos, begin + n);
            return npos;
        }
        char* w = next_;
        for (std::size_t k = pos; k < end; ++k) {
            *w = static_cast<char>(begin[k]);
            w += kLetter[begin[k]];
        }
        Hand(w, sink);
        return end;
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
                if (n == 0 || text[0] != kQuoteByte) {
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
            if (b == kQuoteByte) {
                if (i + 1 < n && text[i + 1] == kQuoteByte) {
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
