// k72-session-script: a session agent for tests. It answers the message
// boxes sent to its session from a script and logs each box it was shown.
//
//   k72-session-script --session N --script FILE --log FILE [--root DIR]
//
// The script has one answer a line, used in order: OK, CANCEL, YES, NO,
// ABORT, RETRY, IGNORE, TRYAGAIN, CONTINUE, a number, or NONE (the user
// does not answer: the sender gets IDTIMEOUT after its timeout, or waits).
// Blank lines and lines starting with '#' are skipped. When the script runs
// out every box gets its default button. The log has one line a box:
//   session=N style=0xSSSSSSSS timeout=T wait=W answer=A title="..." text="..."
// with the texts in UTF-8, '\n', '"' and '\\' escaped. Program starts asked
// of the session are carried out as any agent does and logged as
//   start session=N error=E pid=P path="..."
// SIGTERM or SIGINT ends the agent.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "k72/session.h"
#include "k72/strings.h"
#include "win/winuser.h"
#include "win/wtsapi32.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int usage() {
  std::fprintf(stderr, "usage: k72-session-script --session N --script FILE --log FILE [--root DIR]\n");
  return 2;
}

std::string quoted(const std::u16string& s) {
  std::string out = "\"";
  for (char c : k72::to_utf8(s)) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string session_arg, script_path, log_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      usage();
      return 0;
    }
    if (i + 1 >= argc) return usage();
    std::string v = argv[++i];
    if (a == "--session") session_arg = v;
    else if (a == "--script") script_path = v;
    else if (a == "--log") log_path = v;
    else if (a == "--root") setenv("K72_ROOT", v.c_str(), 1);
    else return usage();
  }
  if (session_arg.empty() || script_path.empty() || log_path.empty()) return usage();
  char* end = nullptr;
  unsigned long session = std::strtoul(session_arg.c_str(), &end, 10);
  if (*end || session >= WTS_NO_CONSOLE_SESSION) return usage();

  std::deque<std::optional<DWORD>> answers;
  std::ifstream script(script_path);
  if (!script) {
    std::fprintf(stderr, "k72-session-script: cannot read %s\n", script_path.c_str());
    return 1;
  }
  int line_no = 0;
  for (std::string line; std::getline(script, line);) {
    ++line_no;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::optional<DWORD> answer;
    if (!k72::session::parse_button(line, &answer)) {
      std::fprintf(stderr, "k72-session-script: %s:%d: not an answer: %s\n", script_path.c_str(), line_no, line.c_str());
      return 1;
    }
    answers.push_back(answer);
  }
  std::ofstream log(log_path, std::ios::app);
  if (!log) {
    std::fprintf(stderr, "k72-session-script: cannot write %s\n", log_path.c_str());
    return 1;
  }

  std::string error;
  auto agent = k72::session::Agent::listen(static_cast<DWORD>(session), &error);
  if (!agent) {
    std::fprintf(stderr, "k72-session-script: %s\n", error.c_str());
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::thread watcher([&] {
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    agent->stop();
  });

  std::mutex mutex;
  agent->serve([&](const k72::session::Message& m) -> std::optional<DWORD> {
    std::lock_guard lock(mutex);
    std::optional<DWORD> answer = k72::session::default_button(m.style);
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    char head[128];
    std::snprintf(head, sizeof(head), "session=%u style=0x%08X timeout=%u wait=%d answer=", m.session, m.style,
                  m.timeout_s, m.wait ? 1 : 0);
    log << head << (answer ? std::to_string(*answer) : std::string("none")) << " title=" << quoted(m.title)
        << " text=" << quoted(m.text) << std::endl;
    return answer;
  }, [&](const k72::session::StartRequest& r, DWORD* pid) -> DWORD {
    DWORD error = k72::session::start_program_here(r, pid);
    std::lock_guard lock(mutex);
    log << "start session=" << r.session << " error=" << error << " pid=" << (error ? 0 : *pid)
        << " path=" << quoted(r.path) << std::endl;
    return error;
  });
  g_stop = 1;
  watcher.join();
  return 0;
}
