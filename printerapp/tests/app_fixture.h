// The printer application as a child process of a test, on a private root
// with its own spooler, emulator and queue, and what a test asks it over
// IPP.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "k72test/emulator_process.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"

namespace k72apptest {

// k72-printer-app server on a free loopback port. It runs under a name of
// its own (a symlink), so its PAPPL control socket does not meet another
// test's.
class AppProcess {
 public:
  explicit AppProcess(std::filesystem::path root) : root_(std::move(root)) {}
  ~AppProcess() { stop(); }
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // Starts the server and waits until it answers IPP (at most 20 s).
  bool start(std::string* error, const std::vector<std::string>& options = {});
  // SIGTERM; the exit status, or -1 when it was not running.
  int stop();
  bool running() const { return pid_ > 0; }
  uint16_t port() const { return port_; }
  // Runs a sub-command (the client side of PAPPL's main loop).
  k72test::ProgramResult run(const std::string& args) const;
  std::string printer_uri(const std::string& printer) const;
  std::filesystem::path log() const { return root_ / "app.log"; }

 private:
  std::filesystem::path root_;
  std::filesystem::path program_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

struct JobState {
  int state = 0;  // ipp_jstate_t
  std::string message;
  int impressions_completed = 0;
  int copies = 0;
};

struct PrinterState {
  int state = 0;  // ipp_pstate_t
  std::vector<std::string> reasons;
  std::vector<int> marker_levels;
  std::vector<std::string> media_ready;
  bool has(const std::string& reason) const;
};

// Get-Job-Attributes / Get-Printer-Attributes on 127.0.0.1.
std::optional<JobState> job_state(uint16_t port, const std::string& printer, int job_id);
std::optional<PrinterState> printer_state(uint16_t port, const std::string& printer);
// Waits until the job reaches a final state (at most timeout_s); the last
// state seen.
// Every job the printer keeps (Get-Jobs, which-jobs=all); none when the
// request fails.
std::optional<std::vector<JobState>> all_jobs(uint16_t port, const std::string& printer);
std::optional<JobState> wait_job(uint16_t port, const std::string& printer, int job_id, int timeout_s = 60);
// Print-Job of a file; the job id, or 0 with *error.
int print_file(uint16_t port, const std::string& printer, const std::filesystem::path& file, const char* format,
               const std::vector<std::pair<std::string, std::string>>& keywords, int copies, std::string* error);

// An HTTP GET or POST (form body) on 127.0.0.1: the status and the body.
struct HttpAnswer {
  int status = 0;
  std::string body;
};
HttpAnswer http_request(uint16_t port, const std::string& path, const std::string* form = nullptr);

// A free TCP port on 127.0.0.1 (bound and released).
uint16_t free_port();

// A PDF of `pages` pages of size_mm square, each a coloured square.
bool write_pdf(const std::filesystem::path& file, int pages, double size_mm);

// A private root with the sample colour package, a spooler, an emulator
// and one K-72 queue on it.
class PrinterRoot {
 public:
  static constexpr const char* kQueue = "K72";
  bool start(std::string* error, const std::filesystem::path& scenario = {});
  // Restarts the emulator (state kept), with another scenario.
  bool restart_emulator(const std::filesystem::path& scenario, std::string* error);
  const std::filesystem::path& path() const { return root_.path(); }
  std::filesystem::path prints() const { return root_.path() / "emu-state" / "prints"; }
  size_t print_count() const;
  // Lines of the emulator's command log that start with the text.
  size_t commands(const std::string& text) const;
  std::optional<uint32_t> queue_dword(const std::string& name) const;
  // Pauses or resumes the queue in the spooler (its jobs wait).
  bool pause_queue(bool paused) const;

 private:
  k72test::TempRoot root_;
  k72test::SpoolerProcess spooler_{root_.path()};
  std::optional<k72test::EmulatorProcess> emulator_;
};

}  // namespace k72apptest
