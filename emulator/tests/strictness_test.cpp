// A host that sends the wrong bytes is refused with an error status, and the
// printer finds its way back to the next command.
#include <gtest/gtest.h>

#include "harness.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

// Checks how the printer refuses bad input and what it reports afterwards. The first test runs a
// table of Cases, each on its own Host: the setup must be accepted, the stream must then give the
// expected status code, and a reconnect must clear it. The other two look at the recorded log
// lines, for a command cut off by a disconnect and for stray bytes ahead of valid commands.
struct Case {
  const char* name;
  std::vector<uint8_t> setup;   // accepted first
  std::vector<uint8_t> stream;  // refused
  uint16_t code;
};

std::vector<uint8_t> filler(std::size_t n) { return std::vector<uint8_t>(n, 0x33); }

TEST(EmulatorStrictness, WrongBytesAreRefusedAndTheStreamStaysInStep) {
  // The announced length matches the bytes that follow, so the size itself is the only thing
  // wrong.
  const auto odd_plane = cat({bytes("M009999"), be32(kPlaneBytes - 1), filler(kPlaneBytes - 1)});
  const auto ymck = cat({kImageSize, plane_block(0, 9), plane_block(1, 9), plane_block(2, 9),
                         plane_block(3, 9)});
  // Without plane 3 the ribbon byte 0x82 has no complete image to print, whereas the four planes
  // above are there to get past that check.
  const auto ymc = cat({kImageSize, plane_block(0, 9), plane_block(1, 9), plane_block(2, 9)});
  // Several rows miss a valid value by one, so they pin the exact limit. The image size bytes 07
  // F8 08 01 read as 2040 x 2049, and F200256 asks for the record just after 255.
  const Case cases[] = {
      {"unknown text", {}, bytes("X000000"), code::unknown_command},
      {"lower-case text", {}, bytes("r000000"), code::unknown_command},
      {"terminator after a command", bytes("M120000"), {0}, code::unknown_command},
      {"setdata with a size the entry does not have", {}, cat({bytes("C000500"), filler(500)}),
       code::wrong_length},
      {"variant entry read without a variant", {}, bytes("C100000"), code::wrong_length},
      {"single entry read with a variant", {}, cat({bytes("C150004"), {0, 0, 0, 0}}),
       code::wrong_length},
      {"variant past the last letter", {}, cat({bytes("C100004"), {5, 0, 0, 0}}),
       code::bad_parameter},
      {"image size not 2040 x 2048", {}, cat({bytes("S010004"), {0x07, 0xF8, 0x08, 0x01}}),
       code::bad_parameter},
      {"plane of the wrong size", kImageSize, odd_plane, code::bad_plane_size},
      {"plane without an image size", {}, plane_block(0, 1), code::not_now},
      {"print start without an image", {}, cat({bytes("M100002"), {0xEE, 0x82}}), code::no_image},
      {"ribbon byte of another ribbon", ymck, cat({bytes("M100002"), {0xEE, 0x81}}),
       code::ribbon_mismatch},
      {"planes that do not fit the ribbon", ymc, cat({bytes("M100002"), {0xEE, 0x82}}),
       code::no_image},
      {"ribbon byte out of range", ymck, cat({bytes("M100002"), {0xEE, 0x85}}), code::bad_parameter},
      {"counter selector", {}, cat({bytes("T000002"), {0, 4}}), code::bad_parameter},
      {"counter without its NUL", {}, cat({bytes("T000002"), {2, 0}}), code::bad_parameter},
      {"memo record past 255", {}, bytes("F200256"), code::bad_parameter},
      {"memo write without announcing it", {}, cat({bytes("F100001"), filler(512)}), code::not_now},
      {"factory write after a user announce", bytes("F000000"), cat({bytes("F100130"), filler(512)}),
       code::not_now},
      {"log read while recording", {}, bytes("L01FFFF"), code::not_now},
      {"log block of the wrong size", bytes("L810000"), bytes("L01FFFE"), code::bad_parameter},
      {"transfer without a print", {}, bytes("M110000"), code::not_now},
      {"firmware image without an erase", {}, bytes("U100000"), code::firmware_sequence},
  };
  for (const Case& c : cases) {
    Host h;
    h.send(c.setup);
    // A refusal during the setup would otherwise be mistaken for the one under test.
    ASSERT_EQ(h.printer.refusal(), 0) << c.name;
    h.wait(10000);
    auto refused_reply = h.send(c.stream);
    // A refused command sends nothing back, but the firmware row is left out of this check and
    // judged by its status alone.
    if (c.code != code::firmware_sequence) {
      EXPECT_TRUE(refused_reply.empty()) << c.name;
    }
    EXPECT_EQ(h.status(), c.code) << c.name;
    // The refusal lasts until the connection ends.
    h.reconnect();
    EXPECT_EQ(h.status(), 0) << c.name;
  }
}

TEST(EmulatorStrictness, ParametersCutShortByTheEndOfTheConnectionAreReported) {
  Host h;
  // F100001 wants 512 bytes and gets 100, so it is still waiting when the connection ends. Record
  // 1 starts at memo byte 1 * 512, where a stored part would show the filler 0x33.
  h.send(cat({bytes("F000000"), bytes("F100001"), filler(100)}));
  h.printer.disconnect(h.now);
  // The unfinished command is logged too, beside F000000; stopping here on a wrong count keeps the
  // index below within range.
  ASSERT_EQ(h.rec.lines.size(), 2u);
  EXPECT_EQ(h.rec.lines[1].text, "F100001");
  // The count is of the bytes that arrived, not of those the command wanted.
  EXPECT_EQ(h.rec.lines[1].params, 100u);
  EXPECT_EQ(h.rec.lines[1].error, code::wrong_length);
  // Nothing of the half record was stored.
  EXPECT_EQ(h.printer.state().memo[512], 0xFF);
}

TEST(EmulatorStrictness, StrayBytesCostOnlyThemselves) {
  Host h;
  auto r = h.send(cat({{0x00, 0x0D, 0x0A}, bytes("R000000"), bytes("R010000")}));
  // Both reads are answered in full despite the bytes before them: 4 bytes for R000000 and 28 for
  // R010000.
  EXPECT_EQ(r.size(), 4u + 28u);
  ASSERT_EQ(h.rec.lines.size(), 3u);
  EXPECT_EQ(h.rec.lines[0].text, "(unknown)");
  // Neighbouring stray bytes share one log line, with their number as its parameter count.
  EXPECT_EQ(h.rec.lines[0].params, 3u);
  EXPECT_EQ(h.rec.lines[1].text, "R000000");
}

}  // namespace
}  // namespace k72emu::test
