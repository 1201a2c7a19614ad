// libFuzzer target: arbitrary byte streams, split and spaced in time by the
// input itself, into a fresh printer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "printer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  k72emu::Printer printer({}, {});
  int64_t now = 0;
  printer.connect(now);
  // Each piece: one control byte (low 6 bits: piece length, top bits: what
  // happens afterwards), then the piece.
  std::size_t at = 0;
  while (at < size) {
    uint8_t control = data[at++];
    std::size_t n = std::min<std::size_t>((control & 0x3F) + 1, size - at);
    printer.receive(std::span<const uint8_t>(data + at, n), now);
    printer.take_replies();
    at += n;
    switch (control >> 6) {
      case 1: now += 700; break;
      case 2: now += 30000; break;
      case 3: printer.disconnect(now); printer.connect(now); break;
      default: break;
    }
  }
  printer.disconnect(now);
  return 0;
}
