// Splitting one stage over a few threads: the process's worker threads
// (k72/workers.h), which outlive every load of this library and of the
// driver. The calling thread takes part 0; every part runs at the same time
// on a thread of its own, and when fewer workers can be had the work is
// split over fewer parts, so the result never depends on how many ran.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "k72/workers.h"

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
  k72::workers::run_parts(wanted > kMaxThreads ? kMaxThreads : wanted, fn);
}

// Runs fn(begin, end, part) over the items [0, n) in chunks of `chunk`,
// taken in turn by up to `wanted` threads (part is the taking thread's
// number, 0..parts-1, for its own scratch space). A thread that starts late
// or loses its processor takes fewer chunks instead of holding the others
// up; fn must give the same bytes for any split of the items.
template <class Fn>
void run_chunks(int wanted, int n, int chunk, Fn&& fn) {
  if (n <= 0) return;
  if (chunk < 1) chunk = 1;
  const int chunks = (n + chunk - 1) / chunk;
  if (wanted > chunks) wanted = chunks;
  std::atomic<int> next{0};
  run_parts(wanted, [&](int part, int) {
    for (int begin; (begin = next.fetch_add(chunk, std::memory_order_relaxed)) < n;)
      fn(begin, begin + chunk < n ? begin + chunk : n, part);
  });
}

// A count of finished steps that one thread publishes and others wait on;
// on a cache line of its own.
struct alignas(64) Progress {
  std::atomic<int> done{0};
  std::atomic<int> sleepers{0};  // threads blocked in wait_for
};

// Publishes n finished steps; wakes blocked waiters, if there are any.
inline void publish(Progress& p, int n) {
  p.done.store(n, std::memory_order_seq_cst);
  if (p.sleepers.load(std::memory_order_seq_cst) != 0) p.done.notify_all();
}

// Returns once `p` has reached n steps: true when the wait had to block. A
// short spin covers a neighbour that is a moment behind; one that stays
// behind has most likely lost its processor, and the waiter blocks until it
// publishes. (Yielding instead would hand the processor to any other busy
// process for a whole time slice, and would not favour the waiter once the
// neighbour is done.)
inline bool wait_for(Progress& p, int n) {
  bool blocked = false;
  int seen;
  for (int spin = 0; (seen = p.done.load(std::memory_order_acquire)) < n; ++spin) {
    if (spin < 4096) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      blocked = true;
      p.sleepers.fetch_add(1, std::memory_order_seq_cst);
      if ((seen = p.done.load(std::memory_order_seq_cst)) < n) p.done.wait(seen, std::memory_order_acquire);
      p.sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  return blocked;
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
