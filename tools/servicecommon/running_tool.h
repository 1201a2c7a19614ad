// Tests of the service tools: a tool's main routine on a thread of the
// test's own process, and its windows found by caption.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "k72/ui.h"

namespace tooltest {

// The window with this caption once it is up; NULL after ms without it.
inline HWND wait_for_window(std::u16string_view caption, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    if (HWND h = k72::ui::find_window(caption)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  return nullptr;
}

// Waits until the window is gone (true) or ms passed (false).
inline bool wait_until_gone(HWND window, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    if (!IsWindow(window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// Waits until pred() holds (true) or ms passed (false).
inline bool wait_until(const std::function<bool()>& pred, int ms = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  return pred();
}

class RunningTool {
 public:
  explicit RunningTool(std::function<int()> main) : thread_([this, main] { rc_ = main(); }) {}
  ~RunningTool() { join(); }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  int join() {
    if (thread_.joinable()) thread_.join();
    return rc_;
  }

 private:
  int rc_ = -1;
  std::thread thread_;
};

}  // namespace tooltest
