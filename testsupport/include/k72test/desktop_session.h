// The desktop session agent (k72-session) as a child process of a test, on
// Qt's offscreen platform: it shows the boxes sent to its session as
// windows, saves each as a PNG and presses the buttons it was given.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace k72test {

// One line of the agent's log.
struct DesktopBox {
  unsigned style = 0, timeout = 0;
  std::string answer;  // the number sent back, or "none"
  std::string how;     // window, timeout, default, stopped
  std::string title, text, shot;  // UTF-8, escapes undone
};

// A program start the agent carried out (or refused), from its log.
struct DesktopStart {
  unsigned error = 0;
  std::string path;  // the Windows path asked for
};

class DesktopSession {
 public:
  // presses: the buttons pressed on the boxes in order (YES, CANCEL, NONE
  // ...). qt false runs the agent headless (no windows, no screenshots).
  DesktopSession(std::filesystem::path root, unsigned session, std::vector<std::string> presses, bool qt = true);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  // True when the Qt backend library is built beside the programs.
  static bool qt_built();
  // Starts $K72_BUILD_DIR/bin/k72-session and waits until it listens.
  bool start(std::string* error = nullptr);
  // Ends the agent (SIGTERM); its exit status, or -1 when it was not running.
  int stop();
  std::vector<DesktopBox> shown() const;
  std::vector<DesktopStart> started() const;
  const std::filesystem::path& screenshots() const { return shots_; }

 private:
  std::filesystem::path root_, log_, shots_;
  unsigned session_;
  std::vector<std::string> presses_;
  bool qt_;
  pid_t pid_ = -1;
};

}  // namespace k72test
