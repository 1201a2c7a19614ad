// k72ctl opmemo FILE: prints the fields of one 512-byte operation memo
// record, its stored and computed CRC and whether it is intact, blank or
// damaged.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "opmemo.h"

namespace {

std::string hex_bytes(const BYTE* p, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof(buf), i ? " %02X" : "%02X", p[i]);
    s += buf;
  }
  return s;
}

// Four characters, non-printable ones as \xNN.
std::string quoted(const char* p, size_t n) {
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\x%02X", c);
      s += buf;
    }
  }
  return s + "\"";
}

const char* fault_text(OpmemoFault fault) {
  switch (fault) {
    case OPMEMO_INTACT: return "intact";
    case OPMEMO_BAD_CRC: return "damaged (CRC mismatch)";
    case OPMEMO_BAD_HEADER: return "damaged (bit 0 of byte 0 set)";
    case OPMEMO_BAD_VERSION: return "damaged (version not 0x100)";
  }
  return "damaged";
}

void print_record(const opmemo& m) {
  static const char* const kAdjust[8] = {"cyan low",    "cyan high",  "magenta low", "magenta high",
                                         "yellow low",  "yellow high", "black low",  "black high"};
  std::printf("header:        0x%08X\n", m.header);
  std::printf("ribbon kind:   %s\n", quoted(m.ribbonKind, 4).c_str());
  std::printf("version:       0x%08X\n", m.version);
  std::printf("rewrite count: %u\n", m.rewriteCount);
  std::printf("package date:  %04u-%02u-%02u\n", m.pkgYear, m.pkgMonth, m.pkgDay);
  std::printf("last write:    %04u-%02u-%02u %02u:%02u:%02u\n", m.wrYear, m.wrMonth, m.wrDay, m.wrHour, m.wrMinute,
              m.wrSecond);
  std::printf("ROVU-ID:       0x%02X\n", m.rovuId);
  std::printf("settings:      0x021=%u 0x022=%u 0x031=%u 0x038=%u 0x03A=%u 0x03C=%u\n", m.set21, m.set22, m.set31,
              m.set38, m.set3A, m.set3C);
  std::printf("base bytes:    %s\n", hex_bytes(m.base, sizeof(m.base)).c_str());
  std::printf("fill bytes:    %s\n", hex_bytes(m.fill, sizeof(m.fill)).c_str());
  std::printf("colour adjust:");
  for (int i = 0; i < 8; ++i) std::printf("%s %s %+d", i ? "," : "", kAdjust[i], m.colorAdjust[i]);
  std::printf("\n");
  std::printf("mono gamma:    %u\n", m.monoGamma);
}

int run_opmemo(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[1].starts_with("--")) return k72ctl::fail("opmemo", "usage: k72ctl opmemo FILE");
  const std::string& file = args[1];
  std::ifstream in(file, std::ios::binary);
  if (!in) return k72ctl::fail("opmemo", "cannot open " + file);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return k72ctl::fail("opmemo", "cannot read " + file);
  if (data.size() != OPMEMO_SIZE)
    return k72ctl::fail("opmemo", file + " holds " + std::to_string(data.size()) + " bytes; a record is exactly " +
                                      std::to_string(OPMEMO_SIZE));

  opmemo m;
  std::memcpy(&m, data.data(), sizeof(m));
  print_record(m);
  std::printf("stored CRC:    0x%08X\n", m.crc);
  std::printf("computed CRC:  0x%08X\n", opmemo_compute_crc(&m));
  std::printf("state:         %s\n", opmemo_is_blank(&m) ? "blank" : fault_text(opmemo_fault(&m)));
  return 0;
}

}  // namespace

K72CTL_COMMAND(opmemo, "opmemo", "print an operation memo record and whether it is intact",
               "usage: k72ctl opmemo FILE\n"
               "Reads FILE (a host path) as one 512-byte operation memo record and prints\n"
               "its fields, the stored CRC, the CRC computed over bytes 0x000-0x1FB and its\n"
               "state: intact, blank (all bytes 0xFF) or damaged with the first failed check.\n"
               "A file of any other size is refused.",
               run_opmemo);
