// The firmware update: erase, announce, image in 512-byte blocks.
#include <gtest/gtest.h>

#include "harness.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

// A firmware file together with the two numbers the erase command announces. The failure tests
// change these separately, so that file and announcement disagree.
struct Image {
  uint32_t load;
  uint32_t length;  // transfer length: header plus data rounded up to 4
  std::vector<uint8_t> bytes;
};

// An image of n data bytes at start address 0x010000 naming a version.
Image make_image(std::size_t n, const char* version) {
  const uint32_t start = 0x010000;
  std::vector<uint8_t> data(n);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a shifted or lost
  // piece would show in the comparison.
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  std::string mark = std::string("K72FW") + version;
  std::copy(mark.begin(), mark.end(), data.begin() + 100);
  // Taken after the version mark is in place, because the mark counts towards the sum.
  uint32_t sum = 0;
  for (uint8_t b : data) sum += b;
  // The image loads 16 bytes below the start address, which leaves room for the header. (n + 19) &
  // ~3 adds those 16 bytes and rounds up to a multiple of 4: 1500 gives 1516, 1501 gives 1520.
  Image img{start - 16, static_cast<uint32_t>((n + 19) & ~3u), {}};
  // Header of 16 bytes: the low 16 bits of the byte sum, six zeros, the start address and the
  // address of the last data byte. For 1500 bytes that end is 0x0105DB.
  img.bytes = cat({{uint8_t(sum >> 8), uint8_t(sum), 0, 0, 0, 0, 0, 0}, be32(start),
                   be32(start + static_cast<uint32_t>(n) - 1), data});
  // The padding is zero, so it would not alter a byte sum.
  img.bytes.resize(img.length, 0);
  return img;
}

// Twelve parameter bytes: the fixed opening 55 AA 00 00, then load address and length, high byte
// first.
std::vector<uint8_t> erase(uint32_t load, uint32_t length) {
  return cat({bytes("U000012"), {0x55, 0xAA, 0, 0}, be32(load), be32(length)});
}

// Sends the image block by block as the updater does; returns the replies.
std::vector<std::vector<uint8_t>> update(Host& h, const Image& img) {
  // Holds the erase reply, the announce reply and then one per block, in that order.
  std::vector<std::vector<uint8_t>> replies;
  replies.push_back(h.send(erase(img.load, img.length)));
  replies.push_back(h.send("U100000"));
  for (std::size_t at = 0; at < img.bytes.size(); at += 512) {
    // The last block is sent short, not padded to 512.
    std::size_t n = std::min<std::size_t>(512, img.bytes.size() - at);
    replies.push_back(h.send(std::vector<uint8_t>(img.bytes.begin() + at, img.bytes.begin() + at + n)));
  }
  return replies;
}

std::string firmware_version(Host& h) {
  auto v = h.send("R010000");
  return std::string(v.begin() + 2, v.begin() + 6);
}

TEST(EmulatorFirmware, ARightImageBecomesTheNewFirmware) {
  Host h;
  Image img = make_image(1500, "5301");
  auto replies = update(h, img);
  // 1516 splits into 512, 512 and 492 bytes.
  ASSERT_EQ(replies.size(), 2u + 3u);  // 1516 bytes: three blocks
  for (const auto& r : replies) {
    ASSERT_EQ(r.size(), 32u);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 2), "OK");
  }
  EXPECT_EQ(h.status(), code::busy_write);  // writing the flash
  // The new version is expected after the flash time has passed, not straight after the last
  // block.
  h.wait(Timings{}.flash_ms);
  EXPECT_EQ(h.status(), 0);
  EXPECT_EQ(firmware_version(h), "5301");
  EXPECT_EQ(h.printer.state().firmware_image, img.bytes);
}

TEST(EmulatorFirmware, AWrongImageIsRefusedAndTheFirmwareStays) {
  struct Case {
    const char* name;
    // Changes one thing in an otherwise right image.
    void (*spoil)(Image&);
    uint16_t code;
  };
  // The first case flips a data bit and leaves the stored sum alone. The second moves the end from
  // 0x0103E7 to 0x0103EF, past the 1000 bytes really sent. The third announces 1020 bytes instead
  // of 1016, and the last loads the image 4 bytes away from where its header puts it.
  const Case cases[] = {
      {"checksum", [](Image& i) { i.bytes[16 + 5] ^= 0x40; }, code::firmware_checksum},
      {"end address", [](Image& i) { i.bytes[15] += 8; }, code::firmware_length},
      {"transfer length", [](Image& i) {
         i.length += 4;
         i.bytes.resize(i.length);
       }, code::firmware_length},
      {"start address", [](Image& i) { i.load -= 4; }, code::firmware_length},
  };
  for (const Case& c : cases) {
    Host h;
    Image img = make_image(1000, "5999");
    c.spoil(img);
    auto replies = update(h, img);
    // The verdict is in the reply to the last block.
    EXPECT_EQ(std::string(replies.back().begin(), replies.back().begin() + 2), "NG") << c.name;
    EXPECT_EQ(h.status(), c.code) << c.name;
    EXPECT_EQ(firmware_version(h), "5210") << c.name;
    EXPECT_TRUE(h.printer.state().firmware_image.empty()) << c.name;
  }
}

