// Separation of the page raster into the four ink planes inside the disc
// (or card) mask, and the fixed values of the masked parts.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "page_image.h"
#include "parallel.h"
#include "simd_choice.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define K72_SEPARATION_AVX2 1
#else
#define K72_SEPARATION_AVX2 0
#endif
#include "settings_readers.h"
#include "settings_store.h"

namespace {

constexpr double kByteToUnit = 0.00392156862745098;  // 1/255 as the printer's arithmetic has it
constexpr LONG kCentreColumn = 1020;
constexpr LONG kCentreRow = 1024;
constexpr LONG kPrintRadius = 972;
constexpr LONG kCardStraight = 866;  // rows with |y| up to here have the full half-width
constexpr LONG kCardCorner = 158;    // radius of the card's rounded corners
constexpr LONG kTestOuterRadius = 945;
constexpr LONG kTestHoleRadius = 165;
// Any hole radius at or above this covers the whole raster.
constexpr LONG kRadiusLimit = 4096;
// Fewest rows a band of the separation is given.
constexpr int kMinBandRows = 64;

// floor(sqrt(r^2 - y^2)), 0 when r^2 < y^2.
LONG half_chord(LONG r, LONG y) {
  const long long radicand = static_cast<long long>(r) * r - static_cast<long long>(y) * y;
  return radicand > 0 ? static_cast<LONG>(std::floor(std::sqrt(static_cast<double>(radicand)))) : 0;
}

LONG card_half_width(LONG y) {
  const LONG ay = y < 0 ? -y : y;
  if (ay <= kCardStraight) return kPrintRadius;
  return kPrintRadius - kCardCorner + half_chord(kCardCorner, ay - kCardStraight);
}

// Balance applied to each curve once, so a pixel costs table lookups.
struct Curves {
  BYTE yellow[256], magenta[256], cyan[256];
  BYTE black[256];      // curve 3 at the black balance (monochrome)
  BYTE blackFull[256];  // curve 3 at 100 (colour ribbon, profile)
};

void build_curves(const SeparationParams& p, Curves& c) {
  for (int v = 0; v < 256; ++v) {
    c.cyan[v] = apply_balance(p.gamma[v], p.adjustCyan);
    c.magenta[v] = apply_balance(p.gamma[256 + v], p.adjustMagenta);
    c.yellow[v] = apply_balance(p.gamma[512 + v], p.adjustYellow);
    c.black[v] = apply_balance(p.gamma[768 + v], p.adjustBlack);
    c.blackFull[v] = apply_balance(p.gamma[768 + v], 100);
  }
}

// The curves of the profile method widened to 32 bits, for the gathers of
// its AVX2 form.
struct WideCurves {
  int32_t cyan[256], magenta[256], yellow[256], black[256];
};

struct Job {
  const SeparationParams* p;
  const Curves* c;
  const BYTE* input;
  PlaneSet* planes;
  double monoExponent;
  const WideCurves* wide;  // set when the profile method's AVX2 form runs
};

// Monochrome: only the black plane, from the pixel's lightness.
void mono_pixel(const Job& job, DWORD i) {
  const BYTE* px = job.input + 3 * static_cast<size_t>(i);
  const BYTE b = px[0], g = px[1], r = px[2];
  BYTE* p3 = job.planes->plane[3] + i;
  switch (job.p->testPattern) {
    case NCA_BD_COLOR_ADJUST:
      *p3 = (r == g && g == b) ? static_cast<BYTE>(255 - b) : 0;
      return;
    case NCA_BD_MAINTENANCE:
      for (LPBYTE plane : job.planes->plane) plane[i] = 0;
      if (b & 8) *p3 = 255;
      return;
    default: {
      const double l = (0.298912 * r + 0.586611 * g + 0.114478 * b) * kByteToUnit;
      double v = (1 - std::pow(l, job.monoExponent)) * 255 + 0.5;
      if (!(v >= 0)) v = 0;
      if (v > 255) v = 255;
      *p3 = job.c->black[static_cast<int>(v)];
    }
  }
}

// Profile: the CMYK raster through the curves.
void profile_pixel(const Job& job, DWORD i) {
  const BYTE* px = job.input + 4 * static_cast<size_t>(i);
  PlaneSet* ps = job.planes;
  ps->plane[2][i] = job.c->cyan[px[0]];
  ps->plane[1][i] = job.c->magenta[px[1]];
  ps->plane[0][i] = job.c->yellow[px[2]];
  if (job.p->ribbon == RIBBON_PHOTO) apply_strong_black(ps, i, job.p->strongBlack);
  else if (job.p->ribbon == RIBBON_COLOR) ps->plane[3][i] = job.c->blackFull[px[3]];
}

// Direct: the complements of red, green and blue as cyan, magenta, yellow.
void direct_pixel(const Job& job, DWORD i) {
  const BYTE* px = job.input + 3 * static_cast<size_t>(i);
  const BYTE b = px[0], g = px[1], r = px[2];
  PlaneSet* ps = job.planes;
  BYTE& p0 = ps->plane[0][i];
  BYTE& p1 = ps->plane[1][i];
  BYTE& p2 = ps->plane[2][i];
  BYTE& p3 = ps->plane[3][i];
  p2 = job.c->cyan[255 - r];
  p1 = job.c->magenta[255 - g];
  p0 = job.c->yellow[255 - b];
  const DWORD ribbon = job.p->ribbon;
  switch (job.p->testPattern) {
    case NCA_BD_COLOR_ADJUST:
      // Greys print on the black panel where the ribbon has one.
      if (p0 == p1 && p1 == p2) {
        if (ribbon == RIBBON_COLOR) p3 = p0;
        if (ribbon != RIBBON_MONO) p0 = p1 = p2 = 0;
      }
      return;
    case NCA_BD_MAINTENANCE:
      // Each pixel is a mask of ink planes.
      p0 = p1 = p2 = p3 = 0;
      if (b & 8) p3 = 255;
      if (b & 4) p0 = 255;
      if (b & 2) p1 = 255;
      if (b & 1) p2 = 255;
      return;
    default:
      if (ribbon == RIBBON_PHOTO) apply_strong_black(ps, i, job.p->strongBlack);
      else if (ribbon == RIBBON_COLOR) p3 = (p0 == 255 && p1 == 255 && p2 == 255) ? 255 : 0;
  }
}

template <void (*Pixel)(const Job&, DWORD)>
void separate_span(const Job& job, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) Pixel(job, i);
  if (job.p->ribbon == RIBBON_COLOR_P && last > first)
    std::memset(job.planes->plane[3] + first, job.p->primerFill, last - first);
}

