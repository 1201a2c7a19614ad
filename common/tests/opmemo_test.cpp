// Operation memo records: the CRC against a bit-by-bit reference, the
// validity rules, record numbers, the default record's bytes and
// k72ctl opmemo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "k72test/programs.h"
#include "opmemo.h"

namespace {

// The CRC worked one bit at a time, straight from the polynomial.
DWORD reference_crc(const BYTE* p, size_t n) {
  // Starts at 0 and is not inverted at the end, so empty input gives 0 and a result can serve as
  // the start value for the next piece.
  DWORD crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
  }
  return crc;
}

// Gives access by byte offset, so the tests check the record's layout without relying on its field
// names.
BYTE* raw(opmemo* m) { return reinterpret_cast<BYTE*>(m); }

void put_le32(BYTE* p, DWORD v) {
  // Shifting writes the low byte first whatever the byte order of the host.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A record of random bytes with the given header and version, sealed by the
// reference CRC (not by the code under test).
opmemo sealed_record(unsigned seed, DWORD header, DWORD version) {
  opmemo m;
  std::mt19937 rng(seed);
  for (size_t i = 0; i < sizeof(m); ++i) raw(&m)[i] = static_cast<BYTE>(rng());
  put_le32(raw(&m), header);
  put_le32(raw(&m) + 8, version);
  // Must come last: the CRC covers the first 0x1FC = 508 bytes, header and version included, and
  // fills the final 4 of the 512.
  put_le32(raw(&m) + 0x1FC, reference_crc(raw(&m), 0x1FC));
  return m;
}

TEST(Opmemo, CrcMatchesBitwiseReference) {
  const BYTE abc[] = {'a', 'b', 'c'};
  // A fixed value pins both routines, so an error shared by the code and the reference would still
  // show.
  EXPECT_EQ(opmemo_crc_update(0, abc, 3), 0x911614F3u);
  EXPECT_EQ(reference_crc(abc, 3), 0x911614F3u);
  EXPECT_EQ(opmemo_crc_update(0, abc, 0), 0u);

  std::mt19937 rng(7);
  std::vector<BYTE> data(1000);
  for (auto& b : data) b = static_cast<BYTE>(rng());
  // 508 is the length that a record's CRC covers.
  for (size_t n : {1u, 2u, 255u, 508u, 1000u}) EXPECT_EQ(opmemo_crc_update(0, data.data(), n), reference_crc(data.data(), n)) << n;
  // Updating in pieces gives the CRC of the whole.
  DWORD part = opmemo_crc_update(0, data.data(), 300);
  EXPECT_EQ(opmemo_crc_update(part, data.data() + 300, 700), reference_crc(data.data(), 1000));
}

TEST(Opmemo, ValidityBlankAndDamaged) {
  opmemo blank;
  std::memset(&blank, 0xFF, sizeof(blank));
  opmemo almost_blank = blank;
  // A blank record needs 0xFF in all 512 bytes, so one differing byte is enough to end it.
  raw(&almost_blank)[300] = 0xFE;
  opmemo flipped = sealed_record(1, 0, 0x100);
  raw(&flipped)[0x100] ^= 0x01;
  opmemo bad_crc_only = sealed_record(2, 0, 0x100);
  // 0x1FF is the top byte of the stored CRC; the data it covers stays as sealed.
  raw(&bad_crc_only)[0x1FF] ^= 0x80;
  opmemo blank_data = blank;
  // Leaves the 508 data bytes at 0xFF, which separates opmemo_data_is_blank from opmemo_is_blank.
  blank_data.crc = 0x12345678;

  struct Case {
    const char* what;
    opmemo rec;
    int intact;
    OpmemoFault fault;
    int blank, data_blank;
  } cases[] = {
      {"sealed, version 0x100", sealed_record(3, 0x12345678 & ~1u, 0x100), 1, OPMEMO_INTACT, 0, 0},
      {"all 0xFF", blank, 0, OPMEMO_BAD_CRC, 1, 1},
      {"all 0xFF but one byte", almost_blank, 0, OPMEMO_BAD_CRC, 0, 0},
      {"all 0xFF but the CRC", blank_data, 0, OPMEMO_BAD_CRC, 0, 1},
      {"bit 0 of byte 0 set", sealed_record(4, 1, 0x100), 0, OPMEMO_BAD_HEADER, 0, 0},
      {"version 0x101", sealed_record(5, 0, 0x101), 0, OPMEMO_BAD_VERSION, 0, 0},
      {"version 0", sealed_record(6, 0, 0), 0, OPMEMO_BAD_VERSION, 0, 0},
      {"a data byte changed", flipped, 0, OPMEMO_BAD_CRC, 0, 0},
      {"the stored CRC changed", bad_crc_only, 0, OPMEMO_BAD_CRC, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckOpmemoProperOrNot(&c.rec), c.intact) << c.what;
    // The order of the checks matters. An all-0xFF record also has bit 0 of byte 0 set and a wrong
    // version, yet its fault is the CRC, so the CRC must be judged first.
    EXPECT_EQ(opmemo_fault(&c.rec), c.fault) << c.what;
    EXPECT_EQ(opmemo_is_blank(&c.rec), c.blank) << c.what;
    EXPECT_EQ(opmemo_data_is_blank(&c.rec), c.data_blank) << c.what;
  }
  // Sealing a record stores the reference CRC at 0x1FC, little-endian.
  opmemo resealed = flipped;
  // The flipped data byte stays; sealing only makes the CRC agree with it, which is enough to make
  // the record intact.
  opmemo_seal(&resealed);
  DWORD want = reference_crc(raw(&resealed), 0x1FC);
  EXPECT_EQ(raw(&resealed)[0x1FC], want & 0xFF);
  EXPECT_EQ(raw(&resealed)[0x1FF], want >> 24);
  EXPECT_EQ(CheckOpmemoProperOrNot(&resealed), 1);
}

// Ribbon 0 starts at record 0, ribbons 1 and 2 share a block at 40, and ribbon 3 starts at 80. So
// 0x27 with ribbon 3 gives 39 + 80 = 119. The top bit of the id is not counted, as 0x85 gives 5,
// and other ribbon numbers give -1.
TEST(Opmemo, SectorNumbers) {
  struct Case {
    BYTE rovu;
    int ribbon;
    int record;
  } cases[] = {
      {0x05, 0, 5}, {0x05, 1, 45}, {0x05, 2, 45}, {0x05, 3, 85}, {0x85, 0, 5},  {0x27, 3, 119},
      {0x00, 1, 40}, {0x05, 4, -1}, {0x05, 7, -1}, {0x05, 8, -1}, {0x05, -1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetSectorNumber(c.rovu, c.ribbon), c.record) << int(c.rovu) << "/" << c.ribbon;
}

colorini test_package(const char* name) {
  colorini ci;
  std::memset(&ci, 0, sizeof(ci));
  // A shorter name keeps the zeros from memset behind it; one that fills the field has no
  // terminating NUL.
  std::memcpy(ci.name, name, std::min(std::strlen(name), sizeof(ci.name)));
  ci.mono_gamma = 0x178;  // only the low byte is kept
  ci.rovuIdPhoto = 0x9A;
  ci.rovuIdOther = 0x0B;
  for (int r = 0; r < 4; ++r) {
    // The low bytes tell ribbon and slot apart, and the nonzero high bytes must vanish in the
    // record: ribbon 3, slot 9 is 0x1039 and is stored as 0x39.
    for (int i = 0; i < 10; ++i) ci.rbn[r].base[i] = 0x1000 + 16 * r + i;
    for (int i = 0; i < 5; ++i) ci.rbn[r].fill[i] = 0x2080 + 16 * r + i;
  }
  ci.rbn[2] = ci.rbn[1];  // as the reader copies it
  return ci;
}

// The default record, compared byte by byte with the layout.
TEST(Opmemo, DefaultRecordBytes) {
  colorini ci = test_package("20070417B00");
  struct Case {
    int ribbon;
    const char* kind;
    BYTE set22;
    BYTE rovu;
    int block;
  } cases[] = {{0, "DYE ", 120, 0x9A, 0}, {1, "WAX ", 105, 0x0B, 1}, {2, "WAX ", 105, 0x0B, 2}, {3, "WAXP", 105, 0x0B, 3}};
  for (const Case& c : cases) {
    opmemo m;
    // Filling with 0xAA first shows up any byte that getOpmemoDefault leaves unwritten, since the
    // expected record is zero wherever no value is set.
    std::memset(&m, 0xAA, sizeof(m));
    ASSERT_EQ(getOpmemoDefault(&m, &ci, c.ribbon), 1);
    std::vector<BYTE> want(512, 0);
    std::memcpy(&want[4], c.kind, 4);
    want[9] = 0x01;                      // version 0x100
    want[0x10] = 0xD7, want[0x11] = 0x07;  // 2007
    want[0x12] = 4, want[0x13] = 17;
    // Ribbon 0 takes its id from rovuIdPhoto, the others from rovuIdOther. The byte is stored
    // whole, so 0x9A keeps the top bit that GetSectorNumber ignores.
    want[0x21] = 100, want[0x22] = c.set22, want[0x23] = c.rovu;
    // Block 2 expects the values of block 1 because test_package copied that entry. Ribbon 1, slot
    // 3 gives 16 + 3 = 0x13 at offset 0x27.
    for (int i = 0; i < 10; ++i) want[0x24 + i] = static_cast<BYTE>(0x00 + 16 * (c.block == 2 ? 1 : c.block) + i);
    want[0x31] = 50;
    for (int i = 0; i < 5; ++i) want[0x32 + i] = static_cast<BYTE>(0x80 + 16 * (c.block == 2 ? 1 : c.block) + i);
    want[0x38] = 105, want[0x3A] = 0x58, want[0x3B] = 0x02, want[0x3C] = 100;
    want[0x4C] = 0x78;
    // Computed after the other bytes are set, because it covers them all.
    put_le32(&want[0x1FC], reference_crc(want.data(), 0x1FC));
    EXPECT_EQ(std::vector<BYTE>(raw(&m), raw(&m) + 512), want) << "ribbon " << c.ribbon;
    EXPECT_EQ(CheckOpmemoProperOrNot(&m), 1);
  }
  // Colour and monochrome share one record number and one default.
  opmemo colour, mono;
  getOpmemoDefault(&colour, &ci, 1);
  getOpmemoDefault(&mono, &ci, 2);
  EXPECT_EQ(std::memcmp(&colour, &mono, sizeof(colour)), 0);
  // Ribbons 1 and 2 land on the same record, so their defaults must not differ in a single byte.
  EXPECT_EQ(GetSectorNumber(opmemo_rovu_id(&ci, 1), 1), GetSectorNumber(opmemo_rovu_id(&ci, 2), 2));
}

TEST(Opmemo, DefaultOfOddNamesAndRefusals) {
  // Each character minus '0', combined decimally, kept to the field width.
  colorini ci = test_package("Abcdefgh");
  opmemo m;
  ASSERT_EQ(getOpmemoDefault(&m, &ci, 1), 1);
  // 'A' - '0' is 17 and 'b' - '0' is 50, so the year is 17000 + 5000 + 510 + 52 = 22562, which
  // still fits 16 bits.
  int year = 17 * 1000 + 50 * 100 + 51 * 10 + 52;
  EXPECT_EQ(raw(&m)[0x10] | raw(&m)[0x11] << 8, year & 0xFFFF);
  // 53 * 10 + 54 = 584 does not fit a byte and is kept as 584 - 512 = 72. The day, 606, becomes 94
  // in the same way.
  EXPECT_EQ(raw(&m)[0x12], (53 * 10 + 54) & 0xFF);
  EXPECT_EQ(raw(&m)[0x13], (55 * 10 + 56) & 0xFF);
  EXPECT_EQ(CheckOpmemoProperOrNot(&m), 1);

  colorini short_name = test_package("2008");  // the rest of the field is NUL
  ASSERT_EQ(getOpmemoDefault(&m, &short_name, 0), 1);
  EXPECT_EQ(m.pkgYear, 2008);
  // A NUL minus '0' is -48, so the month works out as -528, whose low byte is 240.
  EXPECT_EQ(m.pkgMonth, static_cast<BYTE>(-48 * 10 - 48));

  for (int bad : {-1, 4, 7, 8}) {
    std::memset(&m, 0xAA, sizeof(m));
    EXPECT_EQ(getOpmemoDefault(&m, &ci, bad), 0) << bad;
    EXPECT_EQ(opmemo_is_blank(&m), 0);
    // A refused ribbon returns 0 but still writes to the record: byte 0 was 0xAA before the call.
    EXPECT_EQ(raw(&m)[0], 0);
  }
  EXPECT_EQ(getOpmemoDefault(&m, nullptr, 0), 0);
}

TEST(Opmemo, MaxRewriteCountCountsIntactRecordsOnly) {
  colorini ci = test_package("20070417B00");
  std::vector<opmemo> area(4);
  for (auto& r : area) std::memset(&r, 0xFF, sizeof(r));
  // The count field of a blank record is all ones, so reading it without the validity check would
  // give a huge maximum instead of 0.
  EXPECT_EQ(opmemo_max_rewrite_count(area.data(), area.size()), 0u);
  getOpmemoDefault(&area[0], &ci, 0);
  area[0].rewriteCount = 7;
  // Changing a field breaks the CRC that getOpmemoDefault stored, so the record must be sealed
  // again to count.
  opmemo_seal(&area[0]);
  getOpmemoDefault(&area[2], &ci, 1);
  area[2].rewriteCount = 9;
  opmemo_seal(&area[2]);
  getOpmemoDefault(&area[3], &ci, 3);
  area[3].rewriteCount = 50;  // not resealed: damaged
  // The area holds 7, a blank record, 9 and a damaged 50; only 7 and 9 are compared.
  EXPECT_EQ(opmemo_max_rewrite_count(area.data(), area.size()), 9u);
}

using CtlResult = k72test::ProgramResult;

CtlResult k72ctl(const std::string& args) { return k72test::run("k72ctl", args); }

// The process id keeps test runs that overlap from sharing files.
const std::filesystem::path kTempDir =
    std::filesystem::temp_directory_path() / ("opmemo_test_" + std::to_string(getpid()));

std::string write_temp(const std::string& name, const void* data, size_t size) {
  std::filesystem::create_directories(kTempDir);
  auto path = kTempDir / name;
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before k72ctl opens it.
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path.string();
}

TEST(K72ctlOpmemo, ShowsFieldsCrcAndState) {
  colorini ci = test_package("20070417B00");
  opmemo intact;
  getOpmemoDefault(&intact, &ci, 3);
  // One negative and one positive value, at the first index and at index 7, check the printed
  // signs as well as the names belonging to those positions.
  intact.colorAdjust[0] = -5;
  intact.colorAdjust[7] = 25;
  opmemo_seal(&intact);
  char crc_line[64];
  std::snprintf(crc_line, sizeof(crc_line), "stored CRC:    0x%08X\n", reference_crc(raw(&intact), 0x1FC));

  CtlResult r = k72ctl("opmemo " + write_temp("intact.bin", &intact, sizeof(intact)));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ribbon kind:   \"WAXP\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("package date:  2007-04-17"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cyan low -5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("black high +25"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(crc_line), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("state:         intact\n"), std::string::npos) << r.out;

  opmemo damaged = intact;
  damaged.version = 0x101;
  // Sealed again so that the CRC is right and the version is the only fault left to report.
  opmemo_seal(&damaged);
  r = k72ctl("opmemo " + write_temp("version.bin", &damaged, sizeof(damaged)));
  // A damaged record is still a successful run; only a file that cannot be taken as a record gives
  // a nonzero status.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("state:         damaged (version"), std::string::npos) << r.out;

  damaged = intact;
  damaged.set21 = 99;  // CRC left as it was
  r = k72ctl("opmemo " + write_temp("crc.bin", &damaged, sizeof(damaged)));
  EXPECT_NE(r.out.find("state:         damaged (CRC"), std::string::npos) << r.out;

  opmemo blank;
  std::memset(&blank, 0xFF, sizeof(blank));
  r = k72ctl("opmemo " + write_temp("blank.bin", &blank, sizeof(blank)));
  EXPECT_NE(r.out.find("state:         blank\n"), std::string::npos) << r.out;

  // Sizes just below and above 512, and an empty file, must be refused before any state is
  // printed, even though the bytes are those of a blank record.
  for (size_t size : {0u, 511u, 513u}) {
    std::vector<BYTE> bytes(size, 0xFF);
    r = k72ctl("opmemo " + write_temp("size.bin", bytes.data(), bytes.size()));
    EXPECT_NE(r.status, 0) << size;
    EXPECT_NE(r.out.find("exactly 512"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("state:"), std::string::npos) << r.out;
  }
  r = k72ctl("opmemo /nonexistent/record.bin");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("cannot open"), std::string::npos) << r.out;
  std::filesystem::remove_all(kTempDir);
}

}  // namespace
