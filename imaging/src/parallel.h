// Splitting one stage over a few threads. The calling thread takes part 0;
// when a thread cannot be started the work is split over those that did
// start, so the result never depends on how many ran.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace rovu {

constexpr int kMaxThreads = 16;

// Threads per stage: K72_IMAGING_THREADS (1..16), else 1.
inline int32_t thread_setting() {
  const char* v = getenv("K72_IMAGING_THREADS");
  const long n = v ? strtol(v, nullptr, 10) : 1;
  return n < 1 ? 1 : n > kMaxThreads ? kMaxThreads : static_cast<int32_t>(n);
}

// Runs fn(part, parts) for part = 0..parts-1 with parts <= wanted.
template <class Fn>
void run_parts(int wanted, Fn&& fn) {
  if (wanted <= 1) {
    fn(0, 1);
    return;
  }
  if (wanted > kMaxThreads) wanted = kMaxThreads;
  // The workers learn how many parts there are once all have been started.
  std::mutex lock;
  std::condition_variable ready;
  int parts = 0;
  auto worker = [&](int part) {
    int n;
    {
      std::unique_lock<std::mutex> hold(lock);
      ready.wait(hold, [&] { return parts != 0; });
      n = parts;
    }
    if (part < n) fn(part, n);
  };
  std::thread threads[kMaxThreads];
  int started = 1;
  for (; started < wanted; ++started) {
    try {
      threads[started] = std::thread(worker, started);
    } catch (...) {
      break;
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    parts = started;
  }
  ready.notify_all();
  fn(0, started);
  for (int i = 1; i < started; ++i) threads[i].join();
}

// [begin, end) of part `part` of `parts` over n items, in steps of `align`.
inline void band(int n, int part, int parts, int align, int& begin, int& end) {
  const int units = (n + align - 1) / align;
  begin = static_cast<int>(static_cast<int64_t>(units) * part / parts) * align;
  end = static_cast<int>(static_cast<int64_t>(units) * (part + 1) / parts) * align;
  if (begin > n) begin = n;
  if (end > n) end = n;
}

}  // namespace rovu
