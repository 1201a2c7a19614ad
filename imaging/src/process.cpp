// Plane processing entry point: the screen always, the averages and the
// thermal correction when the data has its extended section.
#include "stages.h"

#include <cstdlib>

namespace rovu {

#if K72_HAVE_AVX2
bool cpu_has_avx2() {
  static const bool has = [] {
    const char* force = getenv("K72_SCALAR");
    return !(force && *force == '1') && __builtin_cpu_supports("avx2");
  }();
  return has;
}
#endif

}  // namespace rovu

K72_EXPORT INT WINAPI ROVU_ProcessOnePlane(INT p, BYTE* plane) {
  rovu::State& s = rovu::state();
  if (!s.loaded || !plane || p < 0 || p >= rovu::kPlanes) return 0;
  rovu::screen_plane(s, p, plane);
  if (!s.has_params) return 0;
  rovu::smooth_plane(s, p, plane);
  if ((s.header.version >> 16) == 2)
    rovu::thermal_method2(s, p, plane);
  else
    rovu::thermal_method1(s, p, plane);
  return 0;
}
