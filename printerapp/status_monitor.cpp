/*
 * Moves printer answers from a query thread to PAPPL in two halves. tick() lists the printers and
 * hands them over in pending_ with busy_ set; run() queries them without the lock, then stores the
 * answers in snapshots_ and queues the printers in answered_. The next tick() swaps that list out,
 * and show() writes the changes to PAPPL. The mutex guards the shared fields but is not held
 * during queries or PAPPL calls, so snapshot() and set_job_reasons() need not wait for a slow
 * printer.
 */
#include "status_monitor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app.h"
#include "k72/clock.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "printer_exchange.h"

namespace k72app {

namespace {

bool exchange(PrinterChannel* channel, const char* text, BYTE* reply, DWORD size, DWORD* got) {
  PrinterCommand cmd;
  make_printer_command(&cmd, text, nullptr, 0, size);
  return exchange_printer_command(channel, &cmd, reply, got) != 0;
}

// Compares position by position, so the same supplies in another order count as changed. Lets
// show() skip a set that would alter nothing.
bool same_supplies(const std::vector<pappl_supply_t>& a, pappl_printer_t* printer) {
  pappl_supply_t now[PAPPL_MAX_SUPPLY];
  const int n = papplPrinterGetSupplies(printer, PAPPL_MAX_SUPPLY, now);
  if (n != static_cast<int>(a.size())) return false;
  for (int i = 0; i < n; ++i) {
    if (now[i].level != a[i].level || now[i].type != a[i].type || now[i].color != a[i].color ||
        std::strcmp(now[i].description, a[i].description) != 0)
      return false;
  }
  return true;
}

void show(pappl_printer_t* printer, const PrinterSnapshot& snap, pappl_preason_t job_reasons) {
  const StateReasons r = state_reasons(snap);
  const pappl_preason_t want = r.reasons | job_reasons;
  // Masked so that reasons outside kPrinterReasons are not removed here. Only the difference is
  // written: with now = media-needed and want = other, other is added and media-needed removed.
  const pappl_preason_t now = papplPrinterGetReasons(printer) & kPrinterReasons;
  if (want != now) papplPrinterSetReasons(printer, want & ~now, now & ~want);
  if (!snap.answered) return;  // the last known supplies and media stay
  std::vector<pappl_supply_t> s = supplies(snap);
  if (!s.empty() && !same_supplies(s, printer)) papplPrinterSetSupplies(printer, static_cast<int>(s.size()), s.data());

  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  // The printer's disc size is the ready medium (whether a disc lies on
  // the tray shows as media-empty).
  const MediaSize& m = media_of(loaded_medium(snap));
  if (std::strcmp(data.media_ready[0].size_name, m.pwg_name) != 0) {
    // Starts from the default medium so that its other fields stay filled in; only the size is
    // replaced.
    pappl_media_col_t ready = data.media_default;
    std::snprintf(ready.size_name, sizeof ready.size_name, "%s", m.pwg_name);
    ready.size_width = m.width;
    ready.size_length = m.length;
    papplPrinterSetReadyMedia(printer, 1, &ready);
  }
}

}  // namespace

PrinterSnapshot query_printer(const std::u16string& queue) {
  PrinterSnapshot snap;
  PrinterChannel channel;
  if (!open_printer_channel(&channel, queue.c_str(), CHANNEL_POLL_UI)) return snap;
  // Read while the channel is open, since the cancel below comes after the close.
  const DWORD job = channel.JobId;
  channel.maxWaitMs = k72::at_least_real_ms(kStatusReplyWaitMs, kStatusReplyFloorRealMs);
  BYTE reply[128];
  DWORD got = 0;
  // exchanged tracks the transfer, not the content: a reply that does not parse leaves its part of
  // the snapshot unset but does not cancel the raw job. Once one exchange fails, the later ones
  // are skipped.
  bool exchanged = exchange(&channel, "R000000", reply, STATUS_WORD_SIZE, &got);
  if (exchanged && parse_status_word(reply, got, &snap.status)) {
    snap.answered = true;
    ConsumablesInfo c;
    exchanged = exchange(&channel, "R020000", reply, printer_command_reply_size("R020000"), &got);
    if (exchanged && parse_consumables_reply(reply, got, &c)) snap.consumables = c;
    VersionInfo v;
    exchanged = exchanged && exchange(&channel, "R010000", reply, printer_command_reply_size("R010000"), &got);
    if (exchanged && parse_version_reply(reply, got, &v)) snap.version = v;
  }
  close_printer_channel(&channel);
  if (!exchanged) {
    std::u16string name = queue;
    HANDLE h = nullptr;
    if (OpenPrinterW(name.data(), &h, nullptr)) {
      SetJobW(h, job, 0, nullptr, JOB_CONTROL_CANCEL);
      ClosePrinter(h);
    }
  }
  return snap;
}

void StatusMonitor::start() {
  std::lock_guard lock(mutex_);
  stopping_ = false;
  thread_ = std::thread([this] { run(); });
}

// The lock is released before the join because run() needs it to see stopping_. A query in
// progress is finished first, so this can block for as long as that takes.
void StatusMonitor::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StatusMonitor::poke() {
  std::lock_guard lock(mutex_);
  poked_ = true;
}

std::optional<PrinterSnapshot> StatusMonitor::snapshot(const std::u16string& queue) const {
  std::lock_guard lock(mutex_);
  auto it = snapshots_.find(queue);
  if (it == snapshots_.end()) return std::nullopt;
  return it->second;
}

void StatusMonitor::set_job_reasons(const std::u16string& queue, pappl_preason_t reasons) {
  std::lock_guard lock(mutex_);
  job_reasons_[queue] = reasons;
  // The id -1 stands for every printer of the queue. The caller's thread touches no PAPPL object
  // here; the next tick() shows the change.
  answered_.push_back({-1, queue});
}

std::vector<StatusMonitor::Target> StatusMonitor::targets_of(pappl_system_t* system) {
  std::vector<Target> out;
  papplSystemIteratePrinters(
      system,
      [](pappl_printer_t* p, void* d) {
        static_cast<std::vector<Target>*>(d)->push_back({papplPrinterGetID(p), printer_queue(p)});
      },
      &out);
  return out;
}

pappl_preason_t StatusMonitor::job_reasons(const std::u16string& queue) const {
  std::lock_guard lock(mutex_);
  auto it = job_reasons_.find(queue);
  if (it == job_reasons_.end()) return PAPPL_PREASON_NONE;
  return it->second;
}

void StatusMonitor::tick(pappl_system_t* system) {
  std::vector<Target> show_now;
  std::map<std::u16string, PrinterSnapshot> snaps;
  std::map<std::u16string, pappl_preason_t> reasons;
  bool start_round = false;
  {
    std::lock_guard lock(mutex_);
    show_now.swap(answered_);
    snaps = snapshots_;
    reasons = job_reasons_;
    const uint64_t now = k72::platform_ms();
    // poked_ starts out true, so the first tick begins a round at once. A poke during a round is
    // kept until busy_ clears.
    start_round = !busy_ && (poked_ || now >= next_round_ms_);
  }
  for (const Target& t : show_now) {
    auto it = snaps.find(t.queue);
    if (it == snaps.end()) {
      // Before the printer's first answers: the job's reasons alone.
      const pappl_preason_t job = reasons[t.queue];
      // Only the reasons in kJobReasons are replaced: media-needed removes other, and no reason at
      // all removes both. Each printer is looked up by id and skipped if it is gone.
      for (const Target& each : targets_of(system))
        if (each.queue == t.queue)
          if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, each.id, nullptr))
            papplPrinterSetReasons(printer, job, kJobReasons & ~job);
      continue;
    }
    if (t.id >= 0) {
      if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, t.id, nullptr))
        show(printer, it->second, reasons[t.queue]);
    } else {
      // Job reasons changed: every printer of the queue.
      std::vector<Target> all;
      all = targets_of(system);
      for (const Target& each : all)
        if (each.queue == t.queue)
          if (pappl_printer_t* printer = papplSystemFindPrinter(system, nullptr, each.id, nullptr))
            show(printer, it->second, reasons[t.queue]);
    }
  }
  if (!start_round) return;
  std::vector<Target> targets;
  targets = targets_of(system);
  {
    std::lock_guard lock(mutex_);
    pending_ = std::move(targets);
    busy_ = true;
    poked_ = false;
  }
  wake_.notify_all();
}

