// Initial state and faults from a scenario file.
#include <gtest/gtest.h>

#include <stdexcept>

#include "harness.h"
#include "memo_crc.h"
#include "scenario_file.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

// Turns scenario JSON into a starting state and a list of faults, then checks both through the
// replies a host would see. Most tests go through this helper, which applies the text before the
// Host connects, so the first command already meets the scenario. The last two tests call the
// loader directly, one for the example file and one for the messages about mistakes. The Host is
// returned as a temporary and so built in place, which keeps its printer's pointer to rec valid.
Host from(std::string_view json) {
  PrinterState st;
  Scenario sc;
  apply_scenario(json, ".", st, sc);
  return Host(st, sc);
}

TEST(EmulatorScenario, SetsTheInitialState) {
  Host h = from(R"({
    "printer": {"firmware": "5207", "fpga": "0110", "serial": 765432,
                "ribbon": {"type": 1, "kind": 0, "remaining": 40},
                "head_rank": 7, "medium": "8cm", "tray": "out", "disc": false,
                "temperatures": [11, 172, 33, 44, 55, 66, 77]},
    "memo": [{"record": 40, "hex": "00000000 44594520 00010000", "fill": 0, "seal": true},
             {"record": 41, "fill": 0}]
  })");
  auto v = h.send("R010000");
  EXPECT_EQ(std::string(v.begin() + 2, v.begin() + 10), "52070110");
  auto c = h.send("R020000");
  EXPECT_EQ(c[3], 0);
  EXPECT_EQ(c[4], 40);
  // Heater and heads at 16-27 (where hosts read them), the ribbon at 28-29.
  const uint16_t temperatures[] = {172, 33, 44, 55, 66, 77, 11};
  // The ribbon's value is first in the JSON list but last in the reply: i = 0 reads bytes 16 and
  // 17 and expects 172, i = 6 reads 28 and 29 and expects 11.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(c[16 + 2 * i] << 8 | c[17 + 2 * i], temperatures[i]) << i;
  EXPECT_EQ(h.send("C360000")[19], 7);
  EXPECT_EQ(h.send("C160000")[19], 7);
  auto s = h.send("R800000");
  EXPECT_EQ(std::string(s.begin() + 1, s.begin() + 7), "765432");
  EXPECT_EQ(h.flags(), flag::tray_out | flag::small_disc);

  auto r40 = h.send("F200040");
  // The checksum of a sealed record, taken over the whole record, comes out as 0.
  EXPECT_EQ(memo_crc(r40), 0u);
  EXPECT_EQ(std::string(r40.begin() + 4, r40.begin() + 8), "DYE ");
  auto r41 = h.send("F200041");
  EXPECT_EQ(r41, std::vector<uint8_t>(512, 0));
  EXPECT_EQ(h.send("F200042"), std::vector<uint8_t>(512, 0xFF));
}

TEST(EmulatorScenario, StatusCodesAtGivenPoints) {
  // The three faults end in different ways: after three status polls, never by themselves, and
  // after 1000 ms on the clock. The status may be hex text or a plain number; 32772 is 0x8004.
  Host h = from(R"({"faults": [
    {"poll": 1, "status": "0x8002", "polls": 3},
    {"command": "M100002", "status": "0x8201"},
    {"command": "M120000", "status": 32772, "ms": 1000}
  ]})");
  EXPECT_EQ(h.status(), 0x8002);
  EXPECT_EQ(h.status(), 0x8002);
  EXPECT_EQ(h.status(), 0x8002);
  EXPECT_EQ(h.status(), 0);

  h.send("M120000");
  EXPECT_EQ(h.status(), 0x8004);
  h.wait(1000);
  EXPECT_NE(h.status(), 0x8004);
  // Lets the tray movement finish before the print is sent.
  h.wait(10000);

  h.image({0, 1, 2, 3});
  h.send({'M', '1', '0', '0', '0', '0', '2', 0xEE, 0x82});
  // With neither polls nor ms the fault stays: it is still shown after two waits of a minute each.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.status(), 0x8201);
    h.wait(60000);
  }
}

