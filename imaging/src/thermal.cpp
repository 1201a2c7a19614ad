// Stage 3: thermal history correction along the print direction.
#include "stages.h"

#include <cmath>
#include <cstring>

#if K72_HAVE_AVX2
#include <immintrin.h>
#endif

namespace rovu {

namespace {
constexpr double kOneOver256 = 0.00390625;
constexpr double kOneOver255 = 0.00392156862745098;
}  // namespace

// Method 1: every column carries a heat value g and a correction sum s from
// the top row down. The columns are independent, so the plane is walked row
// by row with the column states kept in the work area. The row loop is
// written without branches so that it vectorises; each lane does the same
// double operations in the same order as the scalar formula.
namespace {

struct Method1Row {
  const uint8_t* arow;
  uint8_t* row;
  uint32_t* heat;
  double* sum;
  const double* t3;     // T3 as doubles
  const int32_t* t2;    // T2 widened
  const int32_t* t1s;   // T1 >> 4
  double Kc, Kd;
  int X;
};

void method1_row(const Method1Row& w, int x) {
  const uint8_t* __restrict arow = w.arow;
  uint8_t* __restrict row = w.row;
  uint32_t* __restrict heat = w.heat;
  double* __restrict sum = w.sum;
  const double Kc = w.Kc, Kd = w.Kd;
  for (; x < w.X; ++x) {
    const int r = arow[x];
    const int v = row[x];
    const uint32_t g = heat[x];
    const double q = static_cast<int>(g) * kOneOver256;
    const double l = q * kOneOver255;
    const double m = Kc * q * l;
    const double h = std::fabs(q - m);
    double o = (r - m) / h;
    o = o > 1.0 ? 1.0 : o;
    o = h > 0.0 ? o : 0.0;
    double sv = sum[x] + o * w.t3[g >> 8] / 32768.0;
    sv = ((sv < 0.0) | (sv > Kd * l)) ? 0.0 : sv;
    const uint32_t gn = (2 * (128 * static_cast<uint32_t>(r) + g)) / 3;
    const int a = (w.t2[gn >> 8] * v) >> 12;
    const int b = w.t1s[r];
    row[x] = static_cast<uint8_t>(static_cast<int>((1.0 - sv) * (a > b ? a : b)));
    heat[x] = gn;
    sum[x] = sv;
  }
}

#if K72_HAVE_AVX2
// Four columns at a time; the same operations in the same order per lane.
__attribute__((target("avx2"))) void method1_row_avx2(const Method1Row& w) {
  const __m256d c256 = _mm256_set1_pd(kOneOver256), c255 = _mm256_set1_pd(kOneOver255);
  const __m256d Kc = _mm256_set1_pd(w.Kc), Kd = _mm256_set1_pd(w.Kd);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), three = _mm256_set1_pd(3.0);
  const __m256d scale = _mm256_set1_pd(32768.0), sign = _mm256_set1_pd(-0.0);
  const __m128i low_bytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  const __m128i every = _mm_set1_epi32(-1), none = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= w.X; x += 4) {
    int32_t a4, v4;
    memcpy(&a4, w.arow + x, 4);
    memcpy(&v4, w.row + x, 4);
    const __m128i r = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(a4));
    const __m128i v = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v4));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.heat + x));
    const __m256d q = _mm256_mul_pd(_mm256_cvtepi32_pd(g), c256);
    const __m256d l = _mm256_mul_pd(q, c255);
    const __m256d m = _mm256_mul_pd(_mm256_mul_pd(Kc, q), l);
    const __m256d h = _mm256_andnot_pd(sign, _mm256_sub_pd(q, m));
    __m256d o = _mm256_div_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(r), m), h);
    o = _mm256_blendv_pd(o, one, _mm256_cmp_pd(o, one, _CMP_GT_OQ));
    o = _mm256_and_pd(o, _mm256_cmp_pd(h, zero, _CMP_GT_OQ));
    const __m256d t3 = _mm256_mask_i32gather_pd(zero, w.t3, _mm_srli_epi32(g, 8), all, 8);
    __m256d sv = _mm256_add_pd(_mm256_loadu_pd(w.sum + x), _mm256_div_pd(_mm256_mul_pd(o, t3), scale));
    const __m256d reset = _mm256_or_pd(_mm256_cmp_pd(sv, zero, _CMP_LT_OQ),
                                       _mm256_cmp_pd(sv, _mm256_mul_pd(Kd, l), _CMP_GT_OQ));
    sv = _mm256_andnot_pd(reset, sv);
    const __m128i twice = _mm_slli_epi32(_mm_add_epi32(_mm_slli_epi32(r, 7), g), 1);
    const __m128i gn = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(twice), three));
    const __m128i a = _mm_srai_epi32(
        _mm_mullo_epi32(_mm_mask_i32gather_epi32(none, w.t2, _mm_srli_epi32(gn, 8), every, 4), v), 12);
    const __m128i b = _mm_mask_i32gather_epi32(none, w.t1s, r, every, 4);
    const __m128i mx = _mm_max_epi32(a, b);
    const __m128i out = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(one, sv), _mm256_cvtepi32_pd(mx)));
    const int32_t bytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(out, low_bytes));
    memcpy(w.row + x, &bytes, 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w.heat + x), gn);
    _mm256_storeu_pd(w.sum + x, sv);
  }
  method1_row(w, x);
}
#endif

}  // namespace

