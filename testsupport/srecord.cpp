/*
 * Builds S-record text and recognisable firmware bytes for tests. srecord_line() assembles a
 * record as bytes first, so the checksum is computed over the same buffer that is printed as hex.
 * srecord_file() slices data into such records between a header and a termination record.
 */
#include "k72test/srecord.h"

#include <cstdio>

namespace k72test {

namespace {

int address_bytes(int type) {
  switch (type) {
    case 2:
    case 8: return 3;
    case 3:
    case 7: return 4;
    default: return 2;
  }
}

}  // namespace

std::string srecord_line(const SRecord& record) {
  int abytes = address_bytes(record.type);
  std::vector<uint8_t> body;
  // Counts address, data and checksum in one byte, so with 3 address bytes a record holds at most
  // 251 data bytes.
  body.push_back(static_cast<uint8_t>(abytes + record.data.size() + 1));
  for (int i = abytes - 1; i >= 0; --i) body.push_back(static_cast<uint8_t>(record.address >> (8 * i)));
  body.insert(body.end(), record.data.begin(), record.data.end());
  unsigned sum = 0;
  for (uint8_t b : body) sum += b;
  // S1 at address 0 without data has body 03 00 00, sum 3, and checksum FC.
  body.push_back(static_cast<uint8_t>(~sum + record.checksumDelta));
  std::string line = "S" + std::to_string(record.type);
  char hex[3];
  for (uint8_t b : body) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line + "\r\n";
}

std::string srecord_file(uint32_t start, const std::vector<uint8_t>& data, int type, size_t perLine) {
  std::string text = srecord_line({0, 0, {'K', '7', '2', 'F', 'W'}});
  // perLine must be at least 1, or at would not advance.
  for (size_t at = 0; at < data.size(); at += perLine) {
    size_t n = std::min(perLine, data.size() - at);
    text += srecord_line({type, static_cast<uint32_t>(start + at),
                          std::vector<uint8_t>(data.begin() + static_cast<long>(at),
                                               data.begin() + static_cast<long>(at + n))});
  }
  // 10 - type pairs 1 with 9, 2 with 8 and 3 with 7, the terminators of equal address width.
  text += srecord_line({10 - type, start, {}});
  return text;
}

std::vector<uint8_t> firmware_data(size_t n, const std::string& version) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 13 + 5);
  std::string mark = "K72FW" + version;
  for (size_t i = 0; i < mark.size() && 64 + i < n; ++i) data[64 + i] = static_cast<uint8_t>(mark[i]);
  return data;
}

}  // namespace k72test