TEST(EmulatorScenario, RepliesCutShortMissingOrDropped) {
  Host h = from(R"({"faults": [
    {"command": "R010000", "nth": 2, "reply": "cut", "bytes": 10},
    {"command": "R020000", "nth": 0, "reply": "none"},
    {"command": "F20????", "nth": 2, "reply": "cut", "bytes": 0}
  ]})");
  EXPECT_EQ(h.send("R010000").size(), 28u);
  EXPECT_EQ(h.send("R010000").size(), 10u);
  EXPECT_EQ(h.send("R010000").size(), 28u);
  EXPECT_TRUE(h.send("R020000").empty());
  EXPECT_TRUE(h.send("R020000").empty());
  EXPECT_EQ(h.send("F200001").size(), 512u);
  EXPECT_TRUE(h.send("F200002").empty());

  Host d = from(R"({"faults": [{"command": "R800000", "disconnect": true}]})");
  // All three commands go in one call, so the reply to the first is still waiting when the second
  // drops the connection, and it is lost too.
  auto r = d.send(cat({bytes("R000000"), bytes("R800000"), bytes("R000000")}));
  EXPECT_TRUE(d.printer.hang_up());
  EXPECT_TRUE(r.empty());  // nothing more goes out on a dropped connection
  d.reconnect();
  EXPECT_FALSE(d.printer.hang_up());
  EXPECT_EQ(d.send("R000000").size(), 4u);
}

TEST(EmulatorScenario, NoDiscOnTheTrayAtAGivenLoad) {
  Host h = from(R"({"printer": {"tray": "out", "disc": false},
                    "faults": [{"command": "M130000", "nth": 1, "no_disc": true}]})");
  const int64_t tray = Timings{}.tray_ms;
  h.send("M130000");
  h.wait(tray);
  // Flags of 0 mean that the tray is in and empty. The fault covers only the first load; the
  // second, after the tray has been out again, finds a disc.
  EXPECT_EQ(h.flags(), 0);
  h.send("M120000");
  h.wait(tray);
  h.send("M130000");
  h.wait(tray);
  EXPECT_EQ(h.flags(), flag::disc);
}

TEST(EmulatorScenario, TheExampleFileIsValid) {
  PrinterState st;
  Scenario sc;
  load_scenario(K72EMU_SCENARIOS "/example.json", st, sc);
  EXPECT_EQ(sc.faults.size(), 8u);
  EXPECT_EQ(st.firmware, "5207");
  // The memo file is found next to the scenario file; the rest of the record
  // keeps the default fill.
  const std::string text = "K-72 factory record 168\n";
  // Records lie one after another in memo, so record 168 starts at 168 x 512 = 86016.
  const auto record = st.memo.begin() + 168 * kMemoRecordBytes;
  EXPECT_EQ(std::string(record, record + text.size()), text);
  EXPECT_EQ(record[text.size()], 0xFF);
}

TEST(EmulatorScenario, MistakesInTheFileAreNamed) {
  struct Bad {
    const char* json;
    const char* mentions;
  };
  // Each text holds one mistake, and the message must contain the word beside it. Record 256 is
  // the first number past the end, and the fault without a command or poll is named by its index.
  const Bad cases[] = {
      {R"({"printer": {"serail": 1}})", "serail"},
      {R"({"faults": [{"poll": 1, "status": "0x80G2"}]})", "0x80G2"},
      {R"({"faults": [{"status": "0x8002"}]})", "faults[0]"},
      {R"({"printer": {"firmware": "52x7"}})", "firmware"},
      {R"({"memo": [{"record": 256}]})", "record"},
      {R"({"timings": {"print_ms": 5}})", "print_ms"},
      {R"({"printer": )", "JSON"},
  };
  for (const Bad& b : cases) {
    // A new state for each case, so nothing a failed file had already set reaches the next one.
    PrinterState st;
    Scenario sc;
    try {
      apply_scenario(b.json, ".", st, sc);
      // Reached only if the bad text was accepted without an exception.
      ADD_FAILURE() << b.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.mentions), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace k72emu::test