TEST(EmulatorFirmware, EraseParametersAreChecked) {
  // In turn: a wrong second byte in the opening, a length of 66 that is not a multiple of 4, and a
  // length 4 bytes above 512 KiB.
  const std::vector<uint8_t> cases[] = {
      cat({bytes("U000012"), {0x55, 0xAB, 0, 0}, be32(0), be32(64)}),
      cat({bytes("U000012"), {0x55, 0xAA, 0, 0}, be32(0), be32(66)}),
      cat({bytes("U000012"), {0x55, 0xAA, 0, 0}, be32(0), be32(512 * 1024 + 4)}),
  };
  for (const auto& c : cases) {
    Host h;
    auto r = h.send(c);
    EXPECT_EQ(std::string(r.begin(), r.begin() + 2), "NG");
    // Without an accepted erase the image is not taken either.
    auto s = h.send("U100000");
    EXPECT_EQ(std::string(s.begin(), s.begin() + 2), "NG");
    EXPECT_NE(h.printer.refusal(), 0);
  }
}

TEST(EmulatorFirmware, ConnectionEndingInsideTheImageAbandonsTheUpdate) {
  Host h;
  Image img = make_image(2000, "5400");
  h.send(erase(img.load, img.length));
  h.send("U100000");
  // 700 of 2016 bytes: one full block and 188 bytes of the next, so the connection ends inside a
  // block.
  h.send(std::vector<uint8_t>(img.bytes.begin(), img.bytes.begin() + 700));
  h.reconnect();
  // The stream is back to commands.
  EXPECT_EQ(h.send("R000000").size(), 4u);
  EXPECT_EQ(firmware_version(h), "5210");
}

// The serial line: the load address and transfer length, then the image,
// in any split; a bad image or length is refused and the firmware stays.
TEST(EmulatorFirmware, SerialLineFlashesTheImage) {
  Host h;
  Image img = make_image(1500, "5302");
  auto line = cat({be32(img.load), be32(img.length), img.bytes});
  // Pieces of 4 bytes split the load address from the length and cut the image far below its block
  // size.
  for (std::size_t at = 0; at < line.size(); at += 4) {
    h.printer.serial_receive(std::span<const uint8_t>(line.data() + at, std::min<std::size_t>(4, line.size() - at)), h.now);
    // The serial line gives no answer, not even to a complete image.
    EXPECT_TRUE(h.printer.take_replies().empty());
  }
  h.printer.serial_end(h.now);
  h.wait(Timings{}.flash_ms);
  EXPECT_EQ(firmware_version(h), "5302");
  EXPECT_EQ(h.printer.state().firmware_image, img.bytes);

  struct Case {
    const char* name;
    std::vector<uint8_t> line;
  };
  Image bad = make_image(800, "5999");
  // One changed data bit, with the checksum in the header left as it was.
  bad.bytes[16 + 9] ^= 0x01;
  Image other = make_image(800, "5998");
  const Case cases[] = {
      {"checksum", cat({be32(bad.load), be32(bad.length), bad.bytes})},
      {"length", cat({be32(other.load), be32(other.length + 2), other.bytes})},
      {"load address", cat({be32(other.load + 4), be32(other.length), other.bytes})},
      {"cut short", cat({be32(other.load), be32(other.length), std::vector<uint8_t>(other.bytes.begin(), other.bytes.begin() + 100)})},
      {"header only", {0, 1, 2}},
  };
  // The same Host takes all the cases, so each refusal must also leave the line ready for the next
  // transfer.
  for (const Case& c : cases) {
    h.printer.serial_receive(c.line, h.now);
    h.printer.serial_end(h.now);
    // Waits out the flash time, so an image taken by mistake would show up as a new version.
    h.wait(Timings{}.flash_ms);
    EXPECT_EQ(firmware_version(h), "5302") << c.name;
  }
  // After the refusals the line takes a good image again.
  Image again = make_image(600, "5303");
  h.printer.serial_receive(cat({be32(again.load), be32(again.length), again.bytes}), h.now);
  h.printer.serial_end(h.now);
  h.wait(Timings{}.flash_ms);
  EXPECT_EQ(firmware_version(h), "5303");
}

}  // namespace
}  // namespace k72emu::test
