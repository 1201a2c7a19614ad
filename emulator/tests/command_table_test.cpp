// Every command the hosts send gets a reply of the size they read.
#include <gtest/gtest.h>

#include "harness.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

// One command as it goes over the line, and the number of reply bytes a host expects; 0 means the
// command is carried out silently.
struct Case {
  const char* name;
  std::vector<uint8_t> stream;
  std::size_t reply;
};

std::vector<uint8_t> with(std::string_view text, std::vector<uint8_t> params) {
  return cat({bytes(text), params});
}

// Sends each command to a fresh Host, so that nothing one case changes, such as a moved tray or a
// stopped log, can affect the next. Besides the reply size it checks that the printer refused
// nothing.
TEST(EmulatorCommandTable, EachCommandAnswersWithItsReplySize) {
  const std::vector<uint8_t> zeros32(32, 0);
  const Case cases[] = {
      {"status", bytes("R000000"), 4},
      {"versions", bytes("R010000"), 28},
      {"consumables", bytes("R020000"), 30},
      {"information / colour print condition", bytes("R030000"), 50},
      {"photo print condition", bytes("R040000"), 50},
      {"primer transfer", bytes("R100000"), 50},
      {"serial", bytes("R800000"), 8},
      {"photo mechanical data", bytes("C360000"), 32},
      {"mechanical data", bytes("C160000"), 32},
      {"variant read, first", with("C100004", {0, 0, 0, 0}), 552},
      {"variant read, last of eight", with("C140004", {7, 0, 0, 0}), 552},
      {"single read, large", bytes("C710000"), 4360},
      {"photo single read, large", bytes("C910000"), 4360},
      {"photo variant read", with("C390004", {3, 0, 0, 0}), 434},
      {"memo record 0", bytes("F200000"), 512},
      {"memo record 255", bytes("F200255"), 512},
      {"head counter", with("T000002", {0, 2}), 1036},
      {"platen counter", with("T000002", {0, 3}), 1036},
      {"setdata load", cat({bytes("C000552"), std::vector<uint8_t>(552, 1)}), 0},
      {"mechanical write", cat({bytes("C060032"), zeros32}), 0},
      {"image size", kImageSize, 0},
      {"eject", bytes("M120000"), 0},
      {"load", bytes("M130000"), 0},
      {"platen rotate", bytes("M200000"), 0},
      {"platen stop", bytes("M210000"), 0},
      {"door", bytes("M980000"), 0},
      {"log stop", bytes("L810000"), 0},
      {"firmware erase", with("U000012", {0x55, 0xAA, 0, 0, 0, 0, 0x0F, 0xF0, 0, 0, 1, 0}), 32},
  };
  for (const Case& c : cases) {
    Host h;
    EXPECT_EQ(h.send(c.stream).size(), c.reply) << c.name;
    EXPECT_EQ(h.printer.refusal(), 0) << c.name;
    // Exactly one logged command shows that the stream was taken as a whole, with no bytes left
    // over to be read as another command.
    ASSERT_EQ(h.rec.lines.size(), 1u) << c.name;
    // The command text takes 7 bytes and the rest are parameters: the C00 load is 559 bytes long,
    // which leaves 552.
    EXPECT_EQ(h.rec.lines[0].params, c.stream.size() - 7) << c.name;
  }
}

// Reads the whole log the way a host does: stop recording, fetch numbered blocks, start again.
TEST(EmulatorCommandTable, LogIsReadInBlocksWhileRecordingIsStopped) {
  Host h;
  EXPECT_TRUE(h.send("L810000").empty());
  std::size_t total = 0;
  for (int n = 1; n <= 33; ++n) {
    char text[8];
    // Two decimal digits number the block and four hex digits give its length, so the text fills
    // the buffer exactly with its terminating zero. 32 blocks of 65535 bytes make 2097120, and the
    // last one of 0x20 brings the total to 2097152, which is kLogBytes.
    std::snprintf(text, sizeof text, "L%02d%04X", n, n == 33 ? 0x20 : 0xFFFF);
    total += h.send(text).size();
  }
  EXPECT_EQ(total, kLogBytes);
  EXPECT_TRUE(h.send("L800000").empty());
  EXPECT_EQ(h.printer.refusal(), 0);
}

