// The pictures a byte stream for the printer would print, without a
// printer: the stream is played into the emulator's printer core (the one
// parser of the command stream) with the given ribbon and disc loaded, and
// every print it starts is kept with copies of its planes. Used for
// previews of print-to-file output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "events.h"

namespace k72emu {

struct StreamPrint {
  PrintedImage image;  // planes point into the planes below
  std::vector<std::vector<uint8_t>> planes;
  StreamPrint() = default;
  StreamPrint(const StreamPrint&) = delete;
  StreamPrint& operator=(const StreamPrint&) = delete;
  StreamPrint(StreamPrint&&) = default;
  StreamPrint& operator=(StreamPrint&&) = default;
};

struct StreamPrints {
  std::vector<StreamPrint> prints;
  // What the printer core refused or noted, one line each (its own words).
  std::vector<std::string> notes;
};

// ribbon: the ribbon code loaded (0 photo, 1 colour, 2 monochrome, 3 colour
// with primer); small_disc: an 8 cm disc on the tray; card: a card on it.
StreamPrints prints_of_stream(std::span<const uint8_t> stream, int ribbon, bool small_disc, bool card = false);

}  // namespace k72emu
