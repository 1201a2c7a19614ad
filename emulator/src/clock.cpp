/*
 * Converts between real and platform time by one scale factor: elapsed real time is divided by it,
 * and durations to wait are multiplied by it.
 */
#include "clock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#ifdef K72EMU_PLATFORM_CLOCK
#include <k72/clock.h>
#endif

namespace k72emu {

namespace {

double time_scale() {
#ifdef K72EMU_PLATFORM_CLOCK
  return k72::time_scale();
#endif
  static const double scale = [] {
    // An unset, empty, malformed or non-positive value falls back to 1.
    const char* s = std::getenv("K72_TIME_SCALE");
    if (!s || !*s) return 1.0;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    return (end && *end == '\0' && v > 0) ? v : 1.0;
  }();
  return scale;
}

}  // namespace

int64_t platform_now_ms() {
#ifdef K72EMU_PLATFORM_CLOCK
  return static_cast<int64_t>(k72::platform_ms());
#else
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  double real = duration<double, std::milli>(steady_clock::now() - start).count();
  // At scale 0.1, 100 real ms count as 1000 platform ms.
  return static_cast<int64_t>(real / time_scale());
#endif
}

int real_ms_for(int64_t platform_ms) {
  double real = static_cast<double>(platform_ms) * time_scale();
  // The upper bound keeps a single wait within one second.
  return static_cast<int>(std::clamp(real, 1.0, 1000.0));
}

}  // namespace k72emu
