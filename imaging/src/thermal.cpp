// Stage 3: thermal history correction along the print direction.
#include "stages.h"

#include <cmath>
#include <cstring>

namespace rovu {

namespace {
constexpr double kOneOver256 = 0.00390625;
constexpr double kOneOver255 = 0.00392156862745098;
}  // namespace

// Method 1: every column carries a heat value g and a correction sum s from
// the top row down. The columns are independent, so the plane is walked row
// by row with the column states kept in the work area.
void thermal_method1(State& s, int p, uint8_t* plane) {
  const PlaneParams& pp = s.params.plane[p];
  const int X = s.x, Y = s.y;
  uint32_t* heat = s.work;
  double* sum = reinterpret_cast<double*>(s.work + 2 * static_cast<size_t>(s.work_cols));
  memset(s.work, 0, 6 * static_cast<size_t>(s.work_cols) * sizeof(uint32_t));
  const double Kc = pp.c / 4096.0, Kd = pp.d / 4096.0;

  for (int y = 0; y < Y; ++y) {
    uint8_t* row = plane + static_cast<size_t>(y) * X;
    const uint8_t* arow = s.smooth_a + static_cast<size_t>(y) * X;
    for (int x = 0; x < X; ++x) {
      const int r = arow[x];
      const int v = row[x];
      uint32_t g = heat[x];
      const double q = g * kOneOver256;
      const double l = q * kOneOver255;
      const double m = Kc * q * l;
      const double h = std::fabs(q - m);
      double o = 0.0;
      if (h > 0.0) {
        o = (r - m) / h;
        if (o > 1.0) o = 1.0;
      }
      double sv = sum[x] + o * pp.t3[(g >> 8) & 255] / 32768.0;
      if (sv < 0.0) sv = 0.0;
      if (sv > Kd * l) sv = 0.0;
      g = (2 * (128 * static_cast<uint32_t>(r) + g)) / 3;
      const int a = (pp.t2[(g >> 8) & 255] * v) >> 12;
      const int b = pp.t1[r] >> 4;
      row[x] = static_cast<uint8_t>(trunc_i32((1.0 - sv) * (a > b ? a : b)));
      heat[x] = g;
      sum[x] = sv;
    }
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
      const double P = T3[t] == 0 ? 1.0 : std::pow(1.0 - static_cast<double>(n) / T3[t], Fx);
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
