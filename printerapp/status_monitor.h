// Printer queries on a timer: each printer of the application is asked
// for its status, consumables and versions only while its queue has no
// job, with a short time limit, and the answers are kept. IPP status
// requests are answered from what is kept, so they never wait behind a
// print. The queries run on a thread of their own; what they found is
// shown (state reasons, supplies, ready media) from PAPPL's timer on the
// server's own loop, so no PAPPL object is touched once the server ends.
#pragma once

#include <pappl/pappl.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "printer_state.h"

namespace k72app {

// The reasons a job's waiting message sets.
constexpr pappl_preason_t kJobReasons = PAPPL_PREASON_MEDIA_NEEDED | PAPPL_PREASON_OTHER;

// Platform milliseconds between two rounds of queries, and the longest
// wait for a query's raw job to reach the printer; that wait is never
// shorter than kStatusReplyFloorRealMs of real time (a spooler under load
// takes real time to start a job, however the platform clock is scaled).
constexpr uint64_t kStatusPollMs = 5000;
constexpr DWORD kStatusReplyWaitMs = 3000;
constexpr uint64_t kStatusReplyFloorRealMs = 2000;

// One query of the printer behind a queue (a raw job of its own). A raw
// job whose exchanges did not all complete is cancelled: a printer lost in
// the middle of it (restarted, unplugged) leaves it in error, where it
// would hold the queue's later jobs and queries.
PrinterSnapshot query_printer(const std::u16string& queue);

class StatusMonitor {
 public:
  StatusMonitor() = default;
  ~StatusMonitor() { stop(); }
  StatusMonitor(const StatusMonitor&) = delete;
  StatusMonitor& operator=(const StatusMonitor&) = delete;

  void start();
  void stop();
  // On the server's loop: shows the answers of the last round and starts
  // the next one when it is due.
  void tick(pappl_system_t* system);
  // Makes the next round start at the next tick.
  void poke();
  std::optional<PrinterSnapshot> snapshot(const std::u16string& queue) const;
  // Reasons a running job sets (a message box waiting for an answer);
  // shown with the printer's own until cleared (0).
  void set_job_reasons(const std::u16string& queue, pappl_preason_t reasons);
  pappl_preason_t job_reasons(const std::u16string& queue) const;

 private:
  struct Target {
    int id;
    std::u16string queue;
  };
  void run();
  static std::vector<Target> targets_of(pappl_system_t* system);

  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool busy_ = false;
  bool poked_ = true;
  uint64_t next_round_ms_ = 0;
  std::vector<Target> pending_;  // handed to the thread
  std::vector<Target> answered_;  // to be shown at the next tick
  std::map<std::u16string, PrinterSnapshot> snapshots_;
  std::map<std::u16string, pappl_preason_t> job_reasons_;
};

}  // namespace k72app
