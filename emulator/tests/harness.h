// Drives the printer core directly: bytes in, replies out, on a clock the
// test moves by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer.h"

namespace k72emu::test {

// Puts the printer core on a bench without sockets or real time. Host passes bytes and its own
// clock value to a Printer and returns the replies, so time stands still until a test calls wait.
// Recorder receives the printer's events and keeps copies for later checks. The free functions
// build the streams: seven-character commands, followed by any binary parameters.
struct Recorder : Events {
  struct Line {
    std::string text;
    std::size_t params;
    uint16_t error;
  };
  std::vector<Line> lines;
  std::vector<std::string> notes;
  std::vector<uint32_t> prints;
  void command(std::string_view t, std::size_t p, uint16_t e) override {
    lines.push_back({std::string(t), p, e});
  }
  void note(std::string_view l) override { notes.emplace_back(l); }
  void printed(const PrintedImage& img) override { prints.push_back(img.number); }
};

inline std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> be32(uint32_t v) {
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// A plane block: text, size, kPlaneBytes bytes of value.
inline std::vector<uint8_t> plane_block(int plane, uint8_t value) {
  // The plane number must be one digit to keep the command at seven characters: 3 gives M039999.
  // The real length follows in four bytes, 00 3F C0 00 for 2040 x 2048.
  std::vector<uint8_t> b = bytes("M0" + std::to_string(plane) + "9999");
  auto size = be32(static_cast<uint32_t>(kPlaneBytes));
  b.insert(b.end(), size.begin(), size.end());
  b.resize(b.size() + kPlaneBytes, value);
  return b;
}

inline const std::vector<uint8_t> kImageSize = {'S', '0', '1', '0', '0', '0', '4', 0x07, 0xF8, 0x08, 0x00};

class Host {
 public:
  explicit Host(PrinterState st = {}, Scenario sc = {})
      : printer(std::move(st), std::move(sc), &rec) {
    printer.connect(now);
  }
  std::vector<uint8_t> send(const std::vector<uint8_t>& b) {
    printer.receive(b, now);
    return printer.take_replies();
  }
  std::vector<uint8_t> send(std::string_view s) { return send(bytes(s)); }
  uint16_t status() {
    auto r = send("R000000");
    // The code is in bytes 2 and 3, high byte first: 0x80, 0x02 gives 0x8002. A missing or cut
    // reply gives 0xFFFF.
    return r.size() == 4 ? uint16_t(r[2] << 8 | r[3]) : 0xFFFF;
  }
  uint8_t flags() {
    auto r = send("R000000");
    return r.size() == 4 ? r[1] : 0xFF;
  }
  // Sends the image of one print: the size, then the given planes at value 255.
  void image(std::initializer_list<int> planes) {
    send(kImageSize);
    for (int p : planes) send(plane_block(p, 0xFF));
  }
  void wait(int64_t ms) { now += ms; }
  void reconnect() {
    printer.disconnect(now);
    printer.connect(now);
  }

  // Must stay above printer: members are built in this order, and printer is given &rec.
  Recorder rec;
  int64_t now = 1000;
  Printer printer;
};

}  // namespace k72emu::test
