#include "k72test/scripted_session.h"

#include <cstdlib>
#include <fstream>

#include "k72/session.h"
#include "session_agent.h"

namespace k72test {

ScriptedSession::ScriptedSession(std::filesystem::path root, unsigned session, std::vector<std::string> answers)
    : root_(std::move(root)),
      script_(root_ / ("session-" + std::to_string(session) + ".script")),
      log_(root_ / ("session-" + std::to_string(session) + ".log")),
      session_(session),
      answers_(std::move(answers)) {}

ScriptedSession::~ScriptedSession() { stop(); }

bool ScriptedSession::start(std::string* error) {
  {
    // The inner block closes the file, so the answers are flushed before the child can open it.
    std::ofstream out(script_);
    for (const auto& a : answers_) out << a << "\n";
  }
  pid_ = agent::spawn(agent::program("k72-session-script"),
                      {"k72-session-script", "--session", std::to_string(session_), "--script", script_.string(),
                       "--log", log_.string(), "--root", root_.string()});
  return agent::wait_ready(pid_, session_, 500, "k72-session-script", error);
}

void ScriptedSession::stop() {
  // agent::stop sets pid_ to -1, so a second stop() does not go through the log again.
  if (pid_ > 0) agent::end_started(log_, root_);
  agent::stop(pid_);
}

std::vector<ShownBox> ScriptedSession::shown() const {
  std::vector<ShownBox> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("start ", 0) == 0) continue;
    ShownBox b;
    b.session = static_cast<unsigned>(std::strtoul(agent::field(line, "session").c_str(), nullptr, 10));
    // Style is read as hexadecimal, unlike its neighbours: 30 gives 48.
    b.style = static_cast<unsigned>(std::strtoul(agent::field(line, "style").c_str(), nullptr, 16));
    b.timeout = static_cast<unsigned>(std::strtoul(agent::field(line, "timeout").c_str(), nullptr, 10));
    b.wait = agent::field(line, "wait") == "1";
    b.answer = agent::field(line, "answer");
    b.title = agent::field(line, "title");
    b.text = agent::field(line, "text");
    out.push_back(b);
  }
  return out;
}

std::vector<std::string> ScriptedSession::started() const {
  std::vector<std::string> out;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("start ", 0) == 0 && agent::field(line, "error") == "0") out.push_back(agent::field(line, "path"));
  return out;
}

}  // namespace k72test
