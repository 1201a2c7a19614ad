// Memory kept for reuse across pages, jobs and module loads. A printer
// driver and its image library are loaded for one job or one page, but the
// process (the spooler's player, a tool) prints many: large buffers taken
// here and given back are handed out again, already faulted in, instead of
// being allocated, zeroed and returned to the system every page.
//
// The free blocks are bounded: pooled memory (held plus free) never exceeds
// the most that was held at once, so the pool keeps at most one set of
// buffers for each page that ran at the same time. After a quiet period
// (no take or give) the free blocks are released.
#pragma once

#include <chrono>
#include <cstddef>

namespace k72::kept {

// A block of exactly `size` bytes, its contents undefined (a reused block
// holds what its last holder left). nullptr when memory is short.
void* take(std::size_t size);
// Gives back a block from take of that size; nullptr is ignored.
void give(void* block, std::size_t size);
// Frees every block nobody holds.
void release_free();
// The quiet period after which free blocks are released (default 30 s).
void set_idle_release(std::chrono::milliseconds after);

struct Figures {
  std::size_t held = 0;        // bytes taken and not given back
  std::size_t free = 0;        // bytes kept for the next take
  std::size_t high_water = 0;  // the most bytes held at once
};
Figures figures();

// A process-wide pointer by name, the same for every module and for the
// process's whole life (null at first). A module that may be unloaded keeps
// its caches here; the slot's user defines what it points to and must put
// a layout version in the name.
void*& slot(const char* name);

}  // namespace k72::kept