void StatusMonitor::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || busy_; });
    if (stopping_) return;
    std::vector<Target> targets = pending_;
    lock.unlock();
    std::vector<k72::spooler::Queue> queues;
    k72::spooler::list_queues(queues);
    std::vector<std::pair<Target, PrinterSnapshot>> found;
    for (const Target& t : targets) {
      if (t.queue.empty()) continue;
      const k72::spooler::Queue* q = nullptr;
      for (const auto& each : queues)
        if (k72::to_utf16(each.name) == t.queue) q = &each;
      PrinterSnapshot snap;  // a queue that is gone does not answer
      if (q) {
        // A queue with a job is busy with the printer: the last answers stay.
        if (q->jobs != 0) continue;
        snap = query_printer(t.queue);
      }
      // Kept in found until the round ends, so a stop partway through drops the whole round.
      found.emplace_back(t, snap);
      lock.lock();
      const bool stop = stopping_;
      lock.unlock();
      if (stop) return;
    }
    lock.lock();
    for (auto& [t, snap] : found) {
      snapshots_[t.queue] = snap;
      answered_.push_back(t);
    }
    busy_ = false;
    // Counted from the end of the round: one that ends at 12000 makes the next due at 17000,
    // however long it took.
    next_round_ms_ = k72::platform_ms() + kStatusPollMs;
  }
}

}  // namespace k72app
