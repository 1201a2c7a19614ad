// The process's worker threads (k72/workers.h).
//
// Each worker has a state word it sleeps on (a futex): the caller of
// run_parts takes free workers from the idle list under the pool's lock,
// hands each its part and wakes it; a worker that finishes puts itself back
// on the idle list before it reports, so the next stage finds it free. A
// worker belongs to one call until it has finished its part, so the parts
// of a call never queue behind each other. Nothing here sleeps on a
// condition variable: after a fork the child has none of the workers, and
// drops their records without waiting on anything they held.
#include "k72/workers.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace k72::workers {
namespace {

constexpr std::chrono::milliseconds kDefaultIdleEnd{30000};
// Pause instructions a caller spins, once its own part is done, before it
// sleeps until the other parts are: the parts of a stage are about equal,
// so the others are usually a moment from their end.
constexpr int kCallerSpins = 2048;

// A worker's state word.
enum : uint32_t { kIdle = 0, kWork = 1, kStop = 2 };

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

uint32_t* word(std::atomic<uint32_t>& a) { return reinterpret_cast<uint32_t*>(&a); }

// Sleeps while `a` holds `expected`, at most `timeout` (null: no limit).
// False only when the time ran out.
bool futex_wait(std::atomic<uint32_t>& a, uint32_t expected, const timespec* timeout) {
  const long r = ::syscall(SYS_futex, word(a), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
  return !(r == -1 && errno == ETIMEDOUT);
}

void futex_wake(std::atomic<uint32_t>& a) { ::syscall(SYS_futex, word(a), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// One call of run_parts, on the caller's stack.
struct Job {
  explicit Job(PartFn f) : fn(f) {}
  PartFn fn;
  int parts = 1;
  std::atomic<uint32_t> left{0};  // the workers' parts not yet finished
};

struct Worker {
  std::atomic<uint32_t> state{kIdle};
  std::atomic<uint32_t> sleeping{0};  // 1 while it may be asleep on `state`
  Job* job = nullptr;                 // set with the state, under the pool's lock
  int part = 0;
  bool ended = false;  // under the pool's lock: it has left its loop
  std::thread thread;
};

struct Pool {
  Pool();
  ~Pool();
  void serve(Worker& w);
  bool start();  // one more idle worker, under the lock
  void reap(std::vector<std::unique_ptr<Worker>>& out);  // under the lock

  std::mutex lock;
  std::vector<std::unique_ptr<Worker>> all;
  std::vector<Worker*> idle;  // the most recently used last
  bool stopping = false;
  std::atomic<int64_t> idle_end_ms{kDefaultIdleEnd.count()};
};

// Set once the pool is gone, while the process ends: later calls run their
// work in one part.
std::atomic<bool> pool_gone{false};

Pool& pool() {
  static Pool p;
  return p;
}

// The pool's lock is held across fork, so that the child's copy of the pool
// is consistent.
bool locked_for_fork = false;
void before_fork() {
  locked_for_fork = !pool_gone.load(std::memory_order_acquire);
  if (locked_for_fork) pool().lock.lock();
}
void after_fork_parent() {
  if (locked_for_fork) pool().lock.unlock();
}
// The child has only the forking thread: the workers' records are dropped
// (their threads are not the child's to join).
void after_fork_child() {
  if (!locked_for_fork) return;
  Pool& p = pool();
  for (auto& w : p.all)
    if (w->thread.joinable()) w->thread.detach();
  p.all.clear();
  p.idle.clear();
  p.lock.unlock();
}

Pool::Pool() { pthread_atfork(before_fork, after_fork_parent, after_fork_child); }

Pool::~Pool() {
  pool_gone.store(true, std::memory_order_release);
  std::vector<std::unique_ptr<Worker>> ending;
  {
    std::lock_guard hold(lock);
    stopping = true;
    for (Worker* w : idle) {
      w->state.store(kStop, std::memory_order_release);
      futex_wake(w->state);
    }
    idle.clear();
    ending = std::move(all);
  }
  // A busy worker stops once its part is done.
  for (auto& w : ending)
    if (w->thread.joinable()) w->thread.join();
}

void Pool::reap(std::vector<std::unique_ptr<Worker>>& out) {
  auto ended = std::stable_partition(all.begin(), all.end(), [](const auto& w) { return !w->ended; });
  for (auto it = ended; it != all.end(); ++it) out.push_back(std::move(*it));
  all.erase(ended, all.end());
}

void Pool::serve(Worker& w) {
  pthread_setname_np(pthread_self(), "k72-worker");
  for (;;) {
    const uint32_t s = w.state.load(std::memory_order_acquire);
    if (s == kStop) return;
    if (s == kIdle) {
      const int64_t ms = idle_end_ms.load(std::memory_order_relaxed);
      const timespec limit{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
      w.sleeping.store(1, std::memory_order_seq_cst);
      const bool woken = futex_wait(w.state, kIdle, &limit);
      w.sleeping.store(0, std::memory_order_relaxed);
      if (woken) continue;
      std::lock_guard hold(lock);
      if (w.state.load(std::memory_order_relaxed) != kIdle) continue;  // given a part meanwhile
      idle.erase(std::find(idle.begin(), idle.end(), &w));
      w.ended = true;
      return;
    }
    Job& job = *w.job;
    job.fn(w.part, job.parts);
    {
      std::lock_guard hold(lock);
      if (stopping) {
        w.state.store(kStop, std::memory_order_relaxed);
      } else {
        w.state.store(kIdle, std::memory_order_relaxed);
        idle.push_back(&w);
      }
    }
    // The caller may return, and its job go, as soon as `left` reaches 0:
    // the wake only names the word's address.
    if (job.left.fetch_sub(1, std::memory_order_acq_rel) == 1) futex_wake(job.left);
  }
}

bool Pool::start() {
  if (static_cast<int>(all.size()) >= kMostWorkers) return false;
  auto w = std::make_unique<Worker>();
  // Workers take no asynchronous signals, whichever thread started them;
  // faults still reach their handlers.
  sigset_t blocked, old;
  sigfillset(&blocked);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) sigdelset(&blocked, sig);
  pthread_sigmask(SIG_SETMASK, &blocked, &old);
  bool started = true;
  try {
    w->thread = std::thread([this, raw = w.get()] { serve(*raw); });
  } catch (...) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) return false;
  idle.insert(idle.begin(), w.get());
  all.push_back(std::move(w));
  return true;
}

}  // namespace

int run_parts(int wanted, PartFn fn) {
  if (wanted <= 1 || pool_gone.load(std::memory_order_acquire)) {
    fn(0, 1);
    return 1;
  }
  if (wanted > kMostWorkers + 1) wanted = kMostWorkers + 1;
  Pool& p = pool();
  Job job(fn);
  int helpers = 0;
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::lock_guard hold(p.lock);
    p.reap(ended);
    if (!p.stopping) {
      // Workers are started idle first, so that the count of parts is
      // known before any of them starts on one.
      while (static_cast<int>(p.idle.size()) < wanted - 1 && p.start()) {
      }
      helpers = std::min<int>(wanted - 1, static_cast<int>(p.idle.size()));
      job.parts = 1 + helpers;
      job.left.store(static_cast<uint32_t>(helpers), std::memory_order_relaxed);
      for (int i = 0; i < helpers; ++i) {
        Worker* w = p.idle.back();
        p.idle.pop_back();
        w->job = &job;
        w->part = i + 1;
        w->state.store(kWork, std::memory_order_seq_cst);
        // Under the lock: a worker ends only while idle, under the lock.
        if (w->sleeping.load(std::memory_order_seq_cst)) futex_wake(w->state);
      }
    }
  }
  for (auto& w : ended) w->thread.join();
  fn(0, job.parts);
  uint32_t left;
  for (int spin = 0; (left = job.left.load(std::memory_order_acquire)) != 0; ++spin) {
    if (spin < kCallerSpins)
      pause();
    else
      futex_wait(job.left, left, nullptr);
  }
  return job.parts;
}

void set_idle_end(std::chrono::milliseconds after) {
  if (pool_gone.load(std::memory_order_acquire)) return;
  Pool& p = pool();
  p.idle_end_ms.store(after.count() < 1 ? 1 : after.count(), std::memory_order_relaxed);
  // Sleeping workers take the new period when they next wake.
  std::lock_guard hold(p.lock);
  for (Worker* w : p.idle) futex_wake(w->state);
}

Figures figures() {
  Figures f;
  if (pool_gone.load(std::memory_order_acquire)) return f;
  Pool& p = pool();
  std::lock_guard hold(p.lock);
  for (const auto& w : p.all) f.workers += w->ended ? 0 : 1;
  f.idle = static_cast<int>(p.idle.size());
  return f;
}

}  // namespace k72::workers
