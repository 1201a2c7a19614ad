// fwupdate_srecord_seeds DIR: writes starting inputs for the S-record fuzz
// target, made with the test support's S-record writer.
#include <cstdio>
#include <fstream>
#include <string>

#include "k72test/srecord.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fwupdate_srecord_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  auto data = k72test::firmware_data(300, "5301");
  const std::pair<const char*, std::string> seeds[] = {
      {"s1.mot", k72test::srecord_file(0x1000, data, 1, 16)},
      {"s2.mot", k72test::srecord_file(0x010000, data, 2, 32)},
      {"s3.mot", k72test::srecord_file(0x01020000, data, 3, 64)},
      {"bad-checksum.mot", k72test::srecord_line({2, 0x10000, {1, 2, 3}, 1})},
      {"gap.mot", k72test::srecord_line({2, 0x10000, {1, 2}}) + k72test::srecord_line({2, 0x10100, {3}}) +
                      k72test::srecord_line({5, 2, {}}) + "\r\n" + k72test::srecord_line({2, 0x20000, {4}})},
  };
  for (const auto& [name, text] : seeds) std::ofstream(dir + "/" + name, std::ios::binary) << text;
  return 0;
}
