/*
 * Runs the rq30-sim program as a child process and reads back what it logged. start() writes the
 * script, forks, and polls a port file until the child has reported its port there. messages()
 * parses the log file named on the child's command line. A pid_ above zero marks a child that
 * stop() still has to end and reap.
 */
#include "k72test/rq30_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace k72test {

fs::path Rq30Process::program() {
  const char* dir = std::getenv("K72_BUILD_DIR");
  return (dir ? fs::path(dir) : fs::path()) / "bin" / "rq30-sim";
}

bool Rq30Process::start(const fs::path& dir, const std::string& script, const std::vector<std::string>& extra_args,
                        std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  fs::path exe = program();
  if (!fs::exists(exe)) return fail(exe.string() + " is missing");
  dir_ = dir;
  fs::create_directories(dir);
  fs::path script_path = dir / "rq30.script", port_path = dir / "rq30.port";
  std::ofstream(script_path, std::ios::trunc) << script;
  // A port file left by an earlier run would be taken for this child's answer before it has bound
  // anything.
  fs::remove(port_path);
  fs::remove(log_path());
  std::vector<std::string> args = {exe.string(), "--port", "0", "--script", script_path.string(),
                                   "--log", log_path().string(), "--port-file", port_path.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  pid_ = fork();
  if (pid_ < 0) return fail("fork failed");
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // 500 tries of 20 ms make the 10 s limit.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(port_path);
    unsigned port = 0;
    if (in >> port && port > 0 && port < 65536) {
      port_ = static_cast<uint16_t>(port);
      return true;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has reaped the child, so its pid may be reused; clearing pid_ keeps stop() from
      // signalling a stranger.
      pid_ = -1;
      return fail("rq30-sim exited early (status " + std::to_string(status) + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The child may still be running: pid_ keeps its value, so stop() or the destructor ends it.
  return fail("rq30-sim bound no port within 10 s");
}

void Rq30Process::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

Rq30Process::~Rq30Process() { stop(); }

std::vector<Rq30Message> Rq30Process::messages() const {
  std::vector<Rq30Message> out;
  std::ifstream in(log_path());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("code=", 0) != 0) continue;
    Rq30Message m;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      if (w.rfind("printer=", 0) == 0) {
        // The name is quoted and may hold spaces: up to the closing quote.
        std::string name = w.substr(8);
        // Splitting at blanks cuts printer="Front Desk" into two words; they are joined until a
        // closing quote not preceded by a backslash. The size test keeps a lone opening quote from
        // counting as the closing one.
        while ((name.size() < 2 || name.back() != '"' || name[name.size() - 2] == '\\') && words) {
          std::string more;
          if (!(words >> more)) break;
          name += " " + more;
        }
        m.printer = name.size() >= 2 ? name.substr(1, name.size() - 2) : name;
        continue;
      }
      auto eq = w.find('=');
      if (eq == std::string::npos) continue;
      std::string key = w.substr(0, eq), value = w.substr(eq + 1);
      if (key == "code") m.code = std::stoi(value);
      else if (key == "value") m.value = std::stoi(value);
      else if (key == "count") m.count = std::stoi(value);
      else if (key == "answer") m.answer = value;
    }
    out.push_back(m);
  }
  return out;
}

}  // namespace k72test
