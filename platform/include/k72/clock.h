// The platform clock. K72_TIME_SCALE (default 1) is the real time one
// platform millisecond takes, in milliseconds: 0.01 makes every wait 100
// times shorter. Sleep, wait time-outs and GetTickCount use this clock, and
// so must every protocol wait outside the Windows-style calls.
#pragma once

#include <chrono>
#include <cstdint>

namespace k72 {

// Read from K72_TIME_SCALE on first use; values <= 0 or unreadable give 1.
double time_scale();
// For tests inside one process: replaces the scale from now on.
void set_time_scale(double scale);

// Platform milliseconds on a monotonic clock (real elapsed / scale).
uint64_t platform_ms();
// Sleeps ms platform milliseconds (ms * scale real time).
void sleep_platform_ms(uint64_t ms);
// For polls that wait on another process (a job, the spooler): the platform
// milliseconds to Sleep between two polls, ms but never less than
// kMinPollRealMs of real time, so that a small time scale never turns a
// poll into a busy loop.
inline constexpr uint64_t kMinPollRealMs = 10;
uint32_t poll_period_ms(uint32_t ms);
// For a time limit on work of another process that takes real time (a
// spooler job reaching the printer, a reply): ms platform milliseconds, but
// never less than real_floor_ms of real time, so that a small time scale
// does not turn a limit into a failure under load. poll_period_ms is this
// with the floor kMinPollRealMs.
uint32_t at_least_real_ms(uint32_t ms, uint64_t real_floor_ms);
// The real duration of ms platform milliseconds.
std::chrono::nanoseconds real_duration(uint64_t platform_ms);

}  // namespace k72
