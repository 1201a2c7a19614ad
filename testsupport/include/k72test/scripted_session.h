// The scripted session agent (k72-session-script) as a child process of a
// test: it answers message boxes sent to its session from a list of answers
// and logs what each box showed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace k72test {

// One box the agent was shown, from its log.
struct ShownBox {
  unsigned session = 0, style = 0, timeout = 0;
  bool wait = true;
  std::string answer;  // the number sent back, or "none"
  std::string title, text;  // UTF-8, escapes undone
};

class ScriptedSession {
 public:
  // answers: script lines (OK, CANCEL, YES, NO, NONE, a number, ...).
  ScriptedSession(std::filesystem::path root, unsigned session, std::vector<std::string> answers);
  ~ScriptedSession();
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  // Starts $K72_BUILD_DIR/bin/k72-session-script and waits until it listens.
  bool start(std::string* error = nullptr);
  void stop();
  std::vector<ShownBox> shown() const;
  // Windows paths of the programs the agent started, in order.
  std::vector<std::string> started() const;

 private:
  std::filesystem::path root_, script_, log_;
  unsigned session_;
  std::vector<std::string> answers_;
  pid_t pid_ = -1;
};

}  // namespace k72test
