// The S-record reader of the firmware updater: records of types 0-3 with
// 24-bit addresses into the 512 KiB image, and the image header.
#include <cstring>

#include "k72fwupdater.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void put_be16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}
void put_be32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

// Decodes the record bytes (count byte, address, data, checksum) from the
// hexadecimal pairs at line position 3; 0 when they are not all there and
// hexadecimal. *n gets count + 1.
int decode_record(const char* line, size_t len, BYTE* out, size_t* n) {
  if (len < 4) return 0;
  int hi = hex_value(line[2]), lo = hex_value(line[3]);
  if (hi < 0 || lo < 0) return 0;
  size_t total = static_cast<size_t>(hi * 16 + lo) + 1;
  if (2 + 2 * total > len) return 0;
  for (size_t i = 0; i < total; ++i) {
    int a = hex_value(line[2 + 2 * i]), b = hex_value(line[3 + 2 * i]);
    if (a < 0 || b < 0) return 0;
    out[i] = static_cast<BYTE>(a * 16 + b);
  }
  *n = total;
  return 1;
}

int sums_to_ff(const BYTE* bytes, size_t n) {
  unsigned sum = 0;
  for (size_t i = 0; i < n; ++i) sum += bytes[i];
  return (sum & 0xFF) == 0xFF;
}

}  // namespace

int parse_firmware_image(const char* text, size_t len, FirmwareImage* image) {
  std::memset(image->buffer, 0, sizeof(image->buffer));
  image->loadAddress = 0;
  image->dataLength = 0;
  image->transferLength = 0;
  image->valid = 0;
  int haveData = 0;
  int bad = 0;
  DWORD start = 0, end = 0;
  BYTE record[256 + 1];
  size_t at = 0;
  while (at < len) {
    // One line as a reader of at most 254 characters gives it.
    size_t lineLen = 0;
    while (at + lineLen < len && lineLen < FW_LINE_MAX) {
      if (text[at + lineLen++] == '\n') break;
    }
    const char* line = text + at;
    at += lineLen;
    if (line[0] != 'S' && line[0] != 's') break;
    if (lineLen < 2) continue;
    char type = line[1];
    if (type < '0' || type > '3') continue;
    size_t n = 0;
    if (!decode_record(line, lineLen, record, &n) || !sums_to_ff(record, n)) {
      bad = 1;
      continue;
    }
    if (type == '0') continue;
    size_t addressBytes = static_cast<size_t>(type - '0') + 1;
    if (n < addressBytes + 2) {  // count, address, checksum at least
      bad = 1;
      continue;
    }
    DWORD address = 0;
    for (size_t i = 0; i < addressBytes; ++i) address = (address << 8) | record[1 + i];
    address &= 0xFFFFFF;
    size_t dataBytes = n - addressBytes - 2;
    if (!haveData) {
      haveData = 1;
      start = address;
      image->loadAddress = start - FW_HEADER_SIZE;
    }
    DWORD offset = address - image->loadAddress;  // wraps for records below the load address
    if (static_cast<unsigned long long>(offset) + dataBytes > FW_BUFFER_SIZE) {
      bad = 1;
      continue;
    }
    std::memcpy(image->buffer + offset, record + 1 + addressBytes, dataBytes);
    end = address + static_cast<DWORD>(dataBytes) - 1;
  }
  if (!haveData || bad || end < start) return -1;
  // A last record without data may end the image before its start or
  // beyond the buffer; such an image is refused as well.
  unsigned long long dataLength = static_cast<unsigned long long>(end) - start + 1;
  if (dataLength == 0 || dataLength > FW_BUFFER_SIZE - FW_HEADER_SIZE) return -1;
  image->dataLength = static_cast<DWORD>(dataLength);
  image->transferLength = (image->dataLength + 19) & ~3u;
  DWORD sum = 0;
  for (DWORD i = 0; i < image->dataLength; ++i) sum += image->buffer[FW_HEADER_SIZE + i];
  auto* header = reinterpret_cast<FirmwareImageHeader*>(image->buffer);
  put_be16(header->checksum, sum & 0xFFFF);
  std::memset(header->zero, 0, sizeof(header->zero));
  put_be32(header->start, start);
  put_be32(header->end, end);
  image->valid = 1;
  return 0;
}
