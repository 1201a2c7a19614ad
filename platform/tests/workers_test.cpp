// The process's worker threads: every part of a call runs at the same time
// on a thread of its own, calls from several threads at once share the
// workers (with fewer parts when too few are left, down to the caller
// alone), idle workers end after the idle period, and a forked child
// neither inherits nor waits for them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "k72/workers.h"

namespace {

using namespace std::chrono_literals;
namespace workers = k72::workers;

// Waits for `pred` up to a bound far beyond any normal run, so that a fault
// fails the test instead of hanging it.
template <class Pred>
bool eventually(Pred pred) {
  for (auto end = std::chrono::steady_clock::now() + 60s; !pred();) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Parts that each wait until every part of the call has arrived: a part
// queued behind another on one thread would never arrive.
struct Meeting {
  std::mutex lock;
  std::condition_variable all_here;
  int arrived = 0;
  bool failed = false;
  std::vector<std::thread::id> thread_of;
  std::vector<int> runs;

  void operator()(int part, int parts) {
    std::unique_lock hold(lock);
    if (thread_of.empty()) {
      thread_of.resize(parts);
      runs.assign(parts, 0);
    }
    thread_of[part] = std::this_thread::get_id();
    ++runs[part];
    if (++arrived == parts) all_here.notify_all();
    if (!all_here.wait_for(hold, 60s, [&] { return arrived == parts; })) failed = true;
  }
};

// The sum of 0 .. n-1 split into `parts` bands: the same for any count.
uint64_t banded_sum(int wanted, int n) {
  std::atomic<uint64_t> sum{0};
  workers::run_parts(wanted, [&](int part, int parts) {
    const int begin = static_cast<int>(int64_t{n} * part / parts);
    const int end = static_cast<int>(int64_t{n} * (part + 1) / parts);
    uint64_t s = 0;
    for (int i = begin; i < end; ++i) s += static_cast<uint64_t>(i);
    sum += s;
  });
  return sum;
}

TEST(Workers, EveryPartRunsAtTheSameTimeOnItsOwnThreadAndWorkersAreKept) {
  for (int wanted : {2, 7, 16}) {
    Meeting m;
    const int parts = workers::run_parts(wanted, m);
    EXPECT_EQ(parts, wanted);
    EXPECT_FALSE(m.failed) << wanted << " parts did not all run at once";
    ASSERT_EQ(static_cast<int>(m.runs.size()), parts);
    for (int r : m.runs) EXPECT_EQ(r, 1);
    EXPECT_EQ(m.thread_of[0], std::this_thread::get_id()) << "the caller runs part 0";
    EXPECT_EQ(std::set<std::thread::id>(m.thread_of.begin(), m.thread_of.end()).size(), static_cast<size_t>(parts));
    // Once the call is back, its workers are free again.
    const workers::Figures f = workers::figures();
    EXPECT_GE(f.workers, wanted - 1);
    EXPECT_EQ(f.idle, f.workers);
  }
  // Later calls take the same workers.
  const int kept = workers::figures().workers;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(banded_sum(16, 100000), uint64_t{99999} * 100000 / 2);
  EXPECT_EQ(workers::figures().workers, kept);
  // One part runs on the caller alone.
  Meeting one;
  EXPECT_EQ(workers::run_parts(1, one), 1);
  EXPECT_EQ(one.thread_of[0], std::this_thread::get_id());
}

// Callers on several threads at once, more parts than the workers there
// may be: every call completes with all its parts met, and its result is
// the same whatever number of parts it got.
TEST(Workers, CallsFromSeveralThreadsShareTheWorkers) {
  constexpr int kCallers = 6, kCalls = 40;
  std::atomic<int> wrong{0}, unmet{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&, c] {
      for (int i = 0; i < kCalls; ++i) {
        const int n = 1000 + 37 * c + i;
        if (banded_sum(16, n) != uint64_t(n) * (n - 1) / 2) ++wrong;
        Meeting m;
        const int parts = workers::run_parts(16, m);
        if (m.failed || static_cast<int>(m.runs.size()) != parts) ++unmet;
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(unmet, 0);
  // Six callers wanting 15 workers each are more than there may be: those
  // that find none free run with fewer parts.
  EXPECT_LE(workers::figures().workers, workers::kMostWorkers);
}

// With every worker held by another call, a call runs in one part on its
// caller, with the same result, instead of waiting for a worker.
TEST(Workers, WithEveryWorkerBusyACallRunsAloneWithTheSameResult) {
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  std::thread holder([&] {
    workers::run_parts(workers::kMostWorkers + 1, [&](int, int) {
      std::unique_lock hold(lock);
      released.wait(hold, [&] { return release; });
    });
  });
  ASSERT_TRUE(eventually([] {
    const workers::Figures f = workers::figures();
    return f.workers == workers::kMostWorkers && f.idle == 0;
  }));
  Meeting m;
  EXPECT_EQ(workers::run_parts(8, m), 1);
  EXPECT_EQ(m.thread_of[0], std::this_thread::get_id());
  EXPECT_EQ(banded_sum(8, 3000), uint64_t{2999} * 3000 / 2);
  {
    std::lock_guard hold(lock);
    release = true;
  }
  released.notify_all();
  holder.join();
  EXPECT_EQ(workers::figures().idle, workers::kMostWorkers);
}

TEST(Workers, IdleWorkersEndAndNewOnesStartWhenNeeded) {
  EXPECT_EQ(banded_sum(8, 5000), uint64_t{4999} * 5000 / 2);
  EXPECT_GE(workers::figures().workers, 7);
  workers::set_idle_end(5ms);
  EXPECT_TRUE(eventually([] { return workers::figures().workers == 0; }));
  workers::set_idle_end(30s);
  Meeting m;
  EXPECT_EQ(workers::run_parts(8, m), 8);
  EXPECT_FALSE(m.failed);
}

// A child forked while the parent has workers has none of them: its calls
// start their own, and it ends (the workers are ended at exit) without
// waiting for the parent's.
TEST(Workers, AForkedChildStartsItsOwnWorkersAndEnds) {
  ASSERT_EQ(banded_sum(6, 5000), uint64_t{4999} * 5000 / 2);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Meeting m;
    const bool ok = workers::run_parts(6, m) == 6 && !m.failed && banded_sum(6, 777) == uint64_t{776} * 777 / 2;
    std::exit(ok ? 0 : 1);  // normal exit: the pool ends its workers
  }
  int status = 0;
  const bool ended = eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the child did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
