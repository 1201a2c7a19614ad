// Recognises the seven-character command texts the printer understands and
// says how many parameter bytes follow each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "setdata_table.h"

namespace k72emu {

enum class Op {
  status,           // R000000
  versions,         // R010000
  consumables,      // R020000
  serial,           // R800000
  setdata_write,    // write code + size digits
  setdata_read,     // read code + 0000 / 0004
  commit,           // C990000
  memo_read,        // F20nnnn
  memo_open_user,   // F000000
  memo_erase_factory,  // F000001
  memo_write,       // F10nnnn
  log_stop,         // L810000
  log_start,        // L800000
  log_block,        // Lnnhhhh
  counter_log,      // T000002
  image_size,       // S010004
  plane,            // M0p9999
  print_start,      // M100002
  transfer,         // M110000
  tray_eject,       // M120000
  tray_load,        // M130000
  platen_rotate,    // M200000
  platen_stop,      // M210000
  door_open,        // M980000
  fw_erase,         // U000012
  fw_start,         // U100000
};

struct Command {
  Op op;
  std::size_t params = 0;   // bytes that follow the text (plane: the 4 size bytes)
  int number = 0;           // record, log block, plane index, declared size
  int value = 0;            // log block size
  const SetdataEntry* entry = nullptr;
  uint16_t error = 0;       // set when the text is known but its digits are not acceptable
};

inline constexpr std::size_t kTextLength = 7;
inline constexpr std::size_t kPlaneBytes = 2040u * 2048u;

// nullopt: not a command of this printer.
std::optional<Command> recognise(std::string_view text);

// Cheap pre-check for the resynchronising scan: could this byte start a command?
bool may_start_command(uint8_t byte);

}  // namespace k72emu
