/*
 * Runs the k72-emulator program for as long as the object lives. start() forks it and waits for
 * its socket file to appear; the destructor sends SIGTERM and reaps it.
 */
#include "k72test/emulator_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace k72test {

fs::path EmulatorProcess::program() {
  const char* dir = std::getenv("K72_BUILD_DIR");
  return (dir ? fs::path(dir) : fs::path()) / "bin" / "k72-emulator";
}

bool EmulatorProcess::start(const fs::path& socket, const fs::path& state, const fs::path& scenario,
                            std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  fs::path exe = program();
  if (!fs::exists(exe)) return fail(exe.string() + " is missing");
  pid_ = fork();
  if (pid_ < 0) return fail("fork failed");
  if (pid_ == 0) {
    if (scenario.empty())
      execl(exe.c_str(), "k72-emulator", "--socket", socket.c_str(), "--state", state.c_str(),
            static_cast<char*>(nullptr));
    else
      execl(exe.c_str(), "k72-emulator", "--socket", socket.c_str(), "--state", state.c_str(), "--scenario",
            scenario.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int i = 0; i < 500; ++i) {
    // The file's existence is the sign of readiness, so the path must be unused before the call.
    if (fs::exists(socket)) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // This is the raw wait status, not the exit code: a failed exec, which exits with 127, shows
      // as 32512.
      return fail("k72-emulator exited early (status " + std::to_string(status) + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // 500 rounds of 20 ms make the 10 s. The pid is kept, so the destructor still ends the child.
  return fail("k72-emulator made no socket within 10 s");
}

EmulatorProcess::~EmulatorProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace k72test
