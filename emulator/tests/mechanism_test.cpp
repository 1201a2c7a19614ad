// The printer's timed states: printing, transfer, tray, busy periods.
#include <gtest/gtest.h>

#include "harness.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

const std::vector<uint8_t> kColourStart = {'M', '1', '0', '0', '0', '0', '2', 0x05, 0x82};

TEST(EmulatorMechanism, PrintTransferAndTrayFollowTheirTimings) {
  Host h;
  const Timings t;
  h.image({0, 1, 2, 3});
  h.wait(t.prepare_ms);
  h.send(kColourStart);
  const int64_t print_ms = 4 * t.print_panel_ms;
  EXPECT_EQ(h.status(), code::printing);
  h.wait(print_ms - 1);
  EXPECT_EQ(h.status(), code::printing);
  h.wait(1);
  EXPECT_EQ(h.status(), code::idle);
  auto c = h.send("R020000");
  EXPECT_EQ(c[4], 99);  // ribbon and film go down by one print
  EXPECT_EQ(c[6], 99);

  h.send("M110000");
  EXPECT_EQ(h.status(), code::transferring);
  EXPECT_EQ(h.flags() & flag::tray_out, 0);
  h.wait(t.transfer_ms);
  // The printed disc comes out; the code stays "transfer" until the tray is
  // out and a moment after.
  EXPECT_EQ(h.status(), code::transferring);
  h.wait(t.tray_ms);
  EXPECT_EQ(h.status(), code::transferring);
  EXPECT_EQ(h.flags(), flag::tray_out | flag::disc);
  h.wait(t.transfer_settle_ms);
  EXPECT_EQ(h.status(), code::idle);

  h.send("M130000");
  EXPECT_EQ(h.status(), code::tray_in_moving);
  EXPECT_EQ(h.flags() & flag::tray_out, flag::tray_out);
  h.wait(t.tray_ms);
  EXPECT_EQ(h.status(), code::idle);
  EXPECT_EQ(h.flags(), flag::disc);
  auto counts = h.send("R020000");
  EXPECT_EQ((std::vector<uint8_t>(counts.begin() + 8, counts.begin() + 16)),
            cat({be32(1), be32(1)}));
}

TEST(EmulatorMechanism, TransferSentWithThePrintStartWaitsForThePrint) {
  Host h;
  const Timings t;
  h.image({0, 1, 2, 3});
  h.send(cat({kColourStart, bytes("M110000")}));
  EXPECT_EQ(h.printer.refusal(), 0);
  h.wait(4 * t.print_panel_ms - 1);
  EXPECT_EQ(h.status(), code::printing);
  h.wait(1);
  EXPECT_EQ(h.status(), code::transferring);
  h.wait(t.transfer_ms - 1);
  EXPECT_EQ(h.flags() & flag::tray_out, 0);
}

TEST(EmulatorMechanism, PrintLengthFollowsThePanels) {
  PrinterState mono;
  mono.ribbon_type = 2;
  Host h(mono);
  h.image({3});
  h.send({'M', '1', '0', '0', '0', '0', '2', 0xEE, 0x83});
  h.wait(Timings{}.print_panel_ms);
  EXPECT_EQ(h.status(), code::idle);
}

TEST(EmulatorMechanism, WritesMakeThePrinterBusyForAWhile) {
  const Timings t;
  struct Step {
    std::vector<uint8_t> stream;
    int64_t busy_ms;
  };
  const Step steps[] = {
      {bytes("F000000"), t.memo_write_ms},
      {bytes("F000001"), t.memo_erase_ms},
      {cat({bytes("C060032"), std::vector<uint8_t>(32, 1), bytes("C990000")}), t.commit_ms},
  };
  for (const Step& s : steps) {
    Host h;
    h.send(s.stream);
    EXPECT_EQ(h.status(), code::busy_write);
    h.wait(s.busy_ms - 1);
    EXPECT_EQ(h.status(), code::busy_write);
    // A second write while busy is refused.
    if (&s == &steps[0]) {
      h.send("F000000");
      EXPECT_EQ(h.printer.refusal(), code::not_now);
      h.reconnect();
    }
    h.wait(1);
    EXPECT_EQ(h.status(), code::idle);
  }
}

