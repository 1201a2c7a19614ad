// Runs $K72_BUILD_DIR/bin/k72-emulator for a test, on a Unix socket or behind
// a pseudo-terminal: start() waits until the socket exists, start_device()
// until the symlink to the terminal's slave side does; the destructor ends
// it with SIGTERM and waits for it.
//
//   k72test::EmulatorProcess emulator;
//   ASSERT_TRUE(emulator.start(root.path() / "emu.sock", root.path() / "state", scenario));
//   k72::spooler::add_port({"USB001", "socket", (root.path() / "emu.sock").string()});
//
//   ASSERT_TRUE(emulator.start_device(root.path() / "emu.tty", root.path() / "state"));
//   k72::spooler::add_port({"USB001", "device", (root.path() / "emu.tty").string()});
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace k72test {

class EmulatorProcess {
 public:
  EmulatorProcess() = default;
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // The scenario may be empty (none). False (with the reason in *error) when
  // the program is missing, exits early, or makes no socket within 10 s.
  bool start(const std::filesystem::path& socket, const std::filesystem::path& state,
             const std::filesystem::path& scenario = {}, std::string* error = nullptr);
  // The same with --device: the emulator puts a symlink to its raw
  // pseudo-terminal at link, which a port of kind "device" can name.
  bool start_device(const std::filesystem::path& link, const std::filesystem::path& state,
                    const std::filesystem::path& scenario = {}, std::string* error = nullptr);
  // The same with --serial: the firmware update's serial line on a
  // pseudo-terminal at link (the device a root's com-ports file names).
  bool start_serial(const std::filesystem::path& link, const std::filesystem::path& state,
                    const std::filesystem::path& scenario = {}, std::string* error = nullptr);
  // SIGTERM and wait; true when it exited cleanly (the state saved).
  bool stop();
  pid_t pid() const { return pid_; }

  // Waits (up to 30 s) until no picture in the state folder's prints is
  // still being written: a print's picture appears as NNNN.png.tmp when the
  // print starts and becomes NNNN.png when complete. False on time-out.
  static bool wait_for_pictures(const std::filesystem::path& state);

  // $K72_BUILD_DIR/bin/k72-emulator.
  static std::filesystem::path program();

 private:
  bool launch(const char* option, const std::filesystem::path& endpoint, const std::filesystem::path& state,
              const std::filesystem::path& scenario, std::string* error);

  pid_t pid_ = -1;
};

}  // namespace k72test
