// Starting and stopping the root's spooler service (k72ctl spooler, the
// root's "net" program, the platform's restart).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "k72/modules.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "k72/spooler.h"
#include "win/winerror.h"

namespace k72::spooler {
namespace {

bool wait_for(bool running, std::chrono::seconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (is_running() == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return is_running() == running;
}

// $K72_BUILD_DIR/bin, the caller's own folder, then the library's sibling bin.
std::filesystem::path service_program() {
  std::error_code ec;
  if (const char* build = std::getenv("K72_BUILD_DIR"); build && *build) {
    auto p = std::filesystem::path(build) / "bin" / "k72spoold";
    if (std::filesystem::exists(p, ec)) return p;
  }
  auto own = k72::executable_path().parent_path() / "k72spoold";
  if (std::filesystem::exists(own, ec)) return own;
  return k72::library_dir().parent_path() / "bin" / "k72spoold";
}

void say(std::string* message, const std::string& text) {
  if (message) *message = text;
}

}  // namespace

uint32_t start_service(std::string* message) {
  if (is_running()) return 0;
  auto program = service_program();
  if (!std::filesystem::exists(program)) {
    say(message, "no service program at " + program.string());
    return ERROR_FILE_NOT_FOUND;
  }
  k72::run_pending_file_operations();
  auto run = k72::run_dir();
  std::error_code ec;
  std::filesystem::create_directories(run, ec);
  std::string log = (run / "spoold.log").string();
  std::string root = k72::root_dir().string();
  pid_t child = fork();
  if (child < 0) {
    say(message, "cannot start the service");
    return ERROR_NOT_ENOUGH_MEMORY;
  }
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
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl(program.c_str(), program.c_str(), "--root", root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!wait_for(true, std::chrono::seconds(10))) {
    say(message, "the service did not answer; see " + log);
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }
  return 0;
}

uint32_t stop_service(std::string* message) {
  if (!is_running()) return 0;
  if (uint32_t err = shutdown()) {
    say(message, "stop: " + error_text(err));
    return err;
  }
  if (!wait_for(false, std::chrono::seconds(15))) {
    say(message, "the service did not stop");
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }
  return 0;
}

}  // namespace k72::spooler
