/*
 * Starts an emulator as a child process, detects readiness by polling for the endpoint path, and
 * ends it with a signal. The three start methods differ only in the option they hand to launch().
 * pid_ carries the state: positive means a child that has not been reaped yet, which blocks a
 * second launch and is what stop() acts on.
 */
#include "k72test/emulator_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace k72test {

fs::path EmulatorProcess::program() {
  const char* dir = std::getenv("K72_BUILD_DIR");
  // Without the variable the path is relative, so it resolves against the test's working
  // directory.
  return (dir ? fs::path(dir) : fs::path()) / "bin" / "k72-emulator";
}

bool EmulatorProcess::start(const fs::path& socket, const fs::path& state, const fs::path& scenario,
                            std::string* error) {
  return launch("--socket", socket, state, scenario, error);
}

bool EmulatorProcess::start_device(const fs::path& link, const fs::path& state, const fs::path& scenario,
                                   std::string* error) {
  return launch("--device", link, state, scenario, error);
}

bool EmulatorProcess::start_serial(const fs::path& link, const fs::path& state, const fs::path& scenario,
                                   std::string* error) {
  return launch("--serial", link, state, scenario, error);
}

bool EmulatorProcess::launch(const char* option, const fs::path& endpoint, const fs::path& state,
                             const fs::path& scenario, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (pid_ > 0) return fail("k72-emulator is already running");
  fs::path exe = program();
  if (!fs::exists(exe)) return fail(exe.string() + " is missing");
  std::vector<std::string> args = {exe.string(), option, endpoint.string(), "--state", state.string()};
  if (!scenario.empty()) {
    args.push_back("--scenario");
    args.push_back(scenario.string());
  }
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, so args must stay unchanged until execv has
  // run. The null entry marks the end of the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) return fail("fork failed");
  if (pid_ == 0) {
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stream buffers the child copied from the test. The parent
    // sees this as an early exit.
    _exit(127);
  }
  // A device's symlink is followed: it counts once the terminal exists.
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(endpoint)) return true;
    int status = 0;
    // WNOHANG returns 0 while the child runs. A match means it has been reaped, so pid_ is cleared
    // to keep stop() from signalling a reused process number. The status reported is the raw wait
    // value: exit code 127 shows as 32512 on Linux.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return fail("k72-emulator exited early (status " + std::to_string(status) + ")");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const char* what = std::string(option) == "--socket" ? "socket" : "device";
  // 500 rounds of 20 ms make the 10 s. pid_ stays set here, so the child is still ended by stop()
  // or the destructor.
  return fail(std::string("k72-emulator made no ") + what + " within 10 s");
}

EmulatorProcess::~EmulatorProcess() { stop(); }

bool EmulatorProcess::stop() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // An emulator killed by the signal itself, rather than exiting with 0 after handling it, counts
  // as false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool EmulatorProcess::wait_for_pictures(const fs::path& state) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    bool pending = false;
    std::error_code ec;
    // With the error code, a prints folder that does not exist gives an empty range instead of an
    // exception, so nothing is pending.
    for (const auto& e : fs::directory_iterator(state / "prints", ec))
      if (e.path().extension() == ".tmp") pending = true;
    if (!pending) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace k72test
