// Worker threads kept for the whole process. The stages of a page (the
// conversion, the separation, each plane's passes) split their work over a
// few threads; the driver and its image library are loaded for one job or
// one page, so the threads live here, in the platform library, and serve
// every page, job and module load instead of being created per stage.
//
// A call splits one piece of work into parts that all run at the same time,
// each on a thread of its own, so parts may wait on each other. Idle
// workers sleep; one that stays idle for the idle period (default 30 s)
// ends, and the rest end when the process exits.
#pragma once

#include <chrono>
#include <type_traits>
#include <utility>

namespace k72::workers {

// A borrowed callable fn(part, parts), valid for the call it is passed to.
class PartFn {
 public:
  template <class Fn>
    requires(!std::is_same_v<std::remove_cvref_t<Fn>, PartFn>)
  PartFn(Fn&& fn)  // NOLINT: made implicitly from the caller's lambda
      : object_(const_cast<void*>(static_cast<const void*>(&fn))),
        call_([](void* object, int part, int parts) {
          (*static_cast<std::remove_reference_t<Fn>*>(object))(part, parts);
        }) {}
  void operator()(int part, int parts) const { call_(object_, part, parts); }

 private:
  void* object_;
  void (*call_)(void*, int, int);
};

// The most worker threads the process keeps at once.
inline constexpr int kMostWorkers = 64;

// Runs fn(part, parts) for part = 0 .. parts-1, every part at the same time
// on a thread of its own (the caller's thread runs part 0), and returns once
// all have returned. 1 <= parts <= wanted: there are fewer parts when not
// enough workers are free and no more can be started (kMostWorkers busy,
// say, or the process is ending), so fn must give the same result for any
// number of parts. fn must not throw. Returns parts.
int run_parts(int wanted, PartFn fn);

// The idle period after which a worker ends (default 30 s).
void set_idle_end(std::chrono::milliseconds after);

struct Figures {
  int workers = 0;  // threads started and not ended
  int idle = 0;     // of those, waiting for work
};
Figures figures();

}  // namespace k72::workers
