// Runs $K72_BUILD_DIR/bin/k72spoold on a root for a test: start() waits
// until the service answers on its socket; stop() (and the destructor) ends
// it with SIGTERM and waits for it.
//
//   k72test::TempRoot root;
//   k72test::SpoolerProcess spooler(root.path());
//   ASSERT_TRUE(spooler.start());
//   ... OpenPrinterW / k72::spooler::add_port ...
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace k72test {

class SpoolerProcess {
 public:
  explicit SpoolerProcess(std::filesystem::path root);
  ~SpoolerProcess();
  SpoolerProcess(const SpoolerProcess&) = delete;
  SpoolerProcess& operator=(const SpoolerProcess&) = delete;

  // False (with the reason in *error) when the program is missing, exits
  // early, or does not answer within 10 s.
  bool start(std::string* error = nullptr);
  // Options given to the program after --root at the next start.
  void set_options(std::vector<std::string> options) { options_ = std::move(options); }
  // SIGTERM and wait (SIGKILL after 10 s). True when it exited cleanly.
  bool stop();
  // SIGKILL: a service that dies without cleaning up.
  void kill_hard();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // True when a service answers a ping on the root's socket.
  static bool answers(const std::filesystem::path& root);
  // $K72_BUILD_DIR/bin/k72spoold.
  static std::filesystem::path program();

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::vector<std::string> options_;
};

}  // namespace k72test