// The values differ from one another where they share a reply, so two swapped fields would show
// up.
TEST(EmulatorCommandTable, RepliesCarryThePrinterState) {
  PrinterState st;
  st.firmware = "6012";
  st.fpga = "0203";
  st.hct = "H7x9";
  st.serial = 4321;
  st.ribbon_type = 3;
  st.ribbon_kind = 1;
  st.ribbon_remaining = 77;
  st.film_kind = 2;
  st.film_remaining = 55;
  st.life_count = 0x01020304;
  st.small_disc = true;
  st.tray_out = true;
  st.disc = false;
  Host h(st);

  auto v = h.send("R010000");
  // Firmware and FPGA versions stand side by side, in bytes 2-5 and 6-9.
  EXPECT_EQ(std::string(v.begin() + 2, v.begin() + 10), "60120203");
  EXPECT_EQ(std::string(v.begin() + 14, v.begin() + 18), "H7x9");

  auto c = h.send("R020000");
  EXPECT_EQ(c[2], 3);
  EXPECT_EQ(c[3], 1);
  EXPECT_EQ(c[4], 77);
  EXPECT_EQ(c[5], 2);
  EXPECT_EQ(c[6], 55);
  // The life count goes out with its high byte first, as 01 02 03 04.
  EXPECT_EQ((std::vector<uint8_t>(c.begin() + 8, c.begin() + 12)), be32(0x01020304));

  // Both ways hosts read the serial give the same number: digits 0-6 with
  // byte 7 dropped, or digits 1-6.
  auto s = h.send("R800000");
  // The two reads agree as long as the serial fits in six digits, since byte 0 then adds nothing
  // to the number.
  EXPECT_EQ(std::stoi(std::string(s.begin(), s.begin() + 7)), 4321);
  EXPECT_EQ(std::stoi(std::string(s.begin() + 1, s.begin() + 7)), 4321);

  // 0x01 and 0x10 give 0x11; the disc bit 0x02 must stay clear.
  EXPECT_EQ(h.flags(), flag::tray_out | flag::small_disc);
}

}  // namespace
}  // namespace k72emu::test

namespace k72emu::test {
namespace {

// The conversion data a page carries, as hosts send it before the image.
struct Block {
  const char* prefix;
  int size;
  // How many variants to send, one command for each.
  int letters;
};

// Joins one load command per variant into a single stream and counts them in *count. Each block is
// filled with its variant number, so C24 with 7 letters yields blocks of 0 to 6.
std::vector<uint8_t> setdata_stream(std::initializer_list<Block> blocks, int* count) {
  std::vector<uint8_t> s;
  *count = 0;
  for (const Block& b : blocks)
    for (int l = 0; l < b.letters; ++l) {
      char text[8];
      // Three characters of code and four digits of size: C00 with 552 becomes "C000552", which
      // just fits with its terminating zero.
      std::snprintf(text, sizeof text, "%s%04d", b.prefix, b.size);
      s = cat({s, bytes(text), std::vector<uint8_t>(static_cast<std::size_t>(b.size), uint8_t(l))});
      ++*count;
    }
  return s;
}

// Plays a full page for several ribbon and plane combinations: conversion data, image size,
// planes, then the print command. The ribbon set in the state has to fit the ribbon byte of that
// command.
TEST(EmulatorCommandTable, AWholePageOfEitherRibbonIsAccepted) {
  int wax = 0, dye = 0;
  const auto wax_stream = setdata_stream(
      {{"C00", 552, 5}, {"C01", 552, 5}, {"C02", 434, 5}, {"C03", 552, 5}, {"C04", 552, 8},
       {"C05", 32, 1}, {"C07", 32, 5}, {"C08", 32, 1}, {"C09", 434, 5}, {"C60", 434, 5},
       {"C61", 4360, 1}, {"S00", 50, 1}, {"S10", 50, 1}},
      &wax);
  const auto dye_stream = setdata_stream(
      {{"C20", 552, 4}, {"C21", 552, 4}, {"C22", 434, 4}, {"C23", 552, 4}, {"C24", 552, 7},
       {"C25", 32, 1}, {"C27", 32, 4}, {"C28", 32, 1}, {"C29", 434, 4}, {"C80", 434, 4},
       {"C81", 4360, 1}, {"S02", 50, 1}},
      &dye);
  // The letter counts of the table above add up to 48 blocks for wax and 39 for dye, so a dropped
  // row is noticed here.
  EXPECT_EQ(wax, 48);
  EXPECT_EQ(dye, 39);

  struct Page {
    const std::vector<uint8_t>* setdata;
    int type, kind;
    // Plane numbers in sending order; a page need not start at plane 0 or use consecutive numbers.
    std::vector<int> planes;
    uint8_t ribbon_byte;
  };
  const Page pages[] = {
      {&wax_stream, 1, 1, {0, 1, 2, 3}, 0x82},
      {&wax_stream, 2, 1, {3}, 0x83},
      {&wax_stream, 3, 1, {0, 1, 2, 4}, 0x84},
      {&dye_stream, 1, 0, {0, 1, 2}, 0x81},
      {&dye_stream, 1, 0, {0, 1, 2, 3}, 0x81},
  };
  for (const Page& p : pages) {
    PrinterState st;
    st.ribbon_type = p.type;
    st.ribbon_kind = p.kind;
    Host h(st);
    h.send(*p.setdata);
    h.send(kImageSize);
    // The image size announces the page, and the planes follow after time for the printer to
    // prepare its buffers.
    h.wait(1000);
    for (int plane : p.planes) h.send(plane_block(plane, 0x40));
    // M10 with a length of 0002, so exactly two parameter bytes follow; the second names the
    // ribbon.
    h.send({'M', '1', '0', '0', '0', '0', '2', 0x11, p.ribbon_byte});
    EXPECT_EQ(h.printer.refusal(), 0) << "ribbon byte " << int(p.ribbon_byte);
    EXPECT_EQ(h.status(), code::printing);
    // The picture is already handed over while the status still says printing.
    EXPECT_EQ(h.rec.prints.size(), 1u);
  }
}

}  // namespace
}  // namespace k72emu::test
