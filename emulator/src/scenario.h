// Timings, behaviour of the simulated user and the faults a scenario injects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace k72emu {

// Durations in platform milliseconds.
struct Timings {
  int64_t print_panel_ms = 6000;   // per ink panel printed onto the film
  int64_t transfer_ms = 20000;     // film onto the disc (0x7F01)
  int64_t tray_ms = 2500;          // one tray movement
  int64_t transfer_settle_ms = 1000;  // 0x7F01 still shown with the tray already out
  int64_t prepare_ms = 500;        // after the image size is announced
  int64_t memo_write_ms = 200;     // F000000 and each F10 record
  int64_t memo_erase_ms = 1500;    // F000001
  int64_t commit_ms = 2000;        // C990000
  int64_t flash_ms = 4000;         // after an accepted firmware image
  int64_t fw_erase_ms = 1000;      // U000012
  int64_t door_ms = 5000;          // the door stays open this long after M980000
};

struct Fault {
  // Trigger: the n-th status read of the run, or a command (text with '?'
  // matching any character) at its nth occurrence (0: every occurrence).
  int poll = 0;
  std::string command;
  int nth = 1;

  // Effects.
  std::optional<uint16_t> status;  // reported instead of the real code
  int status_polls = -1;           // for this many status reads (-1: no limit)
  int64_t status_ms = -1;          // or for this long (-1: no limit)
  enum class Reply { normal, none, cut } reply = Reply::normal;
  std::size_t reply_bytes = 0;     // with Reply::cut
  bool disconnect = false;         // drop the connection after the command
  bool no_disc = false;            // a tray load that brings no disc
};

struct Scenario {
  Timings timings;
  bool disc_on_load = true;        // the user puts a blank disc on every tray that is loaded
  int64_t reload_tray_ms = -1;     // the user pushes an ejected tray back in after this long
  int ribbon_per_print = 1;
  int film_per_print = 1;
  std::vector<Fault> faults;
};

}  // namespace k72emu
