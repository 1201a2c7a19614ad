// Operation memo and setdata: what goes in comes back, and what the printer
// stored survives a restart.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "memo_crc.h"
#include "state_store.h"
#include "status_codes.h"

namespace k72emu::test {
namespace {

namespace fs = std::filesystem;

// Checks what the printer remembers, first in a running Printer, then in a Host built from the
// state folder after the first printer and its StateStore are gone. The store is attached to the
// printer's own state, so it can only be attached once the printer exists. Test records and
// setdata blocks carry distinct byte patterns, so a swapped or lost one shows up in the
// comparison.
std::vector<uint8_t> record(uint8_t seed) {
  std::vector<uint8_t> r(512);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(seed + i * 7);
  r[0] = 0;
  // Sealed last, because the checksum covers the bytes set above.
  seal_memo_record(r);
  return r;
}

fs::path fresh_dir(const char* name) {
  fs::path d = fs::temp_directory_path() / ("k72emu-" + std::string(name) + "-" +
                                            std::to_string(::getpid()));
  // Only removes leftovers; the folder is not created, so the store starts from a path that does
  // not exist.
  fs::remove_all(d);
  return d;
}

TEST(EmulatorMemory, MemoRecordsRoundTripAndSurviveARestart) {
  const fs::path dir = fresh_dir("memo");
  const Timings t;
  const auto user = record(1), factory = record(2);
  {
    StateStore store(dir, false);
    Printer p(load_state(dir), {}, &store);
    store.attach(&p.state());
    int64_t now = 0;
    p.connect(now);
    p.receive(bytes("F000000"), now);
    // Steps over the busy time exactly; a write sent earlier would be refused.
    now += t.memo_write_ms;
    p.receive(cat({bytes("F100040"), user}), now);
    now += t.memo_write_ms;
    // The factory erase covers records 128 to 255, so it has to come before record 168 is written.
    // Record 40 is already stored and must survive it.
    p.receive(bytes("F000001"), now);
    now += t.memo_erase_ms;
    p.receive(cat({bytes("F100168"), factory}), now);
    now += t.memo_write_ms;
    p.receive(bytes("F200040"), now);
    p.receive(bytes("F200168"), now);
    EXPECT_EQ(p.take_replies(), cat({user, factory}));
    EXPECT_EQ(p.refusal(), 0);
  }
  Host h(load_state(dir));
  EXPECT_EQ(h.send("F200040"), user);
  EXPECT_EQ(h.send("F200168"), factory);
  EXPECT_EQ(h.send("F200041"), std::vector<uint8_t>(512, 0xFF));
  fs::remove_all(dir);
}

TEST(EmulatorMemory, FactoryEraseBlanksOnlyTheFactoryArea) {
  PrinterState st;
  std::fill(st.memo.begin(), st.memo.end(), 0x11);
  Host h(st);
  h.send("F000001");
  // 127 and 128 are the two sides of the border. The clock has not moved since the erase, so reads
  // are answered during the busy time and already see the blanked records.
  EXPECT_EQ(h.send("F200127"), std::vector<uint8_t>(512, 0x11));
  EXPECT_EQ(h.send("F200128"), std::vector<uint8_t>(512, 0xFF));
  EXPECT_EQ(h.send("F200255"), std::vector<uint8_t>(512, 0xFF));
}

TEST(EmulatorMemory, SetdataVariantsAreStoredInOrderAndKeptOnlyWhenCommitted) {
  const fs::path dir = fresh_dir("setdata");
  std::vector<uint8_t> stream;
  // Five blocks filled with 0x10 to 0x14, so the first byte of a reply tells which variant it came
  // from.
  for (uint8_t v = 0; v < 5; ++v)
    stream = cat({stream, bytes("C000552"), std::vector<uint8_t>(552, uint8_t(0x10 + v))});
  {
    StateStore store(dir, false);
    PrinterState st = load_state(dir);
    st.setdata["C06"] = std::vector<uint8_t>(32, 0);
    st.setdata["C06"][19] = 4;
    Printer p(st, {}, &store);
    store.attach(&p.state());
    p.connect(0);
    p.receive(stream, 0);
    // 0x5A leaves a byte as the printer has it: the head rank stays.
    std::vector<uint8_t> adj(32, 0x5A);
    adj[8] = 0x01;
    p.receive(cat({bytes("C060032"), adj, bytes("C990000")}), 0);
    p.receive(cat({bytes("C100004"), {3, 0, 0, 0}}), 10000);
    p.receive(bytes("C160000"), 10000);
    auto r = p.take_replies();
    ASSERT_EQ(r.size(), 552u + 32u);
    // The first parameter byte of C100004 picks the variant, counted from 0: 3 gives 0x10 + 3 =
    // 0x13.
    EXPECT_EQ(r[0], 0x13);
    EXPECT_EQ(r[552 + 8], 0x01);
    EXPECT_EQ(r[552 + 19], 4);
    // Loaded again but not committed: used now, gone after a restart.
    p.receive(cat({bytes("C000552"), std::vector<uint8_t>(552, 0x77)}), 10000);
    p.receive(cat({bytes("C100004"), {0, 0, 0, 0}}), 10000);
    EXPECT_EQ(p.take_replies()[0], 0x77);
  }
  Host h(load_state(dir));
  EXPECT_EQ(h.send(cat({bytes("C100004"), {0, 0, 0, 0}}))[0], 0x10);
  EXPECT_EQ(h.send(cat({bytes("C100004"), {4, 0, 0, 0}}))[0], 0x14);
  EXPECT_EQ(h.send("C160000")[19], 4);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace k72emu::test
