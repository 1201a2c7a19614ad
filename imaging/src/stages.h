// The three stages of plane processing.
#pragma once

#include "rovu_state.h"

#include <cstdint>

// Hot loops have an AVX2 form chosen at run time on processors that have
// it; it does the same double operations in the same order as the plain
// form (no fused multiply-add), so both give the same bits.
#if defined(__x86_64__)
#define K72_HAVE_AVX2 1
#else
#define K72_HAVE_AVX2 0
#endif

namespace rovu {

// Stages 1, 2 and method 1 take a share of the work (rows or columns); the
// shares are independent.

// Stage 1: the tone-table screen of plane p over rows [y_begin, y_end).
void screen_plane(const State& s, int p, uint8_t* plane, int y_begin, int y_end);
// Stage 2: the kernel average into smooth_a and the 4 x 3 mean into
// smooth_b (when `mean`; only method 2 reads it) over rows [y_begin, y_end),
// with ring `part`.
void smooth_plane(State& s, int p, const uint8_t* plane, int y_begin, int y_end, int part, bool mean);
// Stage 2's kernel average alone, one row at a time from the top, through
// ring 0: each row of it goes to use(ctx, y, row) (the row is s.smooth_a's
// first, valid until the next call), which may then change plane row y.
void kernel_rows(State& s, int p, const uint8_t* plane, void (*use)(void*, int, const uint8_t*), void* ctx);
// Stage 3: thermal history correction, in place; method 1 for column band
// `part`, method 2 over the whole plane.
void thermal_method1(State& s, int p, uint8_t* plane, int part, int parts);
// Stages 2 and 3 with method 1 on one thread in one walk down the plane:
// each kernel row is used while it is still in cache (smooth_a and smooth_b
// are not filled).
void smooth_thermal_method1(State& s, int p, uint8_t* plane);
void thermal_method2(State& s, int p, uint8_t* plane);

// Double to 32-bit integer toward zero; out of range and NaN give INT32_MIN
// as the processor's conversion does.
inline int32_t trunc_i32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Integer loops that the compiler vectorises get an AVX2 copy too.
#if K72_HAVE_AVX2 && !defined(__clang__)
#define K72_INT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define K72_INT_CLONES
#endif

#if K72_HAVE_AVX2
// K72_SCALAR=1 in the environment forces the plain forms (for comparison).
bool cpu_has_avx2();
#endif

}  // namespace rovu
