#include "message_windows.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "k72/clock.h"
#include "k72/ui.h"
#include "win/windows.h"
#include "win/winuser.h"

namespace k72::session {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);

// The visible top-level window made by the given thread, or NULL.
HWND window_of_thread(DWORD thread) {
  for (HWND w : k72::ui::top_windows())
    if (GetWindowThreadProcessId(w, nullptr) == thread) return w;
  return nullptr;
}

}  // namespace

MessageWindows::MessageWindows(std::filesystem::path screenshots, std::deque<std::optional<DWORD>> presses)
    : screenshots_(std::move(screenshots)), presses_(std::move(presses)) {}

std::optional<DWORD> MessageWindows::next_press() {
  std::lock_guard lock(mutex_);
  if (presses_.empty()) return std::nullopt;
  std::optional<DWORD> p = presses_.front();
  presses_.pop_front();
  return p;
}

ShownMessage MessageWindows::show(const Message& m) {
  ShownMessage out;
  if (stopping_) return out;
  unsigned number = ++count_;
  std::atomic<DWORD> thread{0};
  std::atomic<bool> done{false};
  int answer = 0;
  // The box runs its own modal loop; this thread watches it.
  std::thread box([&] {
    thread = GetCurrentThreadId();
    answer = MessageBoxW(nullptr, m.text.c_str(), m.title.c_str(), m.style);
    done = true;
  });
  uint64_t deadline = m.timeout_s ? platform_ms() + uint64_t(m.timeout_s) * 1000 : 0;
  HWND hwnd = nullptr;
  bool ended = false;
  while (!done) {
    if (!hwnd && thread) {
      hwnd = window_of_thread(thread);
      if (hwnd) {
        out.window = true;
        if (!screenshots_.empty()) {
          std::filesystem::path path = screenshots_ / ("box-" + std::to_string(number) + ".png");
          if (k72::ui::screenshot(hwnd, path.string())) out.screenshot = path;
        }
        if (std::optional<DWORD> press = next_press()) {
          HWND button = GetDlgItem(hwnd, static_cast<int>(*press));
          if (!button || !k72::ui::display_click(button))
            std::fprintf(stderr, "k72-session: box %u has no button %u to press\n", number, *press);
        }
      }
    }
    if (!ended && hwnd && (stopping_ || (deadline && platform_ms() >= deadline))) {
      // The sender's time is up (or the agent stops): the box closes.
      EndDialog(hwnd, stopping_ ? 0 : IDTIMEOUT);
      ended = true;
    }
    std::this_thread::sleep_for(kPoll);
  }
  box.join();
  // A press that came just before the deadline keeps its answer.
  out.timed_out = answer == IDTIMEOUT;
  if (stopping_ && !out.timed_out) return out;
  out.answer = static_cast<DWORD>(answer);
  return out;
}

}  // namespace k72::session
