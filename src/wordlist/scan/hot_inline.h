// ORVEL_HOT_INLINE marks the few functions that run for every 64 bytes or
// word met: always inlined into the loops that call them.
#pragma once

#if defined(__GNUC__)
#define ORVEL_HOT_INLINE [[gnu::always_inline]] inline
#else
#define ORVEL_HOT_INLINE inline
#endif

// ORVEL_NOINLINE keeps a rare path out of such a loop.
#if defined(__GNUC__)
#define ORVEL_NOINLINE [[gnu::noinline]]
#else
#define ORVEL_NOINLINE
#endif
