// AVX2 helpers of the thermal rows: eight 32-bit lanes, doubles in two
// halves of four.
#pragma once

#include "stages.h"

#if K72_HAVE_AVX2
#include <immintrin.h>

#include <cstring>

namespace rovu {
#define K72_AVX2 __attribute__((target("avx2")))
inline K72_AVX2 __m256i load_u8x8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline K72_AVX2 __m256i load_i32x8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline K72_AVX2 __m256i gather8(const int32_t* table, __m256i idx) {
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, idx, _mm256_set1_epi32(-1), 4);
}
inline K72_AVX2 __m256d lo_pd(__m256i v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
inline K72_AVX2 __m256d hi_pd(__m256i v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }
// Toward zero, out of range as INT32_MIN, like trunc_i32.
inline K72_AVX2 __m256i trunc8(__m256d lo, __m256d hi) {
  return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}
inline K72_AVX2 __m256d lo_mask(__m256i m) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(m))); }
inline K72_AVX2 __m256d hi_mask(__m256i m) {
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(m, 1)));
}
// Half toward zero of each lane.
inline K72_AVX2 __m256i halve(__m256i s) { return _mm256_srai_epi32(_mm256_add_epi32(s, _mm256_srli_epi32(s, 31)), 1); }
inline K72_AVX2 __m256i abs_diff2(__m256i a, __m256i b) {  // 2 |a - b|
  return _mm256_slli_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, b)), 1);
}

// The eight lanes as plain integers, for table reads by plain loads.
struct Lanes8 {
  uint64_t pair[4];
  uint32_t operator[](int j) const { return static_cast<uint32_t>(pair[j >> 1] >> (32 * (j & 1))); }
};
inline K72_AVX2 Lanes8 lanes8(__m256i v) {
  const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  return {{static_cast<uint64_t>(_mm_cvtsi128_si64(lo)), static_cast<uint64_t>(_mm_extract_epi64(lo, 1)),
           static_cast<uint64_t>(_mm_cvtsi128_si64(hi)), static_cast<uint64_t>(_mm_extract_epi64(hi, 1))}};
}

}  // namespace rovu
#endif
