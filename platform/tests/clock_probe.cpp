// Prints the platform clock's view of one Sleep(1000): the scale, the real
// milliseconds it took and the tick count difference. Run by the clock test
// with K72_TIME_SCALE set in its environment.
#include <chrono>
#include <cstdio>

#include "k72/clock.h"
#include "win/windows.h"

int main() {
  auto t0 = std::chrono::steady_clock::now();
  DWORD tick0 = GetTickCount();
  Sleep(1000);
  DWORD ticks = GetTickCount() - tick0;
  double real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%g %.1f %u\n", k72::time_scale(), real, ticks);
  return 0;
}