void thermal_method1(State& s, int p, uint8_t* plane) {
  const PlaneParams& pp = s.params.plane[p];
  const int X = s.x, Y = s.y;
  memset(s.work, 0, 6 * static_cast<size_t>(s.work_cols) * sizeof(uint32_t));
  // Heat stays below 65536 (its fixed point is 256 r), so g >> 8 indexes
  // the 256-entry tables directly.
  double t3[256];
  int32_t t2[256], t1s[256];
  for (int i = 0; i < 256; ++i) {
    t3[i] = pp.t3[i];
    t2[i] = pp.t2[i];
    t1s[i] = pp.t1[i] >> 4;
  }
  Method1Row w;
  w.heat = s.work;
  w.sum = reinterpret_cast<double*>(s.work + 2 * static_cast<size_t>(s.work_cols));
  w.t3 = t3;
  w.t2 = t2;
  w.t1s = t1s;
  w.Kc = pp.c / 4096.0;
  w.Kd = pp.d / 4096.0;
  w.X = X;
#if K72_HAVE_AVX2
  const bool avx2 = cpu_has_avx2();
#endif
  for (int y = 0; y < Y; ++y) {
    w.row = plane + static_cast<size_t>(y) * X;
    w.arow = s.smooth_a + static_cast<size_t>(y) * X;
#if K72_HAVE_AVX2
    if (avx2) {
      method1_row_avx2(w);
      continue;
    }
#endif
    method1_row(w, 0);
  }
}

// Method 2: two banks of per-column state (history o, temperature t, last
// level m); each row reads the previous row's bank and writes its own.
void thermal_method2(State& s, int p, uint8_t* plane) {
  const PlaneParams& pp = s.params.plane[p];
  const RovuParams& pr = s.params;
  const int X = s.x, Y = s.y;
  const size_t cols = static_cast<size_t>(s.work_cols);
  memset(s.work, 0, 6 * cols * sizeof(uint32_t));
  const double Kc = pp.c / 4096.0, U = pp.d * 0.5;
  const double E = pr.e / 4096.0, Fx = pr.f / 4096.0, G = pr.g / 4096.0, H = pr.h / 4096.0;
  const double out_scale = (1.0 - s.head_coef) * 255.0;
  const int16_t* T3 = pp.t3;
  State::PowEntry* cache = s.pow_cache;
  memset(cache, 0, State::kPowCacheSize * sizeof(State::PowEntry));

  for (int y = 0; y < Y; ++y) {
    uint32_t* cur = s.work + static_cast<size_t>(y & 1) * 3 * cols;
    const uint32_t* prev = s.work + static_cast<size_t>((y + 1) & 1) * 3 * cols;
    const uint32_t *K0p = prev, *K1p = prev + cols, *K2p = prev + 2 * cols;
    uint32_t *K0 = cur, *K1 = cur + cols, *K2 = cur + 2 * cols;
    uint8_t* row = plane + static_cast<size_t>(y) * X;
    const size_t off = static_cast<size_t>(y) * X;
    const uint8_t* arow = s.smooth_a + off;
    const uint8_t* brow = s.smooth_b + off;
    for (int x = 0; x < X; ++x) {
      const int v = brow[x], w = arow[x], z = row[x];
      int32_t o = static_cast<int32_t>(K0p[x]);
      int t = static_cast<int>(K1p[x]);
      const int m = static_cast<int>(K2p[x]);
      if (std::abs(t - v) >= U) {
        int tn = t + 7 * v;
        tn = tn >= 2048 ? 255 : tn / 8;
        // A zero scale at the old temperature leaves no history to carry.
        o = T3[t] == 0 ? 0 : trunc_i32(static_cast<double>(T3[tn]) * o * (v < tn ? H : G) / T3[t]);
        t = tn;
      }
      int32_t ol = o, orr = o;
      if (x > 0 && std::abs(v - static_cast<int>(K1p[x - 1])) < U)
        ol = static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(K0p[x - 1])) + o) / 2);
      if (x < X - 1 && std::abs(v - static_cast<int>(K1p[x + 1])) < U)
        orr = static_cast<int32_t>((static_cast<int64_t>(static_cast<int32_t>(K0p[x + 1])) + o) / 2);
      int n = static_cast<int16_t>((static_cast<int64_t>(ol) + orr) / 2);
      const int top = T3[t] - 1;
      if (top < 0 || n < 0)
        n = 0;
      else if (n > top)
        n = top;
      K0[x] = static_cast<uint32_t>(n + 1);
      K1[x] = static_cast<uint32_t>(t);
      // With a zero scale n is 0, so the remaining fraction is whole.
      double P = 1.0;
      if (T3[t] != 0) {
        const uint32_t key = static_cast<uint32_t>(static_cast<uint16_t>(T3[t])) << 16 | static_cast<uint32_t>(n);
        State::PowEntry& e = cache[(key * 2654435761u) >> 20];
        if (e.key != key) {
          e.key = key;
          e.value = std::pow(1.0 - static_cast<double>(n) / T3[t], Fx);
        }
        P = e.value;
      }
      const double factor = (1.0 - E) + (E + Kc) * (1.0 - P);
      int i = trunc_i32(factor * (m + 7 * w) * 0.125);
      if (i > 255 || i < 0) i = 255;
      K2[x] = static_cast<uint32_t>(i);
      const int a = (pp.t2[i] * z) >> 12;
      const int b = pp.t1[i] >> 4;
      row[x] = static_cast<uint8_t>(trunc_i32(out_scale * (a > b ? a : b) * kOneOver255));
    }
  }
}

}  // namespace rovu
