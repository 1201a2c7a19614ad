/*
 * Keeps the set of paused printers' names in memory and mirrors it to a file when it changes.
 * load() must come before restore(), which pauses the printers named; later note_event() adds
 * names and scan() replaces the whole set. The mutex guards both the set and the file's path.
 */
#include "pause_state.h"

#include <fstream>
#include <vector>

namespace k72app {

namespace {

std::vector<pappl_printer_t*> printers(pappl_system_t* system) {
  std::vector<pappl_printer_t*> out;
  papplSystemIteratePrinters(
      system, [](pappl_printer_t* p, void* d) { static_cast<std::vector<pappl_printer_t*>*>(d)->push_back(p); },
      &out);
  return out;
}

}  // namespace

void PauseState::load(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  file_ = file;
  paused_.clear();
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) paused_.insert(line);
}

void PauseState::restore(pappl_system_t* system) {
  std::set<std::string> names;
  {
    // Works on a copy, so the mutex is free while PAPPL is called, should a pause lead back into
    // note_event().
    std::lock_guard lock(mutex_);
    names = paused_;
  }
  for (pappl_printer_t* p : printers(system))
    if (names.count(papplPrinterGetName(p))) papplPrinterPause(p);
}

void PauseState::note_event(pappl_printer_t* printer, pappl_event_t event) {
  if (!printer || !(event & PAPPL_EVENT_PRINTER_STOPPED)) return;
  std::lock_guard lock(mutex_);
  // A name already in the set causes no write.
  if (paused_.insert(papplPrinterGetName(printer)).second) save_locked();
}

void PauseState::scan(pappl_system_t* system) {
  std::set<std::string> now;
  for (pappl_printer_t* p : printers(system))
    if (papplPrinterGetState(p) == IPP_PSTATE_STOPPED) now.insert(papplPrinterGetName(p));
  std::lock_guard lock(mutex_);
  if (now == paused_) return;
  paused_ = now;
  save_locked();
}

void PauseState::save_locked() {
  // Before load() has named a file, changes stay in memory.
  if (file_.empty()) return;
  const std::filesystem::path tmp = file_.string() + ".new";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const auto& n : paused_) out << n << "\n";
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file_, ec);
}

}  // namespace k72app
