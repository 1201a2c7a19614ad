// Which printers are paused, kept in a file of the application's folder
// (PAPPL's own state file does not keep it): one printer name a line. A
// pause is written as soon as PAPPL tells of it; the timer's scan takes
// what the printers say (a resume, too).
#pragma once

#include <pappl/pappl.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace k72app {

class PauseState {
 public:
  void load(const std::filesystem::path& file);
  // Pauses the printers the file names (after the system's state is loaded).
  void restore(pappl_system_t* system);
  // From PAPPL's event callback, which may run under the printer's lock:
  // nothing but the event is asked of the printer.
  void note_event(pappl_printer_t* printer, pappl_event_t event);
  // From the timer: takes what the printers say now.
  void scan(pappl_system_t* system);

 private:
  void save_locked();
  std::mutex mutex_;
  std::filesystem::path file_;
  std::set<std::string> paused_;
};

}  // namespace k72app