#if K72_SEPARATION_AVX2
bool avx2_allowed() {
  static const bool allowed = !rovu::scalar_forced() && __builtin_cpu_supports("avx2");
  return allowed;
}

// Eight pixels at a time of profile_span's loop from i, as far as whole
// groups of eight go; returns where it stopped. Each 32-bit lane holds one
// CMYK pixel; the four curve values are gathered, put back into the lane's
// bytes, grouped by channel and stored as eight bytes a plane.
__attribute__((target("avx2"))) DWORD profile_run_avx2(const WideCurves& w, const BYTE* input, BYTE* p0, BYTE* p1,
                                                       BYTE* p2, BYTE* p3, DWORD i, DWORD last, bool black) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256i by_channel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; i + 8 <= last; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(input + 4 * static_cast<size_t>(i)));
    const __m256i c = _mm256_i32gather_epi32(w.cyan, _mm256_and_si256(v, low), 4);
    const __m256i m = _mm256_i32gather_epi32(w.magenta, _mm256_and_si256(_mm256_srli_epi32(v, 8), low), 4);
    const __m256i y = _mm256_i32gather_epi32(w.yellow, _mm256_and_si256(_mm256_srli_epi32(v, 16), low), 4);
    __m256i r = _mm256_or_si256(c, _mm256_or_si256(_mm256_slli_epi32(m, 8), _mm256_slli_epi32(y, 16)));
    if (black) {
      const __m256i k = _mm256_i32gather_epi32(w.black, _mm256_srli_epi32(v, 24), 4);
      r = _mm256_or_si256(r, _mm256_slli_epi32(k, 24));
    }
    // [c0..c7 m0..m7 | y0..y7 k0..k7]
    r = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(r, by_channel), halves);
    const __m128i cm = _mm256_castsi256_si128(r), yk = _mm256_extracti128_si256(r, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p2 + i), cm);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p1 + i), _mm_unpackhi_epi64(cm, cm));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p0 + i), yk);
    if (black) _mm_storel_epi64(reinterpret_cast<__m128i*>(p3 + i), _mm_unpackhi_epi64(yk, yk));
  }
  return i;
}
#endif

