// CRC of operation memo records: reflected 32-bit CRC, polynomial
// 0xD8018001, start 0, no final exclusive-or. An intact 512-byte record
// (CRC stored little-endian in its last four bytes) has a CRC of 0.
#pragma once

#include <cstdint>
#include <span>

namespace k72emu {

uint32_t memo_crc(std::span<const uint8_t> bytes, uint32_t crc = 0);
// Writes the CRC of bytes 0..507 into bytes 508..511.
void seal_memo_record(std::span<uint8_t> record);

}  // namespace k72emu
