/*
 * Computes the CRC a byte at a time through a table built at compile time, and seals a record by
 * storing that CRC low byte first.
 */
#include "memo_crc.h"

#include <array>

namespace k72emu {

namespace {

constexpr std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t k = 0; k < 256; ++k) {
    uint32_t c = k;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xD8018001u : c >> 1;
    t[k] = c;
  }
  return t;
}

constexpr auto kTable = make_table();

}  // namespace

// Passing an earlier result as crc continues it over the next piece.
uint32_t memo_crc(std::span<const uint8_t> bytes, uint32_t crc) {
  for (uint8_t b : bytes) crc = (crc >> 8) ^ kTable[(crc ^ b) & 0xFF];
  return crc;
}

void seal_memo_record(std::span<uint8_t> record) {
  uint32_t c = memo_crc(record.first(508));
  for (int i = 0; i < 4; ++i) record[508 + i] = static_cast<uint8_t>(c >> (8 * i));
}

}  // namespace k72emu