// profile_pixel for the ribbons without strong black, with the tables and
// planes held in locals: byte stores may alias anything, so the general
// form reloads them for every pixel.
void profile_span(const Job& job, DWORD first, DWORD last) {
  const DWORD ribbon = job.p->ribbon;
  if (ribbon == RIBBON_PHOTO) {
    separate_span<profile_pixel>(job, first, last);
    return;
  }
  const Curves c = *job.c;
  BYTE* __restrict p0 = job.planes->plane[0];
  BYTE* __restrict p1 = job.planes->plane[1];
  BYTE* __restrict p2 = job.planes->plane[2];
  BYTE* __restrict p3 = job.planes->plane[3];
  const bool black = ribbon == RIBBON_COLOR;
  DWORD from = first;
#if K72_SEPARATION_AVX2
  if (job.wide) from = profile_run_avx2(*job.wide, job.input, p0, p1, p2, p3, first, last, black);
#endif
  const BYTE* __restrict px = job.input + 4 * static_cast<size_t>(from);
  for (DWORD i = from; i < last; ++i, px += 4) {
    p2[i] = c.cyan[px[0]];
    p1[i] = c.magenta[px[1]];
    p0[i] = c.yellow[px[2]];
    if (black) p3[i] = c.blackFull[px[3]];
  }
  if (ribbon == RIBBON_COLOR_P && last > first) std::memset(p3 + first, job.p->primerFill, last - first);
}

typedef void (*SpanFn)(const Job&, DWORD, DWORD);

void fill_span(PlaneSet* ps, DWORD first, DWORD last, BYTE colours, BYTE black) {
  if (last <= first) return;
  for (int p = 0; p < 3; ++p) std::memset(ps->plane[p] + first, colours, last - first);
  std::memset(ps->plane[3] + first, black, last - first);
}

// True when the separated spans write all four planes: then only the parts
// of a row outside the outline need clearing.
bool spans_write_every_plane(const SeparationParams& p) {
  if (p.ribbon != RIBBON_COLOR && p.ribbon != RIBBON_COLOR_P) return false;
  return p.kind == SEPARATE_PROFILE || (p.kind == SEPARATE_DIRECT && p.testPattern == NCA_BD_NONE);
}

void clear_span(PlaneSet* ps, DWORD first, DWORD last) {
  if (last <= first) return;
  for (LPBYTE plane : ps->plane) std::memset(plane + first, 0, last - first);
}

