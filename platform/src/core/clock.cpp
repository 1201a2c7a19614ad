// The scaled platform clock, Sleep, tick counts and calendar time.
#include "k72/clock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "win/winbase.h"

namespace k72 {
namespace {

// Falls back to 1.0 when the variable is unset, empty, not a number, infinite, zero or negative,
// because other code divides by the scale. Text after a number is ignored: "0.5x" gives 0.5.
double scale_from_environment() {
  const char* v = std::getenv("K72_TIME_SCALE");
  if (!v || !*v) return 1.0;
  char* end = nullptr;
  double s = std::strtod(v, &end);
  if (end == v || !std::isfinite(s) || s <= 0) return 1.0;
  return s;
}

// Being local to the function, the slot is filled on first use, even from another file's static
// initialiser. The environment is read just that once.
std::atomic<double>& scale_slot() {
  static std::atomic<double> slot{scale_from_environment()};
  return slot;
}

// The monotonic clock, so setting the system time does not move platform time.
uint64_t real_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

// Platform time is counted from an origin that moves when the scale changes,
// so that it never jumps back. Changing the scale is for tests only.
std::atomic<uint64_t> g_origin_real_ns{0};
std::atomic<double> g_origin_platform_ms{0.0};

}  // namespace

double time_scale() { return scale_slot().load(); }

// The present platform time must be read under the old scale before anything is stored. Going to
// 0.5 at 5000 ms, 100 real ms later the clock reads 5000 + 100 / 0.5 = 5200.
void set_time_scale(double scale) {
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  double now_ms = static_cast<double>(platform_ms());
  g_origin_real_ns.store(real_ns());
  g_origin_platform_ms.store(now_ms);
  scale_slot().store(scale);
}

// The scale is real time per platform time, hence the division: at 0.25, 50 real ms count as 200.
uint64_t platform_ms() {
  double elapsed_ms = static_cast<double>(real_ns() - g_origin_real_ns.load()) / 1e6;
  return static_cast<uint64_t>(g_origin_platform_ms.load() + elapsed_ms / time_scale());
}

// The inverse of platform_ms: 1000 ms at scale 0.25 last 250 real ms.
std::chrono::nanoseconds real_duration(uint64_t ms) {
  double ns = static_cast<double>(ms) * 1e6 * time_scale();
  // Keeps the value below the int64_t limit of about 9.22e18; converting a larger double would be
  // undefined.
  if (ns > 9.0e18) ns = 9.0e18;
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

void sleep_platform_ms(uint64_t ms) {
  auto d = real_duration(ms);
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(d);
}

// Lengthens a platform period until it lasts at least real_floor_ms of real time. With ms 10,
// floor 5 and scale 0.25 the answer is 5 / 0.25 = 20. Rounding up keeps it from falling short.
uint32_t at_least_real_ms(uint32_t ms, uint64_t real_floor_ms) {
  const double floor_ms = std::ceil(static_cast<double>(real_floor_ms) / time_scale());
  // Caps before the cast, which could not hold more than 4294967295. A larger ms, such as
  // INFINITE, still passes unchanged.
  if (floor_ms >= 4.0e9) return std::max(ms, 4000000000u);
  return std::max(ms, static_cast<uint32_t>(floor_ms));
}

// At a small scale a short period would shrink to almost no real time and the poll would spin.
uint32_t poll_period_ms(uint32_t ms) { return at_least_real_ms(ms, kMinPollRealMs); }

}  // namespace k72

namespace {

// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta = 116444736000000000ULL;

uint64_t to_u64(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }
FILETIME from_u64(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }

// std::tm counts years from 1900 and months from 0, SYSTEMTIME from year 0 and month 1; both count
// weekdays from Sunday as 0.
void fill_system_time(const std::tm& t, unsigned ms, LPSYSTEMTIME st) {
  st->wYear = static_cast<WORD>(t.tm_year + 1900);
  st->wMonth = static_cast<WORD>(t.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  st->wDay = static_cast<WORD>(t.tm_mday);
  st->wHour = static_cast<WORD>(t.tm_hour);
  st->wMinute = static_cast<WORD>(t.tm_min);
  st->wSecond = static_cast<WORD>(t.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ms);
}

// Calendar time comes from the real-time clock and ignores the platform scale.
void now_system_time(LPSYSTEMTIME st, bool local) {
  if (!st) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  if (local) localtime_r(&ts.tv_sec, &t);
  else gmtime_r(&ts.tv_sec, &t);
  fill_system_time(t, static_cast<unsigned>(ts.tv_nsec / 1000000), st);
}

}  // namespace

extern "C" {

// INFINITE must be caught first: as a number it would end after about 49.7 days.
void WINAPI Sleep(DWORD ms) {
  if (ms == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  k72::sleep_platform_ms(ms);
}

// Wraps to 0 after 2^32 ms. Differences taken as DWORD stay right across the wrap: 5 - 0xFFFFFFFB
// is 10.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(k72::platform_ms()); }
ULONGLONG WINAPI GetTickCount64() { return k72::platform_ms(); }

void WINAPI GetLocalTime(LPSYSTEMTIME st) { now_system_time(st, true); }
void WINAPI GetSystemTime(LPSYSTEMTIME st) { now_system_time(st, false); }

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  if (!ft) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  *ft = from_u64(kEpochDelta + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL + static_cast<uint64_t>(ts.tv_nsec) / 100);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st || to_u64(*ft) >= 0x8000000000000000ULL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t v = to_u64(*ft);
  // Seconds relative to 1970 (negative for earlier dates).
  int64_t ticks = static_cast<int64_t>(v) - static_cast<int64_t>(kEpochDelta);
  // Rounds down, not toward zero, so that rem stays from 0 to 9999999. For ticks -1, secs is -1
  // and rem 9999999, which gives 23:59:59.999 on 31 December 1969.
  int64_t secs = ticks >= 0 ? ticks / 10000000 : -((-ticks + 9999999) / 10000000);
  int64_t rem = ticks - secs * 10000000;
  time_t tt = static_cast<time_t>(secs);
  std::tm t{};
  if (!gmtime_r(&tt, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  fill_system_time(t, static_cast<unsigned>(rem / 10000), st);
  return TRUE;
}

// Takes the fields as UTC and ignores wDayOfWeek. Years before 1601 would need a negative
// FILETIME.
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::tm t{};
  t.tm_year = st->wYear - 1900;
  t.tm_mon = st->wMonth - 1;
  t.tm_mday = st->wDay;
  t.tm_hour = st->wHour;
  t.tm_min = st->wMinute;
  t.tm_sec = st->wSecond;
  time_t secs = timegm(&t);
  // timegm normalises an impossible day (31 April); Windows refuses it.
  std::tm back{};
  gmtime_r(&secs, &back);
  // The day alone is enough: day 31 overshoots a month by three days at most and lands on day 1 to
  // 3 of the next.
  if (back.tm_mday != st->wDay) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ticks = static_cast<int64_t>(secs) * 10000000 + static_cast<int64_t>(st->wMilliseconds) * 10000;
  *ft = from_u64(static_cast<uint64_t>(ticks + static_cast<int64_t>(kEpochDelta)));
  return TRUE;
}

// Uses the zone offset in force at the given time, not today's, so summer time follows the date.
// At UTC+1 it adds 3600 * 10000000 ticks; a negative offset works through unsigned wrap-around.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
  if (!ft || !local) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  uint64_t v = to_u64(*ft);
  time_t secs = static_cast<time_t>((static_cast<int64_t>(v) - static_cast<int64_t>(kEpochDelta)) / 10000000);
  std::tm t{};
  localtime_r(&secs, &t);
  *local = from_u64(v + static_cast<uint64_t>(static_cast<int64_t>(t.tm_gmtoff) * 10000000));
  return TRUE;
}

// Both pointers must be valid. It compares instead of subtracting, since a 64-bit difference need
// not fit in a LONG.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = to_u64(*a), y = to_u64(*b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // extern "C"
