// Stage 2: neighbourhood averages read through a ring of four rows with a
// zero byte on each side. Row -2 is zero, row -1 repeats row 0, and the rows
// from the last one on read as zero (the last input row is never read).
#include "simd8.h"
#include "stages.h"

#include <cmath>
#include <cstring>

namespace rovu {

namespace {

// The input row r as the averages see it; nullptr for a row of zeros.
const uint8_t* seen_row(const State& s, const uint8_t* plane, int r) {
  if (r < -1) return nullptr;
  if (r <= 0) return plane;
  if (r >= s.y - 1) return nullptr;
  return plane + static_cast<size_t>(r) * s.x;
}

uint8_t* ring_row(const State& s, uint8_t* ring, int r) {
  return ring + static_cast<size_t>((r + 4) & 3) * s.row_stride;
}

void load_row(const State& s, uint8_t* ring, int r, const uint8_t* plane) {
  uint8_t* dst = ring_row(s, ring, r);
  const uint8_t* src = seen_row(s, plane, r);
  dst[0] = 0;
  if (src)
    memcpy(dst + 1, src, s.x);
  else
    memset(dst + 1, 0, s.x);
  dst[s.x + 1] = 0;
}

// Weighted 3 x 3 sum over rows r0..r2 divided by the weight sum. The sum is
// below 2^20 and the divisor below 2^12, so the single-precision quotient
// truncates to the exact integer quotient.
K72_INT_CLONES void kernel_row(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* k, int sum,
                int X, uint8_t* out) {
  if (sum == 0) {
    memset(out, 0, X);
    return;
  }
  const int k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5], k6 = k[6], k7 = k[7], k8 = k[8];
  const float div = static_cast<float>(sum);
  for (int x = 0; x < X; ++x) {
    int n = k0 * r0[x] + k1 * r0[x + 1] + k2 * r0[x + 2] + k3 * r1[x] + k4 * r1[x + 1] + k5 * r1[x + 2] +
            k6 * r2[x] + k7 * r2[x + 1] + k8 * r2[x + 2];
    out[x] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(n) / div));
  }
}

// Plain mean of the 4 x 3 neighbourhood over rows r0..r3.
K72_INT_CLONES void mean_row(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int X, uint8_t* out) {
  for (int x = 0; x < X; ++x) {
    uint16_t n = static_cast<uint16_t>(r0[x] + r0[x + 1] + r0[x + 2] + r1[x] + r1[x + 1] + r1[x + 2] + r2[x] +
                                       r2[x + 1] + r2[x + 2] + r3[x] + r3[x + 1] + r3[x + 2]);
    out[x] = static_cast<uint8_t>(n / 12);
  }
}

#if K72_HAVE_AVX2
// 1 / sum rounded up to the next float above it. For a weighted sum n of
// pixels (at most 255 x sum, sum at most 9 x 255) n times it truncates to the
// integer quotient of n by sum, as the division above does: it is at least
// n / sum, so an exact quotient stays whole, and it exceeds n / sum by less
// than 255 x 2^-21, short of the 1 / sum to the next whole number.
inline float kernel_reciprocal(int sum) {
  return std::nextafter(1.0f / static_cast<float>(sum), 2.0f);
}

// Rows of at least 16 columns go sixteen at a time; the last group ends at
// the row's end and so may cover columns of the one before again, which it
// writes with the same values (the outputs are not inputs).
inline int last_group(int from, int X) { return from + 16 <= X ? from : X - 16; }

// Sixteen 16-bit sums of twelve pixels (at most 3060) divided by 12, as
// bytes: n / 12 for any 16-bit n is (n * 0xAAAB) >> 19.
inline K72_AVX2 __m128i twelfths(__m256i n) {
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<int16_t>(0xAAAB))), 3);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08));
}

// The mean sixteen columns at a time in 16-bit lanes.
K72_AVX2 void mean_row_avx2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int X,
                            uint8_t* out) {
  auto words = [&](const uint8_t* p) K72_AVX2 {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  };
  if (X < 16) return mean_row(r0, r1, r2, r3, X, out);
  for (int from = 0; from < X; from += 16) {
    const int x = last_group(from, X);
    auto column = [&](int dx) K72_AVX2 {
      return _mm256_add_epi16(_mm256_add_epi16(words(r0 + x + dx), words(r1 + x + dx)),
                              _mm256_add_epi16(words(r2 + x + dx), words(r3 + x + dx)));
    };
    const __m256i n = _mm256_add_epi16(_mm256_add_epi16(column(0), column(1)), column(2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), twelfths(n));
  }
}

