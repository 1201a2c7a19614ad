// The command table, the status word and the common reply layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printer_command.h"
#include "ribbon.h"

namespace {

// Feeds fixed command texts, status codes and reply bytes to the parsing functions and compares
// the results; no printer handle is opened. A command text leads to its parameter and reply sizes,
// a status reply to a code that the class and wait predicates sort, and the longer replies are
// decoded at fixed byte offsets. Several tests walk a table, so a new case is a new row. The tests
// share no state and can run in any order.
TEST(PrinterCommandTable, SizesFollowTheCommandText) {
  // What the trailing digits mean depends on the prefix. In C614360 they are a decimal size of
  // 4360 bytes, in L330020 a hexadecimal one of 0x20 bytes, and F200012 and F200255 both reply
  // with 512 whatever the digits say. M009999 takes 4 + 2040 * 2048 = 4177924 bytes, more than
  // four digits could express.
  struct Case {
    const char* text;
    bool known;
    DWORD param;
    DWORD reply;
  } cases[] = {
      {"R000000", true, 0, 4},
      {"R010000", true, 0, 28},
      {"R020000", true, 0, 30},
      {"R800000", true, 0, 8},
      {"C360000", true, 0, 32},  // head data, not a setdata read-back
      {"C160000", true, 0, 32},
      {"C260032", true, 32, 0},
      {"C060032", true, 32, 0},  // not a setdata load of 32 bytes
      {"F200012", true, 0, 512},
      {"F200255", true, 0, 512},
      {"F100003", true, 512, 0},
      {"F000001", true, 0, 0},
      {"L810000", true, 0, 0},  // stop, not log block 81
      {"L800000", true, 0, 0},
      {"L01FFFF", true, 0, 0xFFFF},
      {"L330020", true, 0, 0x20},
      {"T000002", true, 2, 1036},
      {"S010004", true, 4, 0},
      {"M009999", true, 4 + 2040 * 2048, 0},
      {"M049999", true, 4 + 2040 * 2048, 0},
      {"M100002", true, 2, 0},
      {"U000012", true, 12, 32},
      {"C000552", true, 552, 0},
      {"C614360", true, 4360, 0},
      {"S000050", true, 50, 0},
      {"S020050", true, 50, 0},
      {"C100000", true, 0, PC_SIZE_VARIES},
      {"C910004", true, 4, PC_SIZE_VARIES},
      {"R100000", true, 0, PC_SIZE_VARIES},
      {"R030000", true, 0, 128},
      {"M059999", false, 0, 0},
      {"C060000", false, 0, 0},  // no setdata file is empty
      {"C500552", false, 0, 0},  // not a send prefix
      {"X000000", false, 0, 0},
      {"r000000", false, 0, 0},
      {"R00000", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // An unknown text gives 0 for both sizes, but so does the known F000001, so only the null
    // result tells the two apart.
    const PrinterCommandInfo* info = find_printer_command(c.text);
    EXPECT_EQ(info != nullptr, c.known) << c.text;
    EXPECT_EQ(printer_command_param_size(c.text), c.param) << c.text;
    EXPECT_EQ(printer_command_reply_size(c.text), c.reply) << c.text;
  }
}

// Short replies get a 128-byte buffer: R000000 answers with 4 bytes and C360000 with 32, yet both
// ask for 128. The longer ones keep their table size.
TEST(PrinterCommandTable, UserInterfaceReplyBuffers) {
  EXPECT_EQ(ui_reply_buffer_size("F200001"), 512u);
  EXPECT_EQ(ui_reply_buffer_size("T000002"), 1036u);
  EXPECT_EQ(ui_reply_buffer_size("R000000"), 128u);
  EXPECT_EQ(ui_reply_buffer_size("C360000"), 128u);
}

TEST(PrinterCommandTable, CommandTextMustBeSevenCharacters) {
  PrinterCommand cmd;
  EXPECT_TRUE(make_printer_command(&cmd, "R000000", nullptr, 0, 4));
  EXPECT_EQ(std::string(cmd.text), "R000000");
  EXPECT_FALSE(make_printer_command(&cmd, "R00000", nullptr, 0, 4));
  // A longer text is refused too, not cut to seven characters.
  EXPECT_FALSE(make_printer_command(&cmd, "R0000000", nullptr, 0, 4));
}

TEST(StatusWord, CodesFallIntoTheirClasses) {
  // 0x8002 lies among the error codes but is a waiting state: it counts as busy at job start,
  // still ends a page and starts no log. The class alone does not decide the log either: 0x8101
  // and 0x8103 are both STATUS_ATTENTION and only the first starts one.
  struct Case {
    WORD code;
    StatusClass cls;
    bool busyAtStart;
    bool endsPage;
    bool startsLog;
  } cases[] = {
      {0x0000, STATUS_IDLE, false, false, false},
      {0x0001, STATUS_BUSY, true, false, false},
      {0x6FFF, STATUS_BUSY, true, false, false},
      {0x7000, STATUS_BUSY_7X, true, false, false},
      {0x7F00, STATUS_PRINTING, true, false, false},
      {0x7F01, STATUS_TRANSFER, true, false, false},
      {0x7FFF, STATUS_BUSY_AFTER_WRITE, true, false, false},
      {0x8000, STATUS_PRINTER_ERROR, false, true, true},
      {0x8002, STATUS_WAITING, true, true, false},
      {0x8003, STATUS_PRINTER_ERROR, false, true, true},
      {0x80FF, STATUS_PRINTER_ERROR, false, true, true},
      {0x8100, STATUS_ATTENTION, false, true, false},
      {0x8101, STATUS_ATTENTION, false, true, true},
      {0x8103, STATUS_ATTENTION, false, true, false},
      {0x8201, STATUS_ATTENTION, false, true, true},
      {0x8203, STATUS_ATTENTION, false, true, false},
      {0x8500, STATUS_ATTENTION, false, true, false},
      {0xFFFF, STATUS_ATTENTION, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    EXPECT_EQ(classify_status_code(c.code), c.cls);
    EXPECT_EQ(status_is_busy_at_job_start(c.code) != 0, c.busyAtStart);
    EXPECT_EQ(status_ends_page(c.code) != 0, c.endsPage);
    EXPECT_EQ(status_starts_log_retrieval(c.code) != 0, c.startsLog);
  }
}

TEST(StatusWord, PageWaitsByCodeRange) {
  // The rows sit on both sides of each range edge. 0x0100, 0x7EFF and 0x8000 satisfy neither
  // predicate, so one being false does not make the other true.
  struct {
    WORD code;
    bool inPrintSequence, acceptsImage;
  } cases[] = {{0x0000, false, true},  {0x00FF, false, true},  {0x0100, false, false}, {0x7EFF, false, false},
               {0x7F00, true, false},  {0x7FFF, true, false},  {0x8000, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(status_in_print_sequence(c.code) != 0, c.inPrintSequence) << std::hex << c.code;
    EXPECT_EQ(status_accepts_image(c.code) != 0, c.acceptsImage) << std::hex << c.code;
  }
}

TEST(StatusWord, FlagsAndBigEndianCode) {
  // Bytes 2 and 3 hold the code, high byte first. 0x13 has three bits set, matching the three
  // flags expected below.
  const BYTE reply[4] = {0x00, 0x13, 0x80, 0x03};
  StatusWord status;
  ASSERT_TRUE(parse_status_word(reply, 4, &status));
  EXPECT_EQ(status.code, 0x8003);
  EXPECT_TRUE(status.flags & STATUS_FLAG_TRAY_NOT_LOADED);
  EXPECT_TRUE(status.flags & STATUS_FLAG_DISC_PRESENT);
  EXPECT_TRUE(status.flags & STATUS_FLAG_MEDIUM_8CM);
  EXPECT_FALSE(parse_status_word(reply, 3, &status));
}

TEST(ReplyLayouts, VersionAndConsumables) {
  // Firmware digits are at bytes 2 to 5, FPGA digits at 6 to 9, the big-endian number at 10 and
  // the text at 14 to 17. "0103" must read as decimal 103, not as octal.
  BYTE version[28] = {0, 0, '5', '2', '0', '7', '0', '1', '0', '3', 0x12, 0x34, 0, 0, 'A', 'B', '1', '2'};
  VersionInfo v;
  ASSERT_TRUE(parse_version_reply(version, sizeof(version), &v));
  EXPECT_EQ(v.firmware, 5207);
  EXPECT_EQ(v.fpga, 103);
  EXPECT_EQ(v.number, 0x1234);
  EXPECT_STREQ(v.text, "AB12");
  EXPECT_STREQ(v.firmwareText, "5207");
  EXPECT_STREQ(v.fpgaText, "0103");
  // The number the bytes start with, after blanks, as the driver and the
  // user interface compare it with their thresholds.
  struct {
    const char* digits;
    int number;
  } firmware[] = {{"5x07", 5}, {" 520", 520}, {"x520", 0}, {"    ", 0}, {"6000", 6000}};
  for (const auto& f : firmware) {
    // No terminator is copied and the FPGA digits follow directly, so "6000" gives 6000 only if
    // parsing stops after four bytes.
    std::memcpy(version + 2, f.digits, 4);
    ASSERT_TRUE(parse_version_reply(version, sizeof(version), &v));
    EXPECT_EQ(v.firmware, f.number) << f.digits;
  }
  // The text ends at byte 17, so 18 bytes are the least that hold every field.
  EXPECT_FALSE(parse_version_reply(version, 17, &v));

  // 0xF6 is 246 unsigned and -10 signed. The two counts are big-endian 32-bit values at bytes 8
  // and 12.
  const BYTE consumables[30] = {0, 0, 3, 1, 0xF6, 2, 40, 0, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFE};
  ConsumablesInfo c;
  ASSERT_TRUE(parse_consumables_reply(consumables, sizeof(consumables), &c));
  EXPECT_EQ(c.ribbonType, 3);
  EXPECT_EQ(c.ribbonKind, 1);
  EXPECT_EQ(c.ribbonLeft, -10);  // bytes are signed
  EXPECT_EQ(c.filmKind, 2);
  EXPECT_EQ(c.filmLeft, 40);
  EXPECT_EQ(c.lifeCount, 0x00010002);
  EXPECT_EQ(c.secondCount, -2);
  EXPECT_EQ(c.temperature[0], 0);  // the reply's zeros
  // The temperatures the driver logs: big-endian words from byte 16; a
  // reply that ends before one gives 0 for it.
  BYTE hot[30] = {};
  // 256 and 1 turn into each other when the bytes are swapped, so a wrong byte order shows.
  const SHORT want[6] = {70, -3, 255, 256, 1, 0x7FFF};
  for (int i = 0; i < 6; ++i) {
    hot[16 + 2 * i] = static_cast<BYTE>(static_cast<WORD>(want[i]) >> 8);
    hot[17 + 2 * i] = static_cast<BYTE>(want[i] & 0xFF);
  }
  ASSERT_TRUE(parse_consumables_reply(hot, sizeof(hot), &c));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.temperature[i], want[i]) << i;
  // 20 bytes hold only the words at 16 and 18. The struct still has 255 in temperature[2] from the
  // full reply, so the 0 proves that the parser clears it.
  ASSERT_TRUE(parse_consumables_reply(hot, 20, &c));
  EXPECT_EQ(c.temperature[1], -3);
  EXPECT_EQ(c.temperature[2], 0);
}

TEST(RibbonCodes, FromTypeAndKind) {
  // Type 0 means no ribbon whatever the kind, and kind 0 is then photo even for type 9. With kind
  // 1, types 4, 5 and -1 are unknown.
  struct Case {
    int rt, rk, code;
  } cases[] = {{0, 0, RIBBON_NONE},  {0, 1, RIBBON_NONE},  {1, 0, RIBBON_PHOTO},   {3, 0, RIBBON_PHOTO},
               {9, 0, RIBBON_PHOTO}, {1, 1, RIBBON_COLOR}, {2, 5, RIBBON_MONO},    {3, 1, RIBBON_COLOR_P},
               {4, 1, RIBBON_UNKNOWN}, {-1, 1, RIBBON_UNKNOWN}, {5, 1, RIBBON_UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(GetRibbonType(c.rt, c.rk), c.code) << c.rt << "/" << c.rk;
}

}  // namespace
