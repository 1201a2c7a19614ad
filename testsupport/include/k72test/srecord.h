// A small Motorola S-record writer: the firmware files of the tests are made
// by the tests, record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k72test {

// One record: type 0-9, address (2 bytes for types 0, 1, 5, 9; 3 for 2, 8;
// 4 for 3, 7) and data. checksumDelta is added to the correct checksum (0:
// a good record).
struct SRecord {
  int type = 1;
  uint32_t address = 0;
  std::vector<uint8_t> data;
  int checksumDelta = 0;
};

// "S<type><count><address><data><checksum>" in upper-case hex, then "\r\n".
std::string srecord_line(const SRecord& record);

// A whole file: an S0 header record, data records of type 1, 2 or 3 with at
// most perLine bytes each from start, and the matching termination record.
std::string srecord_file(uint32_t start, const std::vector<uint8_t>& data, int type = 2, size_t perLine = 32);

// Firmware image data of n bytes naming its version ("K72FW" and the four
// digits at offset 64), the rest a fixed pattern.
std::vector<uint8_t> firmware_data(size_t n, const std::string& version);

}  // namespace k72test
