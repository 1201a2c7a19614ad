// Runs $K72_BUILD_DIR/bin/rq30-sim for a test on a free loopback port, and
// reads back the messages it logged.
//
//   k72test::Rq30Process rq30;
//   ASSERT_TRUE(rq30.start(dir, "5 answer 0\n"));
//   setenv("K72_RQ30_PORT", std::to_string(rq30.port()).c_str(), 1);
//   ... rq30.messages() ...
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace k72test {

// One logged message: what the driver sent and what the stand-in did
// ("5", "close", "reset", "none", "refuse").
struct Rq30Message {
  int32_t code = 0, value = 0, count = 0;
  std::string printer;  // as logged, escapes kept
  std::string answer;
};

class Rq30Process {
 public:
  Rq30Process() = default;
  ~Rq30Process();
  Rq30Process(const Rq30Process&) = delete;
  Rq30Process& operator=(const Rq30Process&) = delete;

  // Writes the script into dir and starts the stand-in on a free port with
  // its log in dir. False (reason in *error) when the program is missing,
  // exits early or binds no port within 10 s.
  bool start(const std::filesystem::path& dir, const std::string& script,
             const std::vector<std::string>& extra_args = {}, std::string* error = nullptr);
  // Ends the program (SIGTERM) and waits for it; the log stays readable.
  void stop();
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::filesystem::path log_path() const { return dir_ / "rq30.log"; }
  // Every message logged so far, in order.
  std::vector<Rq30Message> messages() const;

  static std::filesystem::path program();

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::filesystem::path dir_;
};

}  // namespace k72test
