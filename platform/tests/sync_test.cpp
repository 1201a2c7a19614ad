/*
 * Exercises the Win32 waiting objects, threads and critical sections, along with the clock scaling
 * beneath their timeouts. The fixture sets the scale to 0.01 once the private root exists and puts
 * it back to 1.0 afterwards, because the scale is shared by the whole process. Timeouts passed to
 * the Win32 calls are therefore platform milliseconds, 100 to a real one, while std::this_thread
 * sleeps stay in real time. GetLastError has to be read straight after the call it belongs to,
 * before another call can change it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "k72/clock.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every wait here runs on a clock 100 times faster than real time.
class Sync : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    k72::set_time_scale(0.01);
  }
  void TearDown() override {
    k72::set_time_scale(1.0);
    TempRoot::TearDown();
  }
};

double real_ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

TEST_F(Sync, TimeoutsRunOnTheScaledClock) {
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD tick0 = GetTickCount();
  auto t0 = Clock::now();
  EXPECT_EQ(WaitForSingleObject(ev, 2000), WAIT_TIMEOUT);  // 2 platform seconds = 20 ms real
  double real = real_ms_since(t0);
  // The lower bound allows 1 ms of slack under the 20 ms; the upper one merely tells a scaled wait
  // from an unscaled one of 2000 ms.
  EXPECT_GE(real, 19.0);
  EXPECT_LT(real, 1000.0);
  // Ticks count platform time, so 20 real ms advance them by about 2000. The unsigned difference
  // stays right if the counter wraps.
  EXPECT_GE(GetTickCount() - tick0, 1900u);

  t0 = Clock::now();
  Sleep(3000);
  EXPECT_GE(real_ms_since(t0), 29.0);
  EXPECT_LT(real_ms_since(t0), 1500.0);
  CloseHandle(ev);
}

TEST_F(Sync, PollsNeverSleepLessThanTheirRealFloor) {
  // At 0.01, 10 ms real is 1000 platform ms: shorter periods are raised.
  EXPECT_EQ(k72::poll_period_ms(0), 1000u);
  // 100 platform ms would be 1 ms real, below the floor of 10, whereas 3000 is 30 ms real and
  // stays.
  EXPECT_EQ(k72::poll_period_ms(100), 1000u);
  EXPECT_EQ(k72::poll_period_ms(3000), 3000u);
  auto t0 = Clock::now();
  Sleep(k72::poll_period_ms(100));
  EXPECT_GE(real_ms_since(t0), static_cast<double>(k72::kMinPollRealMs) - 0.5);
  k72::set_time_scale(1e-9);  // no overflow at an extreme scale
  // The floor would be 10 / 1e-9 = 10^10 ms, too large for a DWORD, so it is capped at 4000000000.
  EXPECT_EQ(k72::poll_period_ms(5), 4000000000u);
  k72::set_time_scale(1.0);
  EXPECT_EQ(k72::poll_period_ms(50), 50u);
  EXPECT_EQ(k72::poll_period_ms(5), 10u);
}

TEST_F(Sync, TimeLimitsNeverFallBelowTheirRealFloor) {
  // At 0.01 a 2 s real floor is 200000 platform ms; longer limits stay.
  EXPECT_EQ(k72::at_least_real_ms(3000, 2000), 200000u);
  // 300000 platform ms are 3 s real, already above the 2 s floor.
  EXPECT_EQ(k72::at_least_real_ms(300000, 2000), 300000u);
  k72::set_time_scale(1.0);
  EXPECT_EQ(k72::at_least_real_ms(3000, 2000), 3000u);
  EXPECT_EQ(k72::at_least_real_ms(1000, 2000), 2000u);
  k72::set_time_scale(1e-9);  // no overflow at an extreme scale
  EXPECT_EQ(k72::at_least_real_ms(5, 2000), 4000000000u);
  // The cap applies to the computed floor alone: a requested limit above it is returned unchanged.
  EXPECT_EQ(k72::at_least_real_ms(4200000000u, 2000), 4200000000u);
  k72::set_time_scale(1.0);
}

TEST_F(Sync, AutoAndManualResetEvents) {
  // Created signalled, so the first wait succeeds at once and uses the signal up.
  HANDLE autoev = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoev, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoev, 0), WAIT_TIMEOUT);  // the wait reset it
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

  // A thread blocked on the event wakes when another thread sets it.
  std::atomic<DWORD> result{0xDEAD};
  // The event is unsignalled here, since the first wait above consumed it; the thread blocks until
  // SetEvent.
  std::thread waiter([&] { result = WaitForSingleObject(autoev, INFINITE); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The marker value shows the wait has not returned. A waiter that is slow to start also passes,
  // so load on the machine cannot fail this check.
  EXPECT_EQ(result.load(), 0xDEADu);
  SetEvent(autoev);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(autoev);
  CloseHandle(manual);
}

TEST_F(Sync, WaitAnyAndWaitAll) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[2] = {a, b};
  SetEvent(b);
  // The result names the index of the signalled handle, here 1 for b. The wait also resets b,
  // which is why it is set again below.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  // Wait-all with only b signalled must not consume b.
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), WAIT_TIMEOUT);
  // Shows that b kept its signal through the failed wait-all. This wait takes it, so both events
  // are set anew for the next step.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // auto-reset taken by the wait-all
  HANDLE twice[2] = {a, a};
  // A wait-all naming the same object twice is refused outright.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(a);
  CloseHandle(b);
}

TEST_F(Sync, SemaphoreCountsAndRefusesOverflow) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG prev = -1;
  // The count is 0 after the first wait, so releasing 2 reaches the maximum and reports 0 as the
  // previous count.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &prev));
  EXPECT_EQ(prev, 0);
  // One more would make 3 of at most 2, so the call fails.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  // An initial count above the maximum creates nothing.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  CloseHandle(s);
}

TEST_F(Sync, MutexIsRecursiveAndOwned) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  // Creation with ownership counts as the first hold and this wait as the second, so exactly two
  // releases succeed below and the third fails.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // recursion
  std::atomic<DWORD> other{0};
  // Folds two results into one value: the wait must time out (0x102) and the release must fail as
  // not owned (0x1000), together 0x1102.
  std::thread t([&] {
    other = WaitForSingleObject(m, 0);
    SetLastError(0);
    ReleaseMutex(m);
    other = other | (GetLastError() == ERROR_NOT_OWNER ? 0x1000u : 0u);
  });
  t.join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT | 0x1000u);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  std::thread t2([&] { other = WaitForSingleObject(m, 0); });
  t2.join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST_F(Sync, MutexLeftByAnEndedThreadIsAbandoned) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  // The thread ends while holding the mutex; joining it first makes sure the mutex is already
  // abandoned when the next wait begins.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);  // the taker now owns it
  EXPECT_TRUE(ReleaseMutex(m));
  // The abandoned state is reported once: after a normal release, the next wait is an ordinary
  // one.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST_F(Sync, NamedObjectsReportExistingNames) {
  HANDLE e1 = CreateEventW(nullptr, TRUE, FALSE, u"K72-test-event");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE e2 = CreateEventW(nullptr, TRUE, FALSE, u"K72-test-event");
  // Opening an existing name still returns a usable handle; the last error is what tells it from a
  // new object.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetEvent(e1);
  EXPECT_EQ(WaitForSingleObject(e2, 0), WAIT_OBJECT_0);  // the same object
  // Events and mutexes share one set of names, so the name of an event cannot be reused for a
  // mutex.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"K72-test-event"), nullptr);  // a name of another kind
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(e1);
  CloseHandle(e2);
}

// Child and parent both open the mutex after the fork, as two programs do.
TEST_F(Sync, NamedMutexWorksAcrossProcesses) {
  // The pipes fix the order: the parent takes the mutex and writes "g", the child sees it held and
  // writes "w", then the parent releases it and the child's long wait succeeds.
  int to_child[2], to_parent[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(to_parent), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char c;
    read(to_child[0], &c, 1);  // parent holds the mutex now
    HANDLE m = CreateMutexW(nullptr, FALSE, u"Global\\K72 test mutex");
    // A failed expectation in the child would not reach the parent's test result, so each check
    // sets its own bit in the exit code: 6 would mean checks 2 and 4 failed.
    int code = 0;
    if (!m || GetLastError() != ERROR_ALREADY_EXISTS) code |= 1;
    if (WaitForSingleObject(m, 50) != WAIT_TIMEOUT) code |= 2;
    write(to_parent[1], "w", 1);
    if (WaitForSingleObject(m, 100000) != WAIT_OBJECT_0) code |= 4;  // parent releases it
    if (!ReleaseMutex(m)) code |= 8;
    // _exit ends the child without running exit handlers or the rest of the test program inherited
    // from the parent.
    _exit(code);
  }
  HANDLE m = CreateMutexW(nullptr, TRUE, u"Global\\K72 test mutex");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  write(to_child[1], "g", 1);
  char c;
  read(to_parent[0], &c, 1);
  EXPECT_TRUE(ReleaseMutex(m));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The child has exited: the mutex is free again here.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
}

// Increments are interlocked because several threads share the counter; the return value becomes
// the thread's exit code.
DWORD WINAPI thread_body(LPVOID arg) {
  auto* counter = static_cast<LONG*>(arg);
  for (int i = 0; i < 1000; ++i) InterlockedIncrement(counter);
  return 77;
}

TEST_F(Sync, ThreadHandleSignalsAtExitWithItsCode) {
  LONG counter = 0;
  HANDLE threads[4];
  DWORD ids[4];
  for (int i = 0; i < 4; ++i) threads[i] = CreateThread(nullptr, 0, thread_body, &counter, 0, &ids[i]);
  EXPECT_NE(ids[0], GetCurrentThreadId());
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  // A plain read is enough once all four threads have ended: 4 times 1000.
  EXPECT_EQ(counter, 4000);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(threads[0], &code));
  EXPECT_EQ(code, 77u);
  for (HANDLE t : threads) EXPECT_TRUE(CloseHandle(t));

  HANDLE suspended = CreateThread(nullptr, 0, thread_body, &counter, CREATE_SUSPENDED, nullptr);
  // A suspended thread has not run yet, so its handle stays unsignalled and its exit code reads
  // STILL_ACTIVE until it is resumed and ends.
  EXPECT_EQ(WaitForSingleObject(suspended, 50), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeThread(suspended, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  ResumeThread(suspended);
  EXPECT_EQ(WaitForSingleObject(suspended, INFINITE), WAIT_OBJECT_0);
  CloseHandle(suspended);
}

TEST_F(Sync, ClosedAndForeignHandlesFailCleanly) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int local = 0;
  // The address of a local variable was never handed out as a handle, so it must be refused, as
  // null is.
  EXPECT_FALSE(CloseHandle(&local));
  EXPECT_FALSE(CloseHandle(nullptr));
  // A semaphore handle is not an event.
  HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  EXPECT_FALSE(SetEvent(s));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(s);
}

// Two threads each add 20000 in separate read and write steps; a lost update would leave the total
// under 40000.
TEST_F(Sync, CriticalSectionExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long shared = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);  // recursive entry
      long v = shared;
      shared = v + 1;
      // Every entry needs its own leave: with one missing, the other thread would never get in.
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(shared, 40000);
  EnterCriticalSection(&cs);
  std::atomic<BOOL> got{TRUE};
  // The attempt must come from another thread, since the owner could simply enter again.
  std::thread c([&] { got = TryEnterCriticalSection(&cs); });
  c.join();
  EXPECT_FALSE(got.load());
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
}

}  // namespace
