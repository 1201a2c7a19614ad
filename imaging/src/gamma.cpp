// Tone curves: identity, or the natural cubic spline through (0,0), the two
// adjustable points of each ink and (1,1).
#include "rovu_state.h"

namespace {

constexpr double kOneOver255 = 0.00392156862745098;

struct Spline {
  double x[4];
  double y[4];
  double z[4];  // one sixth of the second derivative at each knot
};

// Tridiagonal elimination for the two inner knots; the ends are natural.
void spline_solve(Spline& sp) {
  double h[3], b[3];
  for (int k = 0; k < 3; ++k) {
    h[k] = sp.x[k + 1] - sp.x[k];
    b[k] = (sp.y[k + 1] - sp.y[k]) / h[k];
  }
  double u1 = 2.0 * (h[0] + h[1]);
  double v1 = b[1] - b[0];
  double u2 = 2.0 * (h[1] + h[2]) - h[1] * h[1] / u1;
  double v2 = (b[2] - b[1]) - h[1] * v1 / u1;
  sp.z[0] = 0.0;
  sp.z[3] = 0.0;
  sp.z[2] = (v2 - h[2] * sp.z[3]) / u2;
  sp.z[1] = (v1 - h[1] * sp.z[2]) / u1;
}

double spline_eval(const Spline& sp, double x) {
  // Bisection for the first knot not smaller than x; it closes the interval.
  int lo = 0, hi = 3;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (sp.x[mid] >= x)
      hi = mid;
    else
      lo = mid;
  }
  int k = lo;
  double hk = sp.x[k + 1] - sp.x[k];
  double d = x - sp.x[k];
  return sp.y[k] + d * ((sp.y[k + 1] - sp.y[k]) / hk - hk * (2.0 * sp.z[k] + sp.z[k + 1]) +
                        d * (3.0 * sp.z[k] + d * (sp.z[k + 1] - sp.z[k]) / hk));
}

}  // namespace

K72_EXPORT void WINAPI NCA2_SetBaseA(INT b0, INT b1, INT b2, INT b3, INT b4, INT b5, INT b6, INT b7) {
  uint8_t* base = rovu::state().base;
  const INT v[8] = {b0, b1, b2, b3, b4, b5, b6, b7};
  for (int i = 0; i < 8; ++i) base[i] = static_cast<uint8_t>(v[i] & 0xff);
}

K72_EXPORT void WINAPI NCA2_makeLinearGammaTable(void) {
  uint8_t* g = rovu::state().gamma;
  for (int c = 0; c < 4; ++c)
    for (int j = 0; j < 256; ++j) g[256 * c + j] = static_cast<uint8_t>(j);
  rovu::log_text("NCA2_makeLinearGammaTable");
}

K72_EXPORT void WINAPI NCA2_makeNCA2GammaTable(void) {
  rovu::State& s = rovu::state();
  const int32_t* a = s.nca2;
  // Adjustments of the two points of cyan, magenta, yellow and black.
  const int32_t adj1[4] = {a[2], a[1], a[0], a[3]};
  const int32_t adj2[4] = {a[4], a[3], a[2], a[5]};
  for (int c = 0; c < 4; ++c) {
    Spline sp;
    sp.x[0] = 0.0;
    sp.y[0] = 0.0;
    sp.x[1] = s.base[2 * c] * kOneOver255;
    sp.y[1] = sp.x[1] + adj1[c] * 0.01;
    sp.x[2] = s.base[2 * c + 1] * kOneOver255;
    sp.y[2] = sp.x[2] + adj2[c] * 0.01;
    sp.x[3] = 1.0;
    sp.y[3] = 1.0;
    spline_solve(sp);
    for (int j = 0; j < 256; ++j) {
      double v = spline_eval(sp, j * kOneOver255);
      // NaN (degenerate knots) falls to 0 like a value below the range.
      if (!(v >= 0.0)) v = 0.0;
      if (v > 1.0) v = 1.0;
      s.gamma[256 * c + j] = static_cast<uint8_t>(static_cast<int>(v * 255.0 + 0.5));
    }
  }
  rovu::log_text("NCA2_makeNCA2GammaTable");
}

K72_EXPORT BYTE* WINAPI NCA2_GetGammaTable(void) { return rovu::state().gamma; }

K72_EXPORT void WINAPI ROVU_SetNCA2Setting(INT a1, INT a2, INT a3, INT a4, INT a5, INT a6, INT a7, INT a8) {
  (void)a1;
  (void)a4;
  int32_t* s = rovu::state().nca2;
  s[0] = a3;
  s[1] = a2;
  s[2] = a7;
  s[3] = a6;
  s[4] = a5;
  s[5] = a8;
  rovu::log_text("ROVU_SetNCA2Setting");
}
