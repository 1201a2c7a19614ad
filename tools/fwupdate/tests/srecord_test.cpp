// The updater's S-record reader: addresses, the buffer's bounds, checksums,
// and text that is no S-record file at all.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "k72fwupdater.h"
#include "k72test/srecord.h"

namespace {

using k72test::SRecord;
using k72test::srecord_file;
using k72test::srecord_line;

DWORD be32(const BYTE* p) { return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3]; }

struct Reader {
  std::unique_ptr<FirmwareImage> image = std::make_unique<FirmwareImage>();
  int read(const std::string& text) { return parse_firmware_image(text.data(), text.size(), image.get()); }
  DWORD start() const { return be32(image->buffer + 8); }
  DWORD end() const { return be32(image->buffer + 12); }
  unsigned checksum() const { return (unsigned(image->buffer[0]) << 8) | image->buffer[1]; }
};

std::string line(int type, uint32_t address, std::vector<uint8_t> data, int delta = 0) {
  return srecord_line(SRecord{type, address, std::move(data), delta});
}

TEST(SRecordReader, ImageHeaderAndLengths) {
  auto data = k72test::firmware_data(1000, "5301");
  for (int type : {1, 2, 3}) {
    Reader r;
    ASSERT_EQ(r.read(srecord_file(0x8000, data, type, 32)), 0) << type;
    EXPECT_TRUE(r.image->valid);
    EXPECT_EQ(r.image->loadAddress, 0x8000u - 16);
    EXPECT_EQ(r.start(), 0x8000u);
    EXPECT_EQ(r.end(), 0x8000u + 999);
    EXPECT_EQ(r.image->dataLength, 1000u);
    EXPECT_EQ(r.image->transferLength, (1000u + 19) & ~3u);
    unsigned sum = 0;
    for (uint8_t b : data) sum += b;
    EXPECT_EQ(r.checksum(), sum & 0xFFFF);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(r.image->buffer[i], 0);
    EXPECT_EQ(std::vector<uint8_t>(r.image->buffer + 16, r.image->buffer + 1016), data);
  }
}

TEST(SRecordReader, RecordsThatAreAcceptedOrRefused) {
  const std::string header = line(0, 0, {'H', 'D', 'R'});
  struct Case {
    const char* name;
    std::string text;
    int result;
    DWORD start = 0, end = 0;
  } cases[] = {
      // The end comes from the last record read, not the highest.
      {"last record sets the end", line(2, 0x10000, {1, 2, 3, 4}) + line(2, 0x10100, {5}) + line(2, 0x10004, {6, 7}), 0,
       0x10000, 0x10005},
      // Up to 16 bytes below the first record land in the header area.
      {"16 below the first", line(2, 0x10000, {1}) + line(2, 0x10000 - 16, {9}) + line(2, 0x10001, {2}), 0, 0x10000,
       0x10001},
      {"last record below the start", line(2, 0x10000, {1}) + line(2, 0x10000 - 16, {9}), -1},
      {"17 below the first", line(2, 0x10000, {1}) + line(2, 0x10000 - 17, {9}), -1},
      {"ends at the last byte", line(2, 0x10, {1}) + line(2, 0x10 - 16 + 524287, {2}), 0, 0x10, 0x10 - 16 + 524287},
      {"ends past the buffer", line(2, 0x10, {1}) + line(2, 0x10 - 16 + 524287, {2, 3}), -1},
      {"checksum error in the middle", line(2, 0x100, {1}) + line(2, 0x101, {2}, 1) + line(2, 0x102, {3}), -1},
      {"bad header record", line(0, 0, {'x'}, 1) + line(2, 0x100, {1}), -1},
      {"header only", header, -1},
      {"no records", "", -1},
      {"text that is no record", "hello\n" + line(2, 0x100, {1}), -1},
      // Reading stops at the first line that is not a record.
      {"empty line stops", line(2, 0x100, {1, 2}) + "\r\n" + line(2, 0x300000, {9}, 5), 0, 0x100, 0x101},
      {"lower-case s", "s" + line(1, 0x200, {7}).substr(1), 0, 0x200, 0x200},
      {"termination and count records ignored", line(2, 0x100, {1}) + line(5, 1, {}) + line(8, 0x100, {}) +
           "S7zz\r\nS4\r\n", 0, 0x100, 0x100},
      // 32-bit addresses keep their low 24 bits.
      {"address above 24 bits", line(3, 0x7F000100, {1, 2}), 0, 0x100, 0x101},
      {"odd digit count", line(2, 0x100, {1}).substr(0, 11) + "\r\n", -1},
      {"non-hex digit", "S2050001G0" + std::string("01F8") + "\r\n", -1},
      {"count longer than the line", "S2FF000100\r\n", -1},
      {"count shorter than the address", "S20100FE\r\n", -1},
      {"first record at address 0", line(1, 0, {1, 2}), 0, 0, 1},
      {"record without data ends before the start", line(2, 0x100, {}), -1},
  };
  for (const Case& c : cases) {
    Reader r;
    EXPECT_EQ(r.read(c.text), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(r.start(), c.start) << c.name;
      EXPECT_EQ(r.end(), c.end) << c.name;
    } else {
      EXPECT_FALSE(r.image->valid) << c.name;
    }
  }
}

TEST(SRecordReader, LongLinesAndBinaryInput) {
  Reader r;
  // A 10 000-character line is read in pieces of 254: the rest of it is no
  // record, so reading stops after the first piece's record is refused.
  std::string longLine = "S2" + std::string(9998, 'F');
  EXPECT_EQ(r.read(longLine + "\r\n" + line(2, 0x100, {1})), -1);
  // A record that fills 254 characters exactly is still read.
  std::vector<uint8_t> data(121, 0x11);  // 2 + 2 * (1 + 3 + 121 + 1) = 254
  std::string full = line(2, 0x100, data);
  ASSERT_EQ(full.size(), 256u);
  EXPECT_EQ(r.read(full), 0);
  EXPECT_EQ(r.image->dataLength, 121u);
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  EXPECT_EQ(r.read(binary), -1);
  EXPECT_EQ(r.read("S"), -1);
  EXPECT_EQ(r.read(std::string(1, '\0')), -1);
}

}  // namespace