TEST(EmulatorMechanism, TransferWithoutADiscNeedsTheTray) {
  PrinterState empty;
  empty.disc = false;
  Host h(empty);
  const Timings t;
  h.image({0, 1, 2, 3});
  h.send(kColourStart);
  h.wait(4 * t.print_panel_ms);
  h.send("M110000");
  EXPECT_EQ(h.status(), code::no_disc);
  // Out and in again: the user puts a disc on the tray.
  h.send("M120000");
  h.wait(t.tray_ms);
  EXPECT_EQ(h.flags() & flag::tray_out, flag::tray_out);
  h.send("M130000");
  h.wait(t.tray_ms);
  EXPECT_EQ(h.status(), code::idle);
  EXPECT_EQ(h.flags(), flag::disc);
  h.send("M110000");
  EXPECT_EQ(h.status(), code::transferring);
}

// A host leaves its transfer wait as soon as the tray shows out, which is
// while the printed disc still comes out and 0x7F01 is still shown: the
// tray load and the next print start it may send then are taken, not
// refused; only while the film is pressed onto the disc is the tray held.
TEST(EmulatorMechanism, CommandsAfterTheTrayShowsOutAreTakenWhileTheDiscComesOut) {
  const Timings t;
  struct Case {
    const char* name;
    int64_t after_film_on_disc;  // when the command goes, from the end of the film's transfer
    std::vector<uint8_t> command;
  } cases[] = {
      {"tray load while the disc comes out", t.tray_ms / 2, bytes("M130000")},
      {"tray load while 0x7F01 settles", t.tray_ms + t.transfer_settle_ms / 2, bytes("M130000")},
      {"print start while the disc comes out", t.tray_ms / 2, kColourStart},
      {"print start while 0x7F01 settles", t.tray_ms + t.transfer_settle_ms / 2, kColourStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Host h;
    h.image({0, 1, 2, 3});
    h.wait(t.prepare_ms);
    h.send(kColourStart);
    h.wait(4 * t.print_panel_ms);
    h.send("M110000");
    // While the film is pressed onto the disc the tray stays in and is held.
    h.wait(t.transfer_ms / 2);
    EXPECT_EQ(h.flags() & flag::tray_out, 0);
    h.send("M130000");
    EXPECT_EQ(h.status(), code::not_now);
    h.reconnect();  // a new job clears the refusal
    h.wait(t.transfer_ms - t.transfer_ms / 2 + c.after_film_on_disc);
    EXPECT_EQ(h.status(), code::transferring);
    EXPECT_EQ(h.flags() & flag::tray_out, flag::tray_out);
    h.send(c.command);
    EXPECT_EQ(h.printer.refusal(), 0);
    EXPECT_EQ(h.status(), code::transferring);
    if (c.command[1] == '1' && c.command[2] == '3') {
      // The tray comes fully out with the printed disc, then goes in again.
      h.wait(t.tray_ms + t.transfer_settle_ms + t.tray_ms);
      EXPECT_EQ(h.status(), code::idle);
      EXPECT_EQ(h.flags(), flag::disc);
    } else {
      h.wait(t.tray_ms + t.transfer_settle_ms);
      EXPECT_EQ(h.status(), code::printing);
    }
  }
}

TEST(EmulatorMechanism, UsedUpRibbonIsReportedAndNotPrintedWith) {
  PrinterState last;
  last.ribbon_remaining = 1;
  Host h(last);
  h.image({0, 1, 2, 3});
  h.send(kColourStart);
  h.wait(4 * Timings{}.print_panel_ms);
  EXPECT_EQ(h.status(), code::ribbon_end);
  h.image({0, 1, 2, 3});
  h.wait(Timings{}.prepare_ms);
  h.send(kColourStart);
  EXPECT_EQ(h.status(), code::ribbon_end);
  EXPECT_EQ(h.rec.prints.size(), 1u);
}

}  // namespace
}  // namespace k72emu::test
