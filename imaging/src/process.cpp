// Plane processing entry point: the screen always, the averages and the
// thermal correction when the data has its extended section.
#include "stages.h"
#include "simd_choice.h"

#include <cstdlib>

#include "parallel.h"

namespace rovu {

#if K72_HAVE_AVX2
bool cpu_has_avx2() {
  static const bool has = [] {
    return !scalar_forced() && __builtin_cpu_supports("avx2");
  }();
  return has;
}
#endif

}  // namespace rovu

namespace {
// Rows a thread takes at a time in the screen and the smoothing (a smoothed
// chunk reads three rows before its own again).
constexpr int kScreenChunkRows = 32;
constexpr int kSmoothChunkRows = 64;
}  // namespace

K72_EXPORT INT WINAPI ROVU_ProcessOnePlane(INT p, BYTE* plane) {
  rovu::State& s = rovu::state();
  if (!s.loaded || !plane || p < 0 || p >= rovu::kPlanes) return 0;
  // Bands of at least 32 rows or 64 columns.
  auto parts_of = [&](int n, int unit) {
    const int most = n / unit;
    return most < 1 ? 1 : most < s.threads ? most : s.threads;
  };
  const int row_parts = parts_of(s.y, 32), col_parts = parts_of(s.x, 64);
  rovu::run_chunks(row_parts, s.y, kScreenChunkRows,
                   [&](int y0, int y1, int) { rovu::screen_plane(s, p, plane, y0, y1); });
  if (!s.has_params) return 0;
  const bool method2 = (s.header.version >> 16) == 2;
  if (!method2 && col_parts == 1) {
    rovu::smooth_thermal_method1(s, p, plane);
    return 0;
  }
  // Each thread smooths through its own ring (part).
  rovu::run_chunks(row_parts, s.y, kSmoothChunkRows,
                   [&](int y0, int y1, int part) { rovu::smooth_plane(s, p, plane, y0, y1, part, method2); });
  if (method2) {
    rovu::thermal_method2(s, p, plane);
  } else {
    rovu::run_parts(col_parts, [&](int part, int parts) { rovu::thermal_method1(s, p, plane, part, parts); });
  }
  return 0;
}
