/*
 * Runs the k72-session program as a child process and reports what it did by parsing its log.
 * start() launches it and waits until the session answers a token query, stop() ends it and
 * returns how it ended, and shown() and started() read the log file afresh on each call. The log
 * path, derived from root and session number, links the two sides.
 */
#include "k72test/desktop_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "win/winbase.h"
#include "win/wtsapi32.h"

namespace k72test {
namespace {

std::filesystem::path build_dir() {
  const char* build = std::getenv("K72_BUILD_DIR");
  return build ? std::filesystem::path(build) : std::filesystem::path(".");
}

// Value of key="..." or key=word in one log line.
std::string value_of(const std::string& line, const std::string& key) {
  // The space put before both tag and line makes the key match at the start of a word, even at the
  // start of the line. It also shifts positions by one, hence the -1: in `a=1 how=user` the tag
  // for "how" is found at 4, has 5 characters, and the value starts at 8.
  std::string tag = " " + key + "=";
  size_t at = (" " + line).find(tag);
  if (at == std::string::npos) return {};
  size_t pos = at + tag.size() - 1;
  if (pos >= line.size() || line[pos] != '"') return line.substr(pos, line.find(' ', pos) - pos);
  std::string out;
  for (size_t i = pos + 1; i < line.size() && line[i] != '"'; ++i) {
    // An escaped quote is taken as text and doesn't end the value; \n becomes a line break.
    if (line[i] == '\\' && i + 1 < line.size()) out += line[++i] == 'n' ? '\n' : line[i];
    else out += line[i];
  }
  return out;
}

}  // namespace

DesktopSession::DesktopSession(std::filesystem::path root, unsigned session, std::vector<std::string> presses, bool qt)
    : root_(std::move(root)),
      log_(root_ / ("desktop-session-" + std::to_string(session) + ".log")),
      shots_(root_ / ("desktop-session-" + std::to_string(session) + "-shots")),
      session_(session),
      presses_(std::move(presses)),
      qt_(qt) {}

DesktopSession::~DesktopSession() { stop(); }

bool DesktopSession::qt_built() { return std::filesystem::exists(build_dir() / "lib" / "libk72ui_qt.so"); }

bool DesktopSession::start(std::string* error) {
  std::filesystem::path program = build_dir() / "bin" / "k72-session";
  std::vector<std::string> argv = {"k72-session", "--session", std::to_string(session_), "--log", log_.string(),
                                   "--root", root_.string()};
  if (qt_) {
    std::string list;
    for (const std::string& p : presses_) list += (list.empty() ? "" : ",") + p;
    argv.insert(argv.end(), {"--backend", "qt", "--screenshots", shots_.string()});
    if (!list.empty()) argv.insert(argv.end(), {"--press", list});
  } else {
    argv.insert(argv.end(), {"--backend", "headless"});
  }
  // These pointers refer into the strings of argv, which must not change from here until the exec.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execv(program.c_str(), cargv.data());
    _exit(127);
  }
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its pid is forgotten and stop() won't signal a number that
      // may belong to another process.
      pid_ = -1;
      if (error) *error = "k72-session exited with " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    HANDLE token = nullptr;
    // A token for the session means it is up. The wait is 1000 rounds of 10 ms, about 10 s; after
    // that the child is left to stop().
    if (WTSQueryUserToken(session_, &token)) {
      CloseHandle(token);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "k72-session does not listen";
  return false;
}

// Gives -1 when nothing is running, the exit code after a normal end, and 128 plus the signal
// number otherwise, so 143 for a plain SIGTERM.
int DesktopSession::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<DesktopBox> DesktopSession::shown() const {
  std::vector<DesktopBox> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("start ", 0) == 0) continue;
    DesktopBox b;
    // The style is logged in hexadecimal, the timeout in decimal; a missing field reads as 0.
    b.style = static_cast<unsigned>(std::strtoul(value_of(line, "style").c_str(), nullptr, 16));
    b.timeout = static_cast<unsigned>(std::strtoul(value_of(line, "timeout").c_str(), nullptr, 10));
    b.answer = value_of(line, "answer");
    b.how = value_of(line, "how");
    b.title = value_of(line, "title");
    b.text = value_of(line, "text");
    b.shot = value_of(line, "shot");
    out.push_back(b);
  }
  return out;
}

// Failed starts are listed too, with their error code.
std::vector<DesktopStart> DesktopSession::started() const {
  std::vector<DesktopStart> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start ", 0) == 0)
      out.push_back({static_cast<unsigned>(std::strtoul(value_of(line, "error").c_str(), nullptr, 10)),
                     value_of(line, "path")});
  return out;
}

}  // namespace k72test
