// The three stages of plane processing.
#pragma once

#include "rovu_state.h"

#include <cstdint>

namespace rovu {

// Stage 1: the tone-table screen of plane p, in place.
void screen_plane(const State& s, int p, uint8_t* plane);
// Stage 2: the kernel average into smooth_a and the 4 x 3 mean into smooth_b.
void smooth_plane(State& s, int p, const uint8_t* plane);
// Stage 3: thermal history correction, in place.
void thermal_method1(State& s, int p, uint8_t* plane);
void thermal_method2(State& s, int p, uint8_t* plane);

// Double to 32-bit integer toward zero; out of range and NaN give INT32_MIN
// as the processor's conversion does.
inline int32_t trunc_i32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace rovu
