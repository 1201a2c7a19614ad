/*
 * Counts, per printer, the threads inside a job callback, so that a printer's end can wait for
 * them. InJobCallback enters in its constructor and leaves in its destructor; end_printer_jobs()
 * blocks in end() meanwhile. One mutex guards the counts and the set of ending printers.
 */
#include "job_threads.h"

#include "app.h"

namespace k72app {

bool JobThreads::enter(pappl_printer_t* printer) {
  std::lock_guard lock(mutex_);
  if (ending_.count(printer)) return false;
  ++inside_[printer];
  return true;
}

void JobThreads::leave(pappl_printer_t* printer) {
  {
    std::lock_guard lock(mutex_);
    auto it = inside_.find(printer);
    // The entry goes when the count reaches zero, because end() waits for its absence.
    if (it != inside_.end() && --it->second <= 0) inside_.erase(it);
  }
  left_.notify_all();
}

bool JobThreads::ending(pappl_printer_t* printer) const {
  std::lock_guard lock(mutex_);
  return ending_.count(printer) != 0;
}

bool JobThreads::end(pappl_printer_t* printer, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  ending_.insert(printer);
  // The wait releases the mutex while it sleeps, so leave() can get in.
  const bool done = left_.wait_for(lock, wait, [&] { return inside_.count(printer) == 0; });
  // The printer's memory may serve a printer made later.
  ending_.erase(printer);
  return done;
}

InJobCallback::InJobCallback(pappl_job_t* job)
    : printer_(papplJobGetPrinter(job)), entered_(app().job_threads.enter(printer_)) {}

InJobCallback::~InJobCallback() {
  if (entered_) app().job_threads.leave(printer_);
}

void end_printer_jobs(pappl_printer_t* printer, pappl_pr_driver_data_t*) {
  if (!app().job_threads.end(printer, kJobEndWait))
    papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "A job of the printer did not stop in %d seconds.",
                    static_cast<int>(kJobEndWait.count()));
}

}  // namespace k72app
