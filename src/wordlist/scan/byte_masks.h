// Which vector instructions the byte scanners use (the word scanner's
// Classify, the window's line finder), and for NEON the one thing SSE2 has
// and NEON lacks: a bit mask of the bytes a comparison matched.
// ORVEL_PORTABLE_SCAN (the build option ORVEL_SIMD=OFF) takes the plain
// loops on every CPU, so that they stay built and tested.
#pragma once

#include <cstdint>

#if !defined(ORVEL_PORTABLE_SCAN) && defined(__SSE2__)
#define ORVEL_SCAN_SSE2 1
#include <emmintrin.h>
#elif !defined(ORVEL_PORTABLE_SCAN) && defined(__aarch64__) && defined(__ARM_NEON)
#define ORVEL_SCAN_NEON 1
#include <arm_neon.h>
#endif

namespace orvel {

#if defined(ORVEL_SCAN_NEON)
// Each matched byte (0xFF) keeps the weight of its bit within its half.
inline uint8x16_t MaskWeights(uint8x16_t matched) {
    constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};
    return vandq_u8(matched, vld1q_u8(kWeights));
}

// Bit k: byte k of the 16 matched.
inline unsigned MoveMask16(uint8x16_t matched) {
    const uint8x16_t w = MaskWeights(matched);
    return vaddv_u8(vget_low_u8(w)) | (unsigned{vaddv_u8(vget_high_u8(w))} << 8);
}

// Bit 16 * i + k: byte k of m[i]. Three pairwise adds, one on the other,
// sum each eight weights into one byte, in order.
inline std::uint64_t MoveMask64(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
    const uint8x16_t low = vpaddq_u8(MaskWeights(m0), MaskWeights(m1));
    const uint8x16_t high = vpaddq_u8(MaskWeights(m2), MaskWeights(m3));
    const uint8x16_t quarters = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}
#endif

}  // namespace orvel
