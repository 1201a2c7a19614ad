// Command streams that hosts really send, as seeds for the replay tests and
// the fuzz target.
#pragma once

#include <vector>

#include "harness.h"

namespace k72emu::test {

// Returns separate byte streams, each joining command texts with the binary parameters that follow
// them directly, as S000050 is followed by 50 bytes. A test can send them as they are, join them
// or damage them.
inline std::vector<std::vector<uint8_t>> sample_streams() {
  // The payload of F100040 and F100200: a shorter one would make the printer take the next
  // command's text as record data.
  const std::vector<uint8_t> rec(512, 0x21);
  return {
      bytes("R000000R010000R020000R030000C160000R800000"),
      cat({bytes("T000002"), {0, 2}, bytes("T000002"), {0, 3}}),
      cat({bytes("F000000F200040F100040"), rec, bytes("R000000")}),
      cat({bytes("F000001F100200"), rec, bytes("F200200")}),
      bytes("L810000L01FFFFL330020L800000"),
      cat({bytes("C000552"), std::vector<uint8_t>(552, 3), bytes("C000552"),
           std::vector<uint8_t>(552, 4), bytes("S000050"), std::vector<uint8_t>(50, 5)}),
      cat({bytes("C060032"), std::vector<uint8_t>(32, 0x5A), bytes("C990000C100004"), {1, 0, 0, 0}}),
      cat({kImageSize, bytes("M100002"), {0xEE, 0x82}, bytes("M110000M120000M130000")}),
      cat({bytes("U000012"), {0x55, 0xAA, 0, 0, 0, 0, 0xFF, 0xF0, 0, 0, 0, 0x20}, bytes("U100000"),
           std::vector<uint8_t>(32, 1)}),
      bytes("M200000M210000M980000R000000"),
  };
}

}  // namespace k72emu::test
