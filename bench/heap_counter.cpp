/*
 * Puts malloc, free and their relatives in front of glibc's own, which do the real work under the
 * __libc_ names. A block's usable size is added to one atomic total when it is handed out and
 * taken off when it is freed, while a second atomic follows the highest total. With
 * K72_BENCH_NO_HEAP_COUNTER defined the wrappers are left out and both totals stay zero.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#ifndef K72_BENCH_NO_HEAP_COUNTER
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}
#endif

namespace {

std::atomic<std::size_t> g_in_use{0}, g_peak{0};

[[maybe_unused]] void taken(void* p) {
  if (!p) return;
  const std::size_t now = g_in_use.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  std::size_t peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
  // value: with now at 500 and the peak raised to 600 meanwhile, nothing is written.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

[[maybe_unused]] void given_back(std::size_t n) { g_in_use.fetch_sub(n, std::memory_order_relaxed); }

}  // namespace

namespace bench::heap {

#ifdef K72_BENCH_NO_HEAP_COUNTER
bool counting() { return false; }
#else
bool counting() { return true; }
#endif
std::size_t in_use() { return g_in_use.load(std::memory_order_relaxed); }
std::size_t peak() { return g_peak.load(std::memory_order_relaxed); }
void reset_peak() { g_peak.store(in_use(), std::memory_order_relaxed); }

}  // namespace bench::heap

#ifndef K72_BENCH_NO_HEAP_COUNTER
extern "C" {

void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  taken(p);
  return p;
}

void free(void* p) {
  if (!p) return;
  given_back(malloc_usable_size(p));
  __libc_free(p);
}

void* calloc(size_t count, size_t n) {
  void* p = __libc_calloc(count, n);
  taken(p);
  return p;
}

void* realloc(void* p, size_t n) {
  // Read before the call, because p may no longer be valid after it.
  const std::size_t old = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, n);
  if (q || n == 0) given_back(old);  // realloc(p, 0) frees p
  taken(q);
  return q;
}

void* memalign(size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  taken(p);
  return p;
}

void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, size_t alignment, size_t n) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t n) { return memalign(4096, n); }
// Rounds up to whole pages: 5000 becomes 9095 & ~4095 = 8192.
void* pvalloc(size_t n) { return memalign(4096, (n + 4095) & ~std::size_t{4095}); }

}  // extern "C"
#endif
