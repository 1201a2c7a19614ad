/*
 * Runs k72spoold as a child process and judges its readiness by talking to it. start() forks and
 * then alternates answers(), which sends a ping over the Unix socket below the root, with a
 * non-blocking waitpid that notices an early exit. stop() asks for an orderly end and falls back
 * to SIGKILL, while kill_hard() goes straight there. They share pid_: above zero there is a child
 * to reap, and the paths that reap it set it back to -1.
 */
#include "k72test/spooler_process.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "k72/spool_protocol.h"

namespace k72test {
namespace {

bool wait_exit(pid_t pid, std::chrono::milliseconds limit, int* status) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pid_t r = ::waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    // An error, such as no child left to wait for, also ends the wait; status then keeps the
    // caller's value.
    if (r < 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

SpoolerProcess::SpoolerProcess(std::filesystem::path root) : root_(std::move(root)) {}

SpoolerProcess::~SpoolerProcess() {
  if (running()) stop();
}

std::filesystem::path SpoolerProcess::program() {
  const char* build = std::getenv("K72_BUILD_DIR");
  return std::filesystem::path(build && *build ? build : ".") / "bin" / "k72spoold";
}

bool SpoolerProcess::answers(const std::filesystem::path& root) {
  std::string path = (root / "run" / "spooler.sock").string();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path and its terminating zero must fit in sun_path, 108 bytes on Linux, so 107 characters
  // is the longest that passes.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    k72::spool::Writer ping;
    ping.u32(static_cast<uint32_t>(k72::spool::Op::kPing));
    std::vector<uint8_t> reply;
    // Four leading zero bytes in the reply count as success; further bytes are ignored.
    ok = k72::spool::send_frame(fd, ping.bytes()) && k72::spool::recv_frame(fd, reply) && reply.size() >= 4 &&
         reply[0] == 0 && reply[1] == 0 && reply[2] == 0 && reply[3] == 0;
  }
  ::close(fd);
  return ok;
}

bool SpoolerProcess::start(std::string* error) {
  if (running()) return true;
  auto prog = program();
  if (!std::filesystem::exists(prog)) {
    if (error) *error = "no spooler program at " + prog.string();
    return false;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = "fork failed";
    return false;
  }
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>(prog.c_str()), const_cast<char*>("--root"),
                            const_cast<char*>(root_.c_str())};
    for (auto& o : options_) argv.push_back(o.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  pid_ = pid;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (answers(root_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // A child whose execv failed shows up here with status 127.
      if (error) *error = "the spooler exited with status " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (error) *error = "the spooler did not answer within 10 s";
  // Kills and reaps the silent child so that a later start() forks anew instead of returning true
  // at once.
  kill_hard();
  return false;
}

bool SpoolerProcess::stop() {
  if (!running()) return false;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool exited = wait_exit(pid_, std::chrono::seconds(10), &status);
  if (!exited) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  // A child that needed SIGKILL counts as unclean, as does a non-zero exit code.
  return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SpoolerProcess::kill_hard() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace k72test
