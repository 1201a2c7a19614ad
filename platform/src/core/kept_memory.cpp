// The pool of kept blocks and the named slots (k72/kept_memory.h). The pool
// lives in the platform library, which stays loaded for the whole process,
// and is never destroyed: its idle thread may still run while the process
// ends.
#include "k72/kept_memory.h"

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace k72::kept {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kDefaultIdleRelease{30000};

struct FreeBlock {
  void* block;
  std::size_t size;
};

struct Pool {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FreeBlock> free_blocks;  // oldest first
  std::size_t held = 0, free = 0, high_water = 0;
  std::chrono::milliseconds idle_release = kDefaultIdleRelease;
  Clock::time_point last_use = Clock::now();
  bool watcher_started = false;
  std::map<std::string, void*> slots;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed, see above
  return *p;
}

void free_all(Pool& p) {
  for (const FreeBlock& b : p.free_blocks) std::free(b.block);
  p.free_blocks.clear();
  p.free = 0;
  p.high_water = p.held;  // a later burst starts the bound afresh
}

// Releases the free blocks once nothing has been taken or given for the
// idle period.
void watch(Pool* p) {
  std::unique_lock lock(p->mutex);
  for (;;) {
    if (p->free_blocks.empty()) {
      p->changed.wait(lock);
      continue;
    }
    const Clock::time_point due = p->last_use + p->idle_release;
    if (Clock::now() >= due) {
      free_all(*p);
      continue;
    }
    p->changed.wait_until(lock, due);
  }
}

void start_watcher(Pool& p) {
  if (p.watcher_started) return;
  try {
    std::thread(watch, &p).detach();
    p.watcher_started = true;
  } catch (...) {
    // Without the thread the blocks are only released by release_free.
  }
}

}  // namespace

void* take(std::size_t size) {
  if (size == 0) size = 1;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  p.last_use = Clock::now();
  for (auto it = p.free_blocks.begin(); it != p.free_blocks.end(); ++it) {
    if (it->size != size) continue;
    void* block = it->block;
    p.free_blocks.erase(it);
    p.free -= size;
    p.held += size;
    return block;
  }
  // A new block: first the free blocks that would carry the pool beyond the
  // most it ever needed at once go, oldest first.
  const std::size_t wanted = p.held + size > p.high_water ? p.held + size : p.high_water;
  while (!p.free_blocks.empty() && p.held + p.free + size > wanted) {
    std::free(p.free_blocks.front().block);
    p.free -= p.free_blocks.front().size;
    p.free_blocks.erase(p.free_blocks.begin());
  }
  void* block = std::malloc(size);
  if (!block) return nullptr;
  p.held += size;
  if (p.held > p.high_water) p.high_water = p.held;
  return block;
}

void give(void* block, std::size_t size) {
  if (!block) return;
  if (size == 0) size = 1;
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  p.last_use = Clock::now();
  p.held = p.held >= size ? p.held - size : 0;
  p.free_blocks.push_back({block, size});
  p.free += size;
  start_watcher(p);
  p.changed.notify_all();
}

void release_free() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  free_all(p);
}

void set_idle_release(std::chrono::milliseconds after) {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  p.idle_release = after;
  p.changed.notify_all();
}

Figures figures() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return {p.held, p.free, p.high_water};
}

void*& slot(const char* name) {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.slots[name ? name : ""];  // map nodes stay where they are
}

}  // namespace k72::kept
