// Stage 3, method 1: thermal history correction from a heat value per column.
#include "parallel.h"
#include "simd8.h"

#include <cmath>
#include <cstring>

namespace rovu {

namespace {
constexpr double kOneOver256 = 0.00390625;
constexpr double kOneOver255 = 0.00392156862745098;
}  // namespace

// Every column carries a heat value g and a correction sum s from the top
// row down. The columns are independent, so the plane is walked row by row
// with the column states kept in the work area (g in the first array, s as
// doubles over the next two).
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
// Eight columns at a time (doubles in two halves); the same operations in
// the same order per lane.
K72_AVX2 void method1_row_avx2(const Method1Row& w) {
  const __m256d c256 = _mm256_set1_pd(kOneOver256), c255 = _mm256_set1_pd(kOneOver255);
  const __m256d Kc = _mm256_set1_pd(w.Kc), Kd = _mm256_set1_pd(w.Kd);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const __m256 three = _mm256_set1_ps(3.0f);
  // Dividing by 32768 and multiplying by 2^-15 scale the same rounded
  // product exactly, so they give the same bits.
  const __m256d inv_scale = _mm256_set1_pd(1.0 / 32768.0), sign = _mm256_set1_pd(-0.0);
  const __m128i low_bytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const uint8_t* const arow = w.arow;
  uint8_t* const row = w.row;
  uint32_t* const heat = w.heat;
  double* const sum = w.sum;
  const double* const t3 = w.t3;
  const int32_t *const t2 = w.t2, *const t1s = w.t1s;
  // Heat g (also at g_at) and correction sum s of one half (four lanes).
  // Table entries are read one by one: on some processors (AMD's) a gather
  // costs more than the plain loads.
  auto half = [&](__m128i g, __m128i r, double* s_at, const uint32_t* g_at) K72_AVX2 {
    const __m256d q = _mm256_mul_pd(_mm256_cvtepi32_pd(g), c256);
    const __m256d l = _mm256_mul_pd(q, c255);
    const __m256d m = _mm256_mul_pd(_mm256_mul_pd(Kc, q), l);
    const __m256d h = _mm256_andnot_pd(sign, _mm256_sub_pd(q, m));
    __m256d o = _mm256_div_pd(_mm256_sub_pd(_mm256_cvtepi32_pd(r), m), h);
    o = _mm256_blendv_pd(o, one, _mm256_cmp_pd(o, one, _CMP_GT_OQ));
    o = _mm256_and_pd(o, _mm256_cmp_pd(h, zero, _CMP_GT_OQ));
    const __m256d t3g = _mm256_setr_pd(t3[g_at[0] >> 8], t3[g_at[1] >> 8], t3[g_at[2] >> 8], t3[g_at[3] >> 8]);
    __m256d sv = _mm256_add_pd(_mm256_loadu_pd(s_at), _mm256_mul_pd(_mm256_mul_pd(o, t3g), inv_scale));
    const __m256d reset =
        _mm256_or_pd(_mm256_cmp_pd(sv, zero, _CMP_LT_OQ), _mm256_cmp_pd(sv, _mm256_mul_pd(Kd, l), _CMP_GT_OQ));
    sv = _mm256_andnot_pd(reset, sv);
    _mm256_storeu_pd(s_at, sv);
    return sv;
  };
  int x = 0;
  for (; x + 8 <= w.X; x += 8) {
    const __m256i r = load_u8x8(arow + x), v = load_u8x8(row + x);
    const __m256i g = load_i32x8(heat + x);
    const __m256d sv_lo = half(_mm256_castsi256_si128(g), _mm256_castsi256_si128(r), sum + x, heat + x);
    const __m256d sv_hi =
        half(_mm256_extracti128_si256(g, 1), _mm256_extracti128_si256(r, 1), sum + x + 4, heat + x + 4);
    const __m256i twice = _mm256_slli_epi32(_mm256_add_epi32(_mm256_slli_epi32(r, 7), g), 1);
    // twice < 2^18, so the single-precision quotient truncates to twice / 3.
    const __m256i gn = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(twice), three));
    // The new heat is stored first and read back lane by lane as the T2
    // index (the halves above have read the old one).
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(heat + x), gn);
    const uint32_t* gn_at = heat + x;
    const uint8_t* r_at = arow + x;
    const __m256i t2g = _mm256_setr_epi32(t2[gn_at[0] >> 8], t2[gn_at[1] >> 8], t2[gn_at[2] >> 8], t2[gn_at[3] >> 8],
                                          t2[gn_at[4] >> 8], t2[gn_at[5] >> 8], t2[gn_at[6] >> 8], t2[gn_at[7] >> 8]);
    const __m256i t1r = _mm256_setr_epi32(t1s[r_at[0]], t1s[r_at[1]], t1s[r_at[2]], t1s[r_at[3]], t1s[r_at[4]],
                                          t1s[r_at[5]], t1s[r_at[6]], t1s[r_at[7]]);
    const __m256i a = _mm256_srai_epi32(_mm256_mullo_epi32(t2g, v), 12);
    const __m256i mx = _mm256_max_epi32(a, t1r);
    // Toward zero (out of range as INT32_MIN), then the low byte of each.
    const __m128i out_lo = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(one, sv_lo), lo_pd(mx)));
    const __m128i out_hi = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(one, sv_hi), hi_pd(mx)));
    const __m128i bytes =
        _mm_unpacklo_epi32(_mm_shuffle_epi8(out_lo, low_bytes), _mm_shuffle_epi8(out_hi, low_bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), bytes);
  }
  method1_row(w, x);
}
#endif

