// The message boxes of a desktop session agent: each message becomes a
// MessageBoxW window on a thread of its own, answered by the person at the
// display, closed with IDTIMEOUT when the sender's timeout passes.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "k72/session.h"

namespace k72::session {

struct ShownMessage {
  std::optional<DWORD> answer;  // empty: the agent stopped before an answer
  bool window = false;          // the box was on the display
  bool timed_out = false;
  std::filesystem::path screenshot;  // empty: none taken
};

class MessageWindows {
 public:
  // screenshots: a folder that receives box-N.png of each box shown (empty:
  // none). presses: buttons pressed on the boxes' windows in order, for
  // tests and demos (an empty entry leaves that box to the person).
  MessageWindows(std::filesystem::path screenshots, std::deque<std::optional<DWORD>> presses);

  // Shows the message and waits for its answer. Safe from several threads.
  ShownMessage show(const Message& m);
  // Ends every open box without an answer; later messages are not shown.
  void stop() { stopping_ = true; }

 private:
  std::optional<DWORD> next_press();

  std::filesystem::path screenshots_;
  std::mutex mutex_;
  std::deque<std::optional<DWORD>> presses_;
  std::atomic<unsigned> count_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace k72::session