// Rows [first, last) of the planes: cleared, then each span separated or
// given its fixed values.
void separate_rows(const SeparationParams& p, const Job& job, SpanFn separate, PlaneSet* pPlanes, LONG first,
                   LONG last) {
  const bool whole_rows = !spans_write_every_plane(p);
  if (whole_rows) clear_span(pPlanes, static_cast<DWORD>(first) * PLANE_WIDTH, static_cast<DWORD>(last) * PLANE_WIDTH);
  const LONG c = kCentreColumn, w = static_cast<LONG>(PLANE_WIDTH);
  for (LONG j = first; j < last; ++j) {
    const LONG y = kCentreRow - j;
    const LONG m = card_half_width(y);
    const DWORD row = static_cast<DWORD>(j) * PLANE_WIDTH;
    if (p.mask.card) {
      // Outside the outline stays 0.
      if (!whole_rows) {
        clear_span(pPlanes, row, row + static_cast<DWORD>(c - m));
        clear_span(pPlanes, row + static_cast<DWORD>(c + m), row + static_cast<DWORD>(w));
      }
      separate(job, row + static_cast<DWORD>(c - m), row + static_cast<DWORD>(c + m));
      continue;
    }
    const LONG a0 = half_chord(kPrintRadius, y), a1 = half_chord(p.mask.r1, y), a2 = half_chord(p.mask.r2, y);
    // Each span ends at its boundary or where the previous one ended,
    // whichever is further right, and never beyond the row.
    const LONG bounds[8] = {c - m, c - a0, c - a1, c - a2, c + a2, c + a1, c + a0, c + m};
    DWORD end[8];
    LONG prev = 0;
    for (int k = 0; k < 8; ++k) {
      LONG e = bounds[k] > prev ? bounds[k] : prev;
      if (e > w) e = w;
      end[k] = row + static_cast<DWORD>(e);
      prev = e;
    }
    const BYTE margin = j < p.preheatLine ? p.preheatPower : p.fill[2];
    // [row, end[0]) and [end[7], row + w) are outside the outline: 0; the
    // spans between them cover the rest of the row.
    if (!whole_rows) {
      clear_span(pPlanes, row, end[0]);
      clear_span(pPlanes, end[7], row + static_cast<DWORD>(w));
    }
    fill_span(pPlanes, end[0], end[1], margin, p.fill[4]);
    fill_span(pPlanes, end[1], end[2], p.fill[1], p.fill[4]);
    separate(job, end[2], end[3]);
    fill_span(pPlanes, end[3], end[4], p.fill[0], 0);
    separate(job, end[4], end[5]);
    fill_span(pPlanes, end[5], end[6], p.fill[1], p.fill[4]);
    fill_span(pPlanes, end[6], end[7], margin, p.fill[4]);
  }
}

}  // namespace

void init_plane_set(PlaneSet* pPlanes, LPBYTE pBuffer) {
  for (int p = 0; p < 4; ++p) pPlanes->plane[p] = pBuffer + static_cast<size_t>(p) * PLANE_SPACING;
}

BYTE apply_balance(BYTE v, DWORD percent) {
  if (v == 0) return 0;
  double x = v * kByteToUnit;
  const LONG p = static_cast<LONG>(percent);
  if (p != 100 && p != 0) x = x + (p - 100) * 0.01;
  const double scaled = x * 255;
  if (!(scaled > 0)) return 0;
  if (scaled >= 255) return 255;
  return static_cast<BYTE>(scaled);
}

void apply_strong_black(PlaneSet* pPlanes, DWORD index, DWORD mode) {
  BYTE* p[4];
  for (int k = 0; k < 4; ++k) p[k] = pPlanes->plane[k] + index;
  const bool allFull = *p[0] == 255 && *p[1] == 255 && *p[2] == 255;
  switch (mode) {
    case STRONG_BLACK_NONE:
      *p[3] = 0;
      break;
    case STRONG_BLACK_K1:
      *p[3] = allFull ? 255 : 0;
      break;
    case STRONG_BLACK_K2:
      *p[3] = allFull ? 255 : 0;
      if (allFull) *p[0] = *p[1] = *p[2] = 0;
      break;
    default:
      break;
  }
}

