// The emulator's state folder: what the printer keeps, the command log, the
// emulator's own log, and the rendered prints.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "events.h"
#include "print_writer.h"
#include "printer_state.h"

namespace k72emu {

// Reads what an earlier run left in dir; missing parts keep their defaults.
// Throws std::runtime_error for a part that exists but cannot be used, so
// that nothing is overwritten by mistake.
PrinterState load_state(const std::filesystem::path& dir);

class StateStore : public Events {
 public:
  // echo: copy the emulator's log lines to stderr.
  StateStore(std::filesystem::path dir, bool echo);
  ~StateStore() override;  // finishes the pictures still being written

  // Which state to save when the printer reports a change.
  void attach(const PrinterState* state) { state_ = state; }
  void save_all();
  void flush_log();  // the 2 MiB printer log is saved lazily

  void command(std::string_view text, std::size_t params, uint16_t error) override;
  void note(std::string_view line) override;
  void printed(const PrintedImage& image) override;
  void stored(Stored what) override;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  void save(Stored what);

  std::filesystem::path dir_;
  bool echo_;
  const PrinterState* state_ = nullptr;
  std::FILE* commands_ = nullptr;
  std::FILE* events_ = nullptr;
  bool log_dirty_ = false;
  std::mutex note_mutex_;  // notes come from the picture writer too
  std::unique_ptr<PrintWriter> writer_;
};

}  // namespace k72emu