// The column states and widened tables of one column band [x0, x1).
struct Method1Band {
  double t3[256];
  int32_t t2[256], t1s[256];
  Method1Row w;
  bool avx2;

  Method1Band(const Method1Band&) = delete;  // w points into this object
  Method1Band(State& s, int p, int x0, int x1) {
    const PlaneParams& pp = s.params.plane[p];
    uint32_t* heat = s.work;
    double* sum = reinterpret_cast<double*>(s.work + 2 * static_cast<size_t>(s.work_cols));
    memset(heat + x0, 0, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    memset(sum + x0, 0, static_cast<size_t>(x1 - x0) * sizeof(double));
    // Heat stays below 65536 (its fixed point is 256 r), so g >> 8 indexes
    // the 256-entry tables directly.
    for (int i = 0; i < 256; ++i) {
      t3[i] = pp.t3[i];
      t2[i] = pp.t2[i];
      t1s[i] = pp.t1[i] >> 4;
    }
    w.heat = heat + x0;
    w.sum = sum + x0;
    w.t3 = t3;
    w.t2 = t2;
    w.t1s = t1s;
    w.Kc = pp.c / 4096.0;
    w.Kd = pp.d / 4096.0;
    w.X = x1 - x0;
#if K72_HAVE_AVX2
    avx2 = cpu_has_avx2();
#else
    avx2 = false;
#endif
  }

  // One row of the band: row and arow point at the band's first column.
  void run(uint8_t* row, const uint8_t* arow) {
    w.row = row;
    w.arow = arow;
#if K72_HAVE_AVX2
    if (avx2) {
      method1_row_avx2(w);
      return;
    }
#endif
    method1_row(w, 0);
  }
};

}  // namespace

void thermal_method1(State& s, int p, uint8_t* plane, int part, int parts) {
  const int X = s.x, Y = s.y;
  int x0, x1;
  band(X, part, parts, 8, x0, x1);
  if (x0 >= x1) return;
  Method1Band b(s, p, x0, x1);
  for (int y = 0; y < Y; ++y) {
    const size_t off = static_cast<size_t>(y) * X + x0;
    b.run(plane + off, s.smooth_a + off);
  }
}

void smooth_thermal_method1(State& s, int p, uint8_t* plane) {
  struct Walk {
    Method1Band b;
    uint8_t* plane;
    int X;
    Walk(State& s, int p, uint8_t* plane) : b(s, p, 0, s.x), plane(plane), X(s.x) {}
  } walk(s, p, plane);
  kernel_rows(
      s, p, plane,
      [](void* ctx, int y, const uint8_t* arow) {
        Walk& w = *static_cast<Walk*>(ctx);
        w.b.run(w.plane + static_cast<size_t>(y) * w.X, arow);
      },
      &walk);
}

}  // namespace rovu
