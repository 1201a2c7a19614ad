// What the printer core reports to its surroundings: one call per command,
// log lines, finished prints and changes of what it keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace k72emu {

struct PrintedImage {
  uint32_t number = 0;      // 1, 2, ... over the printer's life
  int ribbon_code = 0;
  bool small_disc = false;
  bool card = false;  // a card on the tray, not a disc
  // Yellow, magenta, cyan, black, primer; nullptr for a plane not sent.
  std::array<const uint8_t*, 5> planes{};
};

enum class Stored { state, memo, setdata, firmware, log };

class Events {
 public:
  virtual ~Events() = default;
  // text: the seven received bytes; params: bytes that followed it;
  // error: 0, or the status code the command was refused with.
  virtual void command(std::string_view text, std::size_t params, uint16_t error) {
    (void)text, (void)params, (void)error;
  }
  virtual void note(std::string_view line) { (void)line; }
  virtual void printed(const PrintedImage& image) { (void)image; }
  virtual void stored(Stored what) { (void)what; }
};

}  // namespace k72emu
