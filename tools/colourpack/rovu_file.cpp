#include "rovu_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace colourpack {
namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Ordered-dither thresholds of a 4 × 4 Bayer matrix: the tables of one
// screen round the tone curve at different fractions, so that flat areas
// keep the curve's sub-level tone on average instead of banding.
constexpr std::array<int, 16> bayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

std::uint8_t screened(double curve_value, int x, int table, int tables) {
  if (x == 0) return 0;  // no ink stays no ink
  if (x == 255) return 255;
  const int rank = bayer[table * 16 / tables];
  const double v = std::floor(curve_value + (rank + 0.5) / 16.0);
  return static_cast<std::uint8_t>(std::clamp(v, 1.0, 254.0));
}

struct PlaneParams {
  std::array<std::uint8_t, 9> kernel;
  std::uint16_t c, d;
  std::array<std::uint16_t, 256> t1, t2;
  std::array<std::int16_t, 256> t3;
};

// Method 1: the heat of earlier rows lowers the energy a little (T2) and a
// slowly building correction s (T3, bounded by d) trims long solid runs.
PlaneParams method_one_params() {
  PlaneParams p{};
  p.kernel = {1, 2, 1, 2, 4, 2, 1, 2, 1};
  p.c = 205;  // 0.05: share of the heat already spent
  p.d = 82;   // 0.02: ceiling of the run-length correction
  for (int i = 0; i < 256; ++i) {
    p.t1[i] = static_cast<std::uint16_t>(i * 2);                   // floor r/8 from the neighbourhood
    p.t2[i] = static_cast<std::uint16_t>(4096 - (i * 205) / 255);  // −5 % at full heat
    p.t3[i] = static_cast<std::int16_t>(i / 4);
  }
  return p;
}

// Method 2: T3 gives the rows a level takes to settle, T2 the energy by
// settled heat; T2 starts a little above unity so that the head coefficient
// (0.93 when printing, 0.964 to a file) leaves solids close to full.
PlaneParams method_two_params() {
  PlaneParams p{};
  p.kernel = {1, 1, 1, 1, 2, 1, 1, 1, 1};
  p.c = 82;  // 0.02: settled runs get up to 2 % more heat
  p.d = 16;  // change threshold of the row average: 8 levels
  for (int i = 0; i < 256; ++i) {
    p.t1[i] = static_cast<std::uint16_t>(i * 2);
    // 4256 keeps (T2 × 255 >> 12) × 0.964 below 256 at every heat.
    p.t2[i] = static_cast<std::uint16_t>(4256 - (i * 153) / 255);
    p.t3[i] = static_cast<std::int16_t>(16 + i / 4);  // never 0: it divides
  }
  return p;
}

}  // namespace

RovuSpec rovu_spec_for(const RibbonBlock& block, const ToneCurves& curves) {
  RovuSpec s{};
  s.method = block.method;
  s.rovu_id = block.rovu_id;
  s.extended = true;
  // Differently placed screens per ink keep the dither patterns of the
  // planes from lining up.
  s.screens = {{{4, 4, 1, 0, false}, {4, 2, 0, 1, false}, {2, 4, 1, 0, true}, {2, 2, 0, 0, false}}};
  s.curves = curves;
  return s;
}

std::vector<std::uint8_t> build_rovu(const RovuSpec& spec) {
  std::size_t tables = 0;
  for (const Screen& sc : spec.screens) tables += static_cast<std::size_t>(sc.width * sc.height);
  const std::size_t table_bytes = tables * 256;
  std::vector<std::uint8_t> out(rovu_header_size + table_bytes + (spec.extended ? rovu_param_size : 0), 0);

  std::memcpy(out.data(), "ROVU", 4);
  put32(out, 4, static_cast<std::uint32_t>(table_bytes));
  for (int p = 0; p < 4; ++p) {
    const Screen& sc = spec.screens[p];
    put32(out, 8 + 8 * p, sc.width);
    put32(out, 12 + 8 * p, sc.height);
    put32(out, 40 + 8 * p, sc.column_shift);
    put32(out, 44 + 8 * p, sc.row_shift);
    put32(out, 72 + 4 * p, sc.reversed ? 1 : 0);
  }
  put32(out, 88, spec.extended ? 1 : 0);
  const std::uint32_t version = (spec.method == Method::two ? 0x00020000u : 0x00010000u) | 0x0001u;
  put32(out, 92, version);

  std::size_t at = rovu_header_size;
  for (int p = 0; p < 4; ++p) {
    const int n = spec.screens[p].width * spec.screens[p].height;
    for (int t = 0; t < n; ++t, at += 256)
      for (int x = 0; x < 256; ++x) out[at + x] = screened(spec.curves[p][x], x, t, n);
  }
  if (!spec.extended) return out;

  const PlaneParams pp = spec.method == Method::two ? method_two_params() : method_one_params();
  const std::size_t base = at;
  for (int p = 0; p < 4; ++p) {
    std::memcpy(&out[base + 9 * p], pp.kernel.data(), 9);
    put16(out, base + 72 + 2 * p, pp.c);
    put16(out, base + 80 + 2 * p, pp.d);
    for (int i = 0; i < 256; ++i) {
      put16(out, base + 128 + 1536 * p + 2 * i, pp.t1[i]);
      put16(out, base + 640 + 1536 * p + 2 * i, pp.t2[i]);
      put16(out, base + 1152 + 1536 * p + 2 * i, static_cast<std::uint16_t>(pp.t3[i]));
    }
  }
  out[base + 88] = static_cast<std::uint8_t>(spec.rovu_id);
  // e, f, g, h of method 2: the fresh-start energy share, the settling
  // exponent, and how much of the settled time survives a rise or a fall.
  put16(out, base + 92, 205);   // E = 0.05
  put16(out, base + 94, 8192);  // F = 2.0
  put16(out, base + 96, 2048);  // G = 0.5 (rise)
  put16(out, base + 98, 1024);  // H = 0.25 (fall)
  return out;
}

}  // namespace colourpack
