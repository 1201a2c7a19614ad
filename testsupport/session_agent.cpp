/*
 * Starts, watches and ends child programs that play a user session, and reads their logs. spawn()
 * hands back a pid, wait_ready() polls until the session has a user token, and stop() signals and
 * reaps. wait_ready() and stop() take the pid by reference and set it to -1 once the child is
 * reaped, so callers can use its sign as the running flag. end_started() relies on field() to pick
 * pids out of the log.
 */
#include "session_agent.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "win/winbase.h"
#include "win/wtsapi32.h"

namespace k72test::agent {

std::filesystem::path build_dir() {
  const char* build = std::getenv("K72_BUILD_DIR");
  return std::filesystem::path(build ? build : ".");
}

std::filesystem::path program(const std::string& name) { return build_dir() / "bin" / name; }

pid_t spawn(const std::filesystem::path& exe, std::vector<std::string> argv,
            const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Set after the fork, so the parent's own environment keeps its values.
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    execv(exe.c_str(), cargv.data());
    _exit(127);
  }
  return pid;
}

bool wait_ready(pid_t& pid, unsigned session, int tries, const std::string& name, std::string* error) {
  for (int i = 0; i < tries; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      if (error) *error = name + " exited with " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    HANDLE token = nullptr;
    if (WTSQueryUserToken(session, &token)) {
      CloseHandle(token);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On timeout the child is left alone and pid stays set, so the caller still has to stop() it.
  if (error) *error = name + " does not listen";
  return false;
}

int stop(pid_t& pid) {
  if (pid <= 0) return -1;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
  // A child that dies of SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string field(const std::string& line, const std::string& key) {
  std::string tag = " " + key + "=";
  size_t at = (" " + line).find(tag);
  if (at == std::string::npos) return {};
  // The blank put before line lets a key at its very start match, and shifts positions by one. For
  // start pid="42", the tag is found at 6 and has 5 characters, so pos is 10, the opening quote.
  size_t pos = at + tag.size() - 1;
  if (pos < line.size() && line[pos] == '"') {
    std::string out;
    for (size_t i = pos + 1; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        ++i;
        out += line[i] == 'n' ? '\n' : line[i];
      } else {
        out += line[i];
      }
    }
    return out;
  }
  size_t end = line.find(' ', pos);
  return line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

void end_started(const std::filesystem::path& log, const std::filesystem::path& root) {
  std::ifstream in(log);
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::weakly_canonical(root, ec);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("start ", 0) != 0 || field(line, "error") != "0") continue;
    const long pid = std::strtol(field(line, "pid").c_str(), nullptr, 10);
    if (pid <= 0) continue;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec) continue;
    // The slash stops /tmp/root1 from matching a program under /tmp/root10.
    const std::string text = exe.string(), prefix = base.string() + "/";
    if (text.rfind(prefix, 0) == 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
  }
}

}  // namespace k72test::agent
