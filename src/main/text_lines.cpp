/*
 * Cuts a UTF-8 text into lines in one pass and afterwards answers from the stored byte offsets. A
 * fast search proposes bytes that may start a break, and the constructor confirms each by the
 * bytes that follow, recording where every line starts and ends. The two offset lists grow in
 * step, so one index serves both, and the lookups return views into the text held here without
 * copying.
 */
#include "main/text_lines.h"

#include <stdexcept>

#include "wordlist/scan/byte_masks.h"
#include "wordlist/scan/padded_word_scanner.h"

namespace orvel {
namespace {

// Whether byte b can start a break: CR, LF, or the lead byte of U+2029
// (E2 80 A9) or of U+FDD0 and U+FDD1 (EF B7 90, EF B7 91).
constexpr bool MayBreak(unsigned char b) {
    return b == '\n' || b == '\r' || b == 0xE2 || b == 0xEF;
}

// The first position from i on where a break may start; n when none.
std::size_t NextCandidate(const unsigned char* p, std::size_t i, std::size_t n) {
#if defined(ORVEL_SCAN_SSE2)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i e2 = _mm_set1_epi8(static_cast<char>(0xE2));
    const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
    // Only whole groups of 16 bytes are loaded, so no load reads past n; the byte loop at the end
    // takes the remainder.
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, lf), _mm_cmpeq_epi8(b, cr)),
                         _mm_or_si128(_mm_cmpeq_epi8(b, e2), _mm_cmpeq_epi8(b, ef)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            // Bit k of the mask stands for byte i + k, so the lowest set bit is the earliest
            // candidate.
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
        }
    }
#elif defined(ORVEL_SCAN_NEON)
    const uint8x16_t lf = vdupq_n_u8('\n');
    const uint8x16_t cr = vdupq_n_u8('\r');
    const uint8x16_t e2 = vdupq_n_u8(0xE2);
    const uint8x16_t ef = vdupq_n_u8(0xEF);
    for (; i + 16 <= n; i += 16) {
        const uint8x16_t b = vld1q_u8(p + i);
        const uint8x16_t hit = vorrq_u8(vorrq_u8(vceqq_u8(b, lf), vceqq_u8(b, cr)),
                                        vorrq_u8(vceqq_u8(b, e2), vceqq_u8(b, ef)));
        if (vmaxvq_u8(hit) != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(MoveMask16(hit)));
        }
    }
#endif
    for (; i < n; ++i) {
        if (MayBreak(p[i])) {
            return i;
        }
    }
    return n;
}

}  // namespace

TextLines::TextLines(std::string text) : text_(std::move(text)) {
    const std::size_t n = text_.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t start = 0;
    for (std::size_t i = NextCandidate(p, 0, n); i < n; i = NextCandidate(p, i, n)) {
        std::size_t length = 0;  // of the break at i
        if (p[i] == '\r') {
            // CR LF counts as one break: "a\r\nb" gives lines at 0 to 1 and 3 to 4, with no empty
            // line between.
            length = i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        } else if (p[i] == '\n') {
            length = 1;
        } else if (i + 2 < n &&
                   ((p[i] == 0xE2 && p[i + 1] == 0x80 && p[i + 2] == 0xA9) ||
                    (p[i] == 0xEF && p[i + 1] == 0xB7 && (p[i + 2] == 0x90 || p[i + 2] == 0x91)))) {
            length = 3;
            onlyLineBreaks_ = false;
        } else {
            // The lead byte belongs to another character, such as E2 82 AC. Without this step the
            // search would return the same i forever.
            ++i;
            continue;
        }
        starts_.push_back(start);
        ends_.push_back(i);
        start = i + length;
        i = start;
    }
    // The rest after the last break is a line too, even when empty, so the lists are never empty.
    starts_.push_back(start);
    ends_.push_back(n);
    if (starts_.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("too many lines");
    }
}

std::string_view TextLines::Line(std::int32_t index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    const auto i = static_cast<std::size_t>(index);
    return std::string_view(text_).substr(starts_[i], ends_[i] - starts_[i]);
}

// The bytes of the break after the line count towards the padding. Unlike Line, this does not
// check the index.
bool TextLines::PaddedAfter(std::int32_t last) const {
    return ends_[static_cast<std::size_t>(last)] + PaddedWordScanner::kPadding <= text_.size();
}

std::string_view TextLines::Span(std::int32_t first, std::int32_t last) const {
    const std::size_t from = starts_[static_cast<std::size_t>(first)];
    return std::string_view(text_).substr(from, ends_[static_cast<std::size_t>(last)] - from);
}

}  // namespace orvel
