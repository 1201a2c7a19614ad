// What the printer keeps in non-volatile memory, and the fixed settings a
// scenario gives it. The core changes it; the store saves it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace k72emu {

inline constexpr std::size_t kMemoRecords = 256;
inline constexpr std::size_t kMemoRecordBytes = 512;
inline constexpr std::size_t kLogBytes = 2u * 1024u * 1024u;
inline constexpr std::size_t kCounterEntries = 256;

struct PrinterState {
  std::string firmware = "5210";  // four decimal digits
  std::string fpga = "0105";
  std::string hct = "H102";       // further version text
  uint16_t number = 0x0102;       // 16-bit number after the FPGA version
  uint32_t serial = 123456;       // 0..999999

  int ribbon_type = 1;            // 0 none, 1 colour, 2 monochrome, 3 colour with P
  int ribbon_kind = 1;            // 0 photo (dye), other wax
  int ribbon_remaining = 100;
  int film_kind = 1;
  int film_remaining = 100;
  uint32_t life_count = 0;        // prints made
  uint32_t second_count = 0;      // transfers made
  // ribbon, heater, then the K, C, M, Y and P heads; R020000 reports the
  // heater and the heads at bytes 16-27 and the ribbon at 28-29
  std::array<uint16_t, 7> temperatures{25, 172, 31, 30, 30, 29, 29};

  bool small_disc = false;        // 8 cm medium
  bool card = false;              // a card medium (the status shows a 12 cm disc)
  bool tray_out = false;
  bool disc = true;

  std::vector<uint8_t> memo = std::vector<uint8_t>(kMemoRecords * kMemoRecordBytes, 0xFF);
  std::map<std::string, std::vector<uint8_t>> setdata;  // committed entries by key

  std::vector<uint8_t> firmware_image;  // last accepted image, header included

  std::vector<uint8_t> log = std::vector<uint8_t>(kLogBytes, 0);
  uint32_t log_position = 0;
  bool log_recording = true;

  uint8_t counter_index = 0;
  std::array<uint32_t, kCounterEntries> head_counter{};
  std::array<uint32_t, kCounterEntries> platen_counter{};

  uint32_t prints_rendered = 0;   // number of the last prints/NNNN.png
};

// The ribbon code a host derives from the ribbon type and kind: 0 photo,
// 1 colour, 2 monochrome, 3 colour with primer, 7 unknown, 8 none.
int ribbon_code(int type, int kind);

}  // namespace k72emu
