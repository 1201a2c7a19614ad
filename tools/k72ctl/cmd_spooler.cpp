// k72ctl spooler: start, stop and query the spooler service of the root.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "command.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "spooler_util.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl spooler start|stop|status\n"
    "\n"
    "start   starts k72spoold in the background on the root and waits until it\n"
    "        answers (its output goes to <root>/run/spoold.log)\n"
    "stop    asks the service to finish and waits until it has gone\n"
    "status  prints \"running (pid N)\" or \"stopped\"\n"
    "\n"
    "The service listens on <root>/run/spooler.sock, reachable by the root's\n"
    "owner only unless the file <root>/shared exists.";

bool wait_for(bool running, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (k72::spooler::is_running() == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return k72::spooler::is_running() == running;
}

std::filesystem::path service_program() {
  if (const char* build = std::getenv("K72_BUILD_DIR"); build && *build) {
    auto p = std::filesystem::path(build) / "bin" / "k72spoold";
    if (std::filesystem::exists(p)) return p;
  }
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "k72spoold";
}

int start() {
  if (int pid = k72::spooler::service_pid()) {
    std::printf("running (pid %d)\n", pid);
    return 0;
  }
  auto program = service_program();
  if (!std::filesystem::exists(program)) return fail("spooler", "no service program at " + program.string());
  k72::run_pending_file_operations();
  auto run = k72::run_dir();
  std::error_code ec;
  std::filesystem::create_directories(run, ec);
  std::string log = (run / "spoold.log").string();
  std::string root = k72::root_dir().string();
  pid_t child = fork();
  if (child < 0) return fail("spooler", "cannot start the service");
  if (child == 0) {
    // Detach: a new session, and a second fork so the service is not our child.
    setsid();
    if (fork() != 0) _exit(0);
    int in = open("/dev/null", O_RDONLY);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execl(program.c_str(), program.c_str(), "--root", root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!wait_for(true, std::chrono::seconds(10)))
    return fail("spooler", "the service did not answer; see " + log);
  std::printf("running (pid %d)\n", k72::spooler::service_pid());
  return 0;
}

int stop() {
  if (!k72::spooler::is_running()) {
    std::printf("stopped\n");
    return 0;
  }
  if (uint32_t err = k72::spooler::shutdown()) return spooler_fail("spooler", "stop", err);
  if (!wait_for(false, std::chrono::seconds(15))) return fail("spooler", "the service did not stop");
  std::printf("stopped\n");
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.size() != 2) return fail("spooler", "expected start, stop or status (see --help)");
  if (args[1] == "start") return start();
  if (args[1] == "stop") return stop();
  if (args[1] == "status") {
    int pid = k72::spooler::service_pid();
    if (pid) std::printf("running (pid %d)\n", pid);
    else std::printf("stopped\n");
    return 0;
  }
  return fail("spooler", "unknown action '" + args[1] + "' (see --help)");
}

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(spooler, "spooler", "start, stop or query the print spooler service", k72ctl::kUsage, k72ctl::run);
