// The job threads inside the application's job callbacks, per printer.
// PAPPL frees a printer's jobs right after the driver's delete callback (a
// printer deleted, the end of the server), whether or not one of them is
// still printing. The delete callback therefore ends the printer: its
// running job stops as if cancelled (its spooler job is cancelled), no
// callback starts any more, and the callback waits until no thread is
// inside one for that printer.
#pragma once

#include <pappl/pappl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace k72app {

// The longest wait of a printer's end for its job (real time): longer than
// any step of a job that does not look at its cancelling (a preview).
constexpr std::chrono::seconds kJobEndWait{90};

class JobThreads {
 public:
  // False when the printer is ending: the callback must stop at once.
  bool enter(pappl_printer_t* printer);
  void leave(pappl_printer_t* printer);
  bool ending(pappl_printer_t* printer) const;
  // Marks the printer as ending and waits until no callback runs for it
  // (at most `wait`); false when one still runs.
  bool end(pappl_printer_t* printer, std::chrono::milliseconds wait);

 private:
  mutable std::mutex mutex_;
  std::condition_variable left_;
  std::map<pappl_printer_t*, int> inside_;
  std::set<pappl_printer_t*> ending_;
};

// One job callback's stay, for the threads of the application (app()).
class InJobCallback {
 public:
  explicit InJobCallback(pappl_job_t* job);
  ~InJobCallback();
  InJobCallback(const InJobCallback&) = delete;
  InJobCallback& operator=(const InJobCallback&) = delete;
  // False when the job's printer is ending.
  explicit operator bool() const { return entered_; }

 private:
  pappl_printer_t* printer_;
  bool entered_;
};

// The driver's delete callback: ends the printer's jobs (above).
void end_printer_jobs(pappl_printer_t* printer, pappl_pr_driver_data_t* data);

}  // namespace k72app
