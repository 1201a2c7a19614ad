/*
 * Runs the k72-session-script program as a child that answers message boxes from a prepared
 * script, and reads back from its log what was shown and started. start() writes the answers to
 * the script file, launches the child and waits for the session to respond; stop(), also called by
 * the destructor, ends it. Script and log names contain the session number, so different sessions
 * can share a root.
 */
#include "k72test/scripted_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "k72/session.h"
#include "win/winbase.h"
#include "win/wtsapi32.h"

namespace k72test {
namespace {

// Value of key="..." or key=word in one log line.
std::string field(const std::string& line, const std::string& key) {
  // The added space lets a key match at a word start alone, so "text" isn't found inside
  // "context=". In `session=1 style=24` the tag for "style" is at 10 with 7 characters, and after
  // the -1 for the added space the value starts at 16.
  std::string tag = " " + key + "=";
  size_t at = (" " + line).find(tag);
  if (at == std::string::npos) return {};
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

}  // namespace

ScriptedSession::ScriptedSession(std::filesystem::path root, unsigned session, std::vector<std::string> answers)
    : root_(std::move(root)),
      script_(root_ / ("session-" + std::to_string(session) + ".script")),
      log_(root_ / ("session-" + std::to_string(session) + ".log")),
      session_(session),
      answers_(std::move(answers)) {}

ScriptedSession::~ScriptedSession() { stop(); }

bool ScriptedSession::start(std::string* error) {
  {
    // The inner block closes the stream, so the whole script is on disk before the child starts.
    std::ofstream out(script_);
    for (const auto& a : answers_) out << a << "\n";
  }
  const char* build = std::getenv("K72_BUILD_DIR");
  std::filesystem::path program = std::filesystem::path(build ? build : ".") / "bin" / "k72-session-script";
  std::string session = std::to_string(session_);
  pid_ = fork();
  if (pid_ == 0) {
    execl(program.c_str(), "k72-session-script", "--session", session.c_str(), "--script", script_.c_str(), "--log",
          log_.c_str(), "--root", root_.c_str(), static_cast<char*>(nullptr));
    // Reached just when the exec failed; _exit keeps the child from running the test program's
    // exit handlers.
    _exit(127);
  }
  // Up to 500 rounds of 10 ms, about 5 s, ending early if the child exits or the session hands out
  // a token.
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (error) *error = "k72-session-script exited with " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    HANDLE token = nullptr;
    if (WTSQueryUserToken(session_, &token)) {
      CloseHandle(token);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "k72-session-script does not listen";
  return false;
}

void ScriptedSession::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  // Makes a second call, such as the destructor's after an explicit stop(), do nothing.
  pid_ = -1;
}

std::vector<ShownBox> ScriptedSession::shown() const {
  std::vector<ShownBox> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    // Program starts share the log with the boxes and are left to started().
    if (line.rfind("start ", 0) == 0) continue;
    ShownBox b;
    b.session = static_cast<unsigned>(std::strtoul(field(line, "session").c_str(), nullptr, 10));
    b.style = static_cast<unsigned>(std::strtoul(field(line, "style").c_str(), nullptr, 16));
    b.timeout = static_cast<unsigned>(std::strtoul(field(line, "timeout").c_str(), nullptr, 10));
    b.wait = field(line, "wait") == "1";
    b.answer = field(line, "answer");
    b.title = field(line, "title");
    b.text = field(line, "text");
    out.push_back(b);
  }
  return out;
}

// Lists the paths of the starts logged with error 0; failed ones are left out.
std::vector<std::string> ScriptedSession::started() const {
  std::vector<std::string> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start ", 0) == 0 && field(line, "error") == "0") out.push_back(field(line, "path"));
  return out;
}

}  // namespace k72test
