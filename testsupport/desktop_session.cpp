/*
 * Runs a session agent as a child process and reads back what it did. The log path set in the
 * constructor ties the parts together: start() passes it to the agent, stop() uses it to end
 * started programs, and shown() and started() each parse it afresh on every call. Those two split
 * the same file between them by line prefix, so a change to the log format touches both.
 */
#include "k72test/desktop_session.h"

#include <cstdlib>
#include <fstream>

#include "session_agent.h"

namespace k72test {

DesktopSession::DesktopSession(std::filesystem::path root, unsigned session, std::vector<std::string> presses, bool qt)
    : root_(std::move(root)),
      log_(root_ / ("desktop-session-" + std::to_string(session) + ".log")),
      shots_(root_ / ("desktop-session-" + std::to_string(session) + "-shots")),
      session_(session),
      presses_(std::move(presses)),
      qt_(qt) {}

DesktopSession::~DesktopSession() { stop(); }

bool DesktopSession::qt_built() { return std::filesystem::exists(agent::build_dir() / "lib" / "libk72ui_qt.so"); }

bool DesktopSession::start(std::string* error) {
  std::filesystem::path program = agent::program("k72-session");
  std::vector<std::string> argv = {"k72-session", "--session", std::to_string(session_), "--log", log_.string(),
                                   "--root", root_.string()};
  if (qt_) {
    std::string list;
    // Joins with commas and none in front: YES then CANCEL gives "YES,CANCEL". An empty list
    // leaves --press off the command line.
    for (const std::string& p : presses_) list += (list.empty() ? "" : ",") + p;
    argv.insert(argv.end(), {"--backend", "qt", "--screenshots", shots_.string()});
    if (!list.empty()) argv.insert(argv.end(), {"--press", list});
  } else {
    argv.insert(argv.end(), {"--backend", "headless"});
  }
  pid_ = agent::spawn(program, std::move(argv), {{"QT_QPA_PLATFORM", "offscreen"}});
  return agent::wait_ready(pid_, session_, 1000, "k72-session", error);
}

int DesktopSession::stop() {
  // This comes before the agent itself is stopped, and is skipped when no agent was started.
  if (pid_ > 0) agent::end_started(log_, root_);
  return agent::stop(pid_);
}

std::vector<DesktopBox> DesktopSession::shown() const {
  std::vector<DesktopBox> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can only match at the start of the line, so this is a
    // prefix test. These lines belong to started().
    if (line.rfind("start ", 0) == 0) continue;
    DesktopBox b;
    // The style is read as hexadecimal and the timeout as decimal: "10" gives 16 here but 10
    // below. Text without digits gives 0.
    b.style = static_cast<unsigned>(std::strtoul(agent::field(line, "style").c_str(), nullptr, 16));
    b.timeout = static_cast<unsigned>(std::strtoul(agent::field(line, "timeout").c_str(), nullptr, 10));
    b.answer = agent::field(line, "answer");
    b.how = agent::field(line, "how");
    b.title = agent::field(line, "title");
    b.text = agent::field(line, "text");
    b.shot = agent::field(line, "shot");
    out.push_back(b);
  }
  return out;
}

std::vector<DesktopStart> DesktopSession::started() const {
  std::vector<DesktopStart> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start ", 0) == 0)
      out.push_back({static_cast<unsigned>(std::strtoul(agent::field(line, "error").c_str(), nullptr, 10)),
                     agent::field(line, "path")});
  return out;
}

}  // namespace k72test