// Sixteen columns at a time: pairs of 16-bit pixels times pairs of weights
// summed into 32 bits (exact, as the plain sum), then the same
// single-precision quotient truncated.
// With r3 and mean_out, the 4 x 3 mean of the same columns too (as
// mean_row_avx2), from the same loads.
K72_AVX2 void kernel_row_avx2(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* k, int sum,
                              int X, uint8_t* out, const uint8_t* r3 = nullptr, uint8_t* mean_out = nullptr) {
  if (sum == 0) {
    memset(out, 0, X);
    if (mean_out) mean_row_avx2(r0, r1, r2, r3, X, mean_out);
    return;
  }
  auto pair = [&](int lo, int hi) K72_AVX2 { return _mm256_set1_epi32(static_cast<int>((hi << 16) | lo)); };
  const __m256i k01 = pair(k[0], k[1]), k23 = pair(k[2], k[3]), k45 = pair(k[4], k[5]), k67 = pair(k[6], k[7]),
                k8 = pair(k[8], 0);
  const __m256 recip = _mm256_set1_ps(kernel_reciprocal(sum));
  auto words = [&](const uint8_t* p) K72_AVX2 {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  };
  if (X < 16) {
    kernel_row(r0, r1, r2, k, sum, X, out);
    if (mean_out) mean_row(r0, r1, r2, r3, X, mean_out);
    return;
  }
  for (int from = 0; from < X; from += 16) {
    const int x = last_group(from, X);
    const __m256i a0 = words(r0 + x), a1 = words(r0 + x + 1), a2 = words(r0 + x + 2);
    const __m256i b0 = words(r1 + x), b1 = words(r1 + x + 1), b2 = words(r1 + x + 2);
    const __m256i c0 = words(r2 + x), c1 = words(r2 + x + 1), c2 = words(r2 + x + 2);
    const __m256i zero = _mm256_setzero_si256();
    // Columns 0-3 and 8-11 in lo, 4-7 and 12-15 in hi (per 128-bit lane).
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a0, a1), k01);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a0, a1), k01);
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a2, b0), k23));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a2, b0), k23));
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(b1, b2), k45));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(b1, b2), k45));
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(c0, c1), k67));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(c0, c1), k67));
    lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(c2, zero), k8));
    hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(c2, zero), k8));
    const __m256i qlo = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(lo), recip));
    const __m256i qhi = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(hi), recip));
    // Quotients are 0..255; the packs put the columns back in order.
    const __m256i w = _mm256_packus_epi32(qlo, qhi);
    const __m256i b = _mm256_permute4x64_epi64(_mm256_packus_epi16(w, w), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(b));
    if (mean_out) {
      const __m256i n = _mm256_add_epi16(
          _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a0, a1), _mm256_add_epi16(a2, b0)),
                           _mm256_add_epi16(_mm256_add_epi16(b1, b2), _mm256_add_epi16(c0, c1))),
          _mm256_add_epi16(_mm256_add_epi16(c2, words(r3 + x)), _mm256_add_epi16(words(r3 + x + 1), words(r3 + x + 2))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mean_out + x), twelfths(n));
    }
  }
}
#endif

// The kernel average of one row, in the AVX2 form where there is one.
void kernel_any(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2, const uint8_t* k, int sum, int X,
                uint8_t* out) {
#if K72_HAVE_AVX2
  if (cpu_has_avx2()) return kernel_row_avx2(r0, r1, r2, k, sum, X, out);
#endif
  kernel_row(r0, r1, r2, k, sum, X, out);
}

}  // namespace

void smooth_plane(State& s, int p, const uint8_t* plane, int y_begin, int y_end, int part, bool mean) {
  const int X = s.x;
  const uint8_t* k = s.params.plane[p].kernel;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += k[i];
  uint8_t* ring = s.ring + static_cast<size_t>(part) * 4 * s.row_stride;

  // The ring holds rows y-2 .. y+1 at output row y; a band starts with the
  // three rows before its first output row's new one.
  for (int r = y_begin - 2; r <= y_begin; ++r) load_row(s, ring, r, plane);
  for (int y = y_begin; y < y_end; ++y) {
    load_row(s, ring, y + 1, plane);
    const uint8_t* r0 = ring_row(s, ring, y - 2);
    const uint8_t* r1 = ring_row(s, ring, y - 1);
    const uint8_t* r2 = ring_row(s, ring, y);
    const uint8_t* r3 = ring_row(s, ring, y + 1);
    const size_t off = static_cast<size_t>(y) * X;
#if K72_HAVE_AVX2
    if (mean && cpu_has_avx2()) {
      kernel_row_avx2(r0, r1, r2, k, sum, X, s.smooth_a + off, r3, s.smooth_b + off);
      continue;
    }
#endif
    kernel_any(r0, r1, r2, k, sum, X, s.smooth_a + off);
    if (mean) mean_row(r0, r1, r2, r3, X, s.smooth_b + off);
  }
}

void kernel_rows(State& s, int p, const uint8_t* plane, void (*use)(void*, int, const uint8_t*), void* ctx) {
  const int X = s.x;
  const uint8_t* k = s.params.plane[p].kernel;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += k[i];
  uint8_t* ring = s.ring;
  uint8_t* out = s.smooth_a;
  // Output row y reads input rows y-2 .. y, all copied into the ring before
  // row y is handed on (and so before the consumer may change it).
  for (int r = -2; r < 0; ++r) load_row(s, ring, r, plane);
  for (int y = 0; y < s.y; ++y) {
    load_row(s, ring, y, plane);
    kernel_any(ring_row(s, ring, y - 2), ring_row(s, ring, y - 1), ring_row(s, ring, y), k, sum, X, out);
    use(ctx, y, out);
  }
}

}  // namespace rovu