MaskGeometry page_mask_geometry(DWORD OutsideDiameter, DWORD InsideDiameter, int card, DWORD testPattern) {
  MaskGeometry g;
  g.card = card;
  if (testPattern != NCA_BD_NONE) {
    g.r1 = kTestOuterRadius;
    g.r2 = kTestHoleRadius;
    return g;
  }
  const DWORD r1 = OutsideDiameter / 2, r2 = InsideDiameter / 2;
  g.r1 = r1 < static_cast<DWORD>(kPrintRadius) ? static_cast<LONG>(r1) : kPrintRadius;
  g.r2 = r2 < static_cast<DWORD>(kRadiusLimit) ? static_cast<LONG>(r2) : kRadiusLimit;
  return g;
}

BOOL separation_fills(SeparationParams* pParams, const ci_ribbon_dr rbn[4], DWORD ribbon) {
  if (!rbn || ribbon > RIBBON_COLOR_P) return FALSE;
  const ci_ribbon_dr& block = rbn[ribbon];
  for (int k = 0; k < 5; ++k) pParams->fill[k] = static_cast<BYTE>(block.fill[k]);
  pParams->preheatPower = static_cast<BYTE>(block.preheatPower);
  pParams->preheatLine = block.preheatLine;
  pParams->primerFill = static_cast<BYTE>(rbn[RIBBON_COLOR_P].fill[4]);
  return TRUE;
}

DWORD separate_planes(const SeparationParams* pParams, const BYTE* pInput, PlaneSet* pPlanes) {
  const SeparationParams& p = *pParams;
  Curves curves;
  build_curves(p, curves);
  Job job{pParams, &curves, pInput, pPlanes, p.monoGamma * 0.01, nullptr};
#if K72_SEPARATION_AVX2
  WideCurves wide;
  if (p.kind == SEPARATE_PROFILE && p.ribbon != RIBBON_PHOTO && avx2_allowed()) {
    for (int v = 0; v < 256; ++v) {
      wide.cyan[v] = curves.cyan[v];
      wide.magenta[v] = curves.magenta[v];
      wide.yellow[v] = curves.yellow[v];
      wide.black[v] = curves.blackFull[v];
    }
    job.wide = &wide;
  }
#endif
  SpanFn separate = p.kind == SEPARATE_MONO      ? separate_span<mono_pixel>
                    : p.kind == SEPARATE_PROFILE ? profile_span
                                                 : separate_span<direct_pixel>;
  // Each row is separated on its own, so bands of rows run side by side on
  // the imaging threads; the bytes do not depend on the split.
  const int most = static_cast<int>(PLANE_HEIGHT) / kMinBandRows;
  const int wanted = rovu::thread_setting();
  rovu::run_chunks(wanted < most ? wanted : most, static_cast<int>(PLANE_HEIGHT), kMinBandRows,
                   [&](int first, int last, int) { separate_rows(p, job, separate, pPlanes, first, last); });
  return PLANE_SIZE;
}

DWORD get_image_data(int kind, PPDEV pPDev, const BYTE* pInput, PlaneSet* pPlanes, DWORD ribbon, DWORD strongBlack,
                     DWORD testPattern, LONG monoGamma, const ci_ribbon_dr rbn[4]) {
  if (!pPDev->gamma_tbl || !pInput || !pPlanes) return 0;
  SeparationParams p{};
  if (!separation_fills(&p, rbn, ribbon)) return 0;
  p.kind = kind;
  p.ribbon = ribbon;
  p.strongBlack = strongBlack;
  p.testPattern = testPattern;
  p.monoGamma = monoGamma;
  p.gamma = static_cast<const BYTE*>(pPDev->gamma_tbl);
  p.adjustYellow = pPDev->AdjustYellow;
  p.adjustMagenta = pPDev->AdjustMagenta;
  p.adjustCyan = pPDev->AdjustCyan;
  p.adjustBlack = pPDev->AdjustBlack;
  const int card = card_layout_on(pPDev->hPrinter) ? 1 : 0;
  p.mask = page_mask_geometry(pPDev->OutsideDiameter, pPDev->InsideDiameter, card, testPattern);
  return separate_planes(&p, pInput, pPlanes);
}
