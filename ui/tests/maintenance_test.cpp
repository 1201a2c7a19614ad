// The Maintenance page driven through the printing preferences against the
// printer emulator: what the page shows by ribbon and test mode, its
// workers (one at a time), the mechanical commands in their jobs, the disc
// check, and the corrections the sheet's Apply sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "k72/gdi_text.h"
#include "k72/ui.h"
#include "maintenance.h"
#include "pattern_image.h"
#include "trace.h"
#include "ui_printer_fixture.h"

namespace {

using namespace ui_test;
using k72::ui::view;

constexpr int kMaintenanceTab = 3;  // Standard, Color Balance, Color Adjust, Maintenance, Status
constexpr const char* kPhotoPrinter = R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 1, "kind": 0}})";

class Maintenance : public UiPrinter {
 protected:
  void SetUp() override {
    hPatternSemaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_TRUE(init_pattern_image());
    f_72Tmode = 0;
  }
  void TearDown() override {
    wait_worker();
    free_pattern_image();
    CloseHandle(hPatternSemaphore);
    hPatternSemaphore = nullptr;
    f_72Tmode = 0;
    k72::ui::clear_message_box_answers();
    UiPrinter::TearDown();
    k72::gdi::release_font_caches();  // the patterns drew text
  }
  // Until no worker holds the busy flag and the queue is empty.
  void wait_worker() {
    for (int i = 0; i < 600; ++i) {
      if (pattern_busy_take()) {
        pattern_busy_release();
        if (spooler_job_count(name.c_str(), FALSE) == 0) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "worker still running";
  }
  // The page's button, clicked as a person would, and the worker awaited.
  void press(HWND page, int id) {
    ASSERT_TRUE(k72::ui::click(GetDlgItem(page, id)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wait_worker();
  }
  std::vector<BYTE> stored_block(const char* file) {
    std::ifstream in(state / "setdata" / file, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int prints() {
    int n = 0;
    if (fs::exists(state / "prints"))
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(state / "prints")) ++n;
    return n;
  }
};

struct PageCase {
  const char* label;
  const char* printer;
  int test_mode;
  bool cyan;
};

class MaintenancePage : public Maintenance, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MaintenancePage, StartsByRibbonAndTestMode) {
  const PageCase& c = GetParam();
  {
    ASSERT_NO_FATAL_FAILURE(start(c.printer));
    f_72Tmode = static_cast<DWORD>(c.test_mode);
    preferences([&](HWND sheet) {
      ASSERT_EQ(tabs(sheet)[kMaintenanceTab], u"Maintenance");
      HWND page = show_page(sheet, kMaintenanceTab);
      for (const MechanicalField& f : kMechanicalFields) {
        EXPECT_EQ(k72::ui::text(GetDlgItem(page, f.edit)), u"0");
        auto spin = view(GetDlgItem(page, f.edit + NUMERIC_SPIN_OFFSET));
        EXPECT_EQ(std::min(spin.low, spin.high), f.low) << f.edit;
        EXPECT_EQ(std::max(spin.low, spin.high), f.high) << f.edit;
      }
      EXPECT_EQ(k72::ui::enabled(GetDlgItem(page, IDC_MT_CYAN)), c.cyan);
      EXPECT_EQ(k72::ui::enabled(GetDlgItem(page, IDC_MT_CYAN + NUMERIC_SPIN_OFFSET)), c.cyan);
      for (int id : {IDC_MT_EJECT, IDC_MT_LOAD, IDC_MT_DOOR_OPEN, IDC_MT_PLATEN_ROTATE, IDC_MT_PLATEN_STOP,
                     IDC_MT_TRANSFER})
        EXPECT_EQ(k72::ui::visible(GetDlgItem(page, id)), c.test_mode != 0) << id;
      for (int id : {IDC_MT_PRINT_POSITION, IDC_MT_PRINT_CMYK, IDC_MT_PRINT_ASPECT, IDC_MT_REPEAT})
        EXPECT_TRUE(k72::ui::visible(GetDlgItem(page, id)));
      // A value beyond the spin's range is refused as it is typed.
      EXPECT_TRUE(k72::ui::type_text(GetDlgItem(page, IDC_MT_MAGENTA), u"40"));
      EXPECT_EQ(k72::ui::text(GetDlgItem(page, IDC_MT_MAGENTA)), u"4");
    });
    EXPECT_EQ(record()->maintenance_page, nullptr);  // gone with the page
  }
}

INSTANTIATE_TEST_SUITE_P(Ribbons, MaintenancePage,
                         ::testing::Values(PageCase{"Photo", kPhotoPrinter, 0, true},
                                           // Color(+P): no cyan correction; test mode shows the mechanics.
                                           PageCase{"ColorPTestMode",
                                                    R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 3, "kind": 1}})",
                                                    1, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Maintenance, TwoQuickClicksStartOneWorker) {
  ASSERT_NO_FATAL_FAILURE(start(kPhotoPrinter));
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, kMaintenanceTab);
    HWND print = GetDlgItem(page, IDC_MT_PRINT_POSITION);
    ASSERT_TRUE(k72::ui::click(print));
    ASSERT_TRUE(k72::ui::click(print));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wait_worker();
  });
  for (int i = 0; i < 200 && prints() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(prints(), 1);
  EXPECT_EQ(count_commands("M100002"), 1);
  // The second click was dropped without a word (or, had the first job
  // already been queued, refused with the spooler's message).
  for (const auto& text : message_texts())
    EXPECT_EQ(text, u"Command cannot be executed because the print job is in the spooler.");
}

TEST_F(Maintenance, CorrectionsChangeTheirWordsAndNothingElse) {
  ASSERT_NO_FATAL_FAILURE(start(kPhotoPrinter));
  std::vector<BYTE> read;
  k72::ui::push_message_box_answer(IDOK);
  preferences([&](HWND sheet) {
    read.assign(record()->_mecha_data, record()->_mecha_data + 32);
    HWND page = show_page(sheet, kMaintenanceTab);
    EXPECT_TRUE(k72::ui::type_text(GetDlgItem(page, IDC_MT_VERTICAL), u"5"));
    EXPECT_TRUE(k72::ui::type_text(GetDlgItem(page, IDC_MT_PRINT_LENGTH), u"-2"));
    EXPECT_TRUE(apply(sheet));
    // Back to 0 after the Apply.
    EXPECT_EQ(k72::ui::text(GetDlgItem(page, IDC_MT_VERTICAL)), u"0");
    EXPECT_EQ(k72::ui::text(GetDlgItem(page, IDC_MT_PRINT_LENGTH)), u"0");
  });
  std::vector<std::u16string> texts = message_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], u"Do you really want to set the adjustment values?");
  EXPECT_EQ(count_commands("C260032 32"), 1);  // the photo ribbon's block
  // Vertical + 5, print length - 2 x 6 with wrap-around below 0; every
  // other byte as the printer gave it.
  std::vector<BYTE> want = read;
  auto add = [&](int at, int delta) {
    unsigned w = ((want[at] << 8 | want[at + 1]) + static_cast<unsigned>(delta)) & 0xFFFF;
    want[at] = static_cast<BYTE>(w >> 8), want[at + 1] = static_cast<BYTE>(w);
  };
  add(8, 5);
  add(20, -12);
  EXPECT_EQ(stored_block("C26.bin"), want);
}

TEST_F(Maintenance, CancelAtTheQuestionSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(start(kPhotoPrinter));
  k72::ui::push_message_box_answer(IDCANCEL);
  preferences([&](HWND sheet) {
    // The emulator's blank memo makes the read repair the records: the
    // memo would be written at this Apply too.
    ASSERT_EQ(record()->f_iro, 1);
    HWND page = show_page(sheet, kMaintenanceTab);
    EXPECT_TRUE(k72::ui::type_text(GetDlgItem(page, IDC_MT_YELLOW), u"-3"));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(message_texts(), std::vector<std::u16string>{u"Do you really want to set the adjustment values?"});
  EXPECT_EQ(count_commands("C260032"), 0);
  EXPECT_EQ(count_commands("C990000"), 0);
  EXPECT_EQ(count_commands("F000000"), 0);
  EXPECT_EQ(count_commands("F10"), 0);
}

TEST_F(Maintenance, MonotoneAloneSendsTheBlockWithoutTheQuestion) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 2, "kind": 1}})"));
  preferences([&](HWND sheet) {
    show_page(sheet, kMaintenanceTab);  // open, every correction 0
    HWND standard = show_page(sheet, 0);
    EXPECT_TRUE(k72::ui::click(GetDlgItem(standard, IDC_STD_MONOTONE)));
    EXPECT_TRUE(apply(sheet));
  });
  for (const auto& text : message_texts()) EXPECT_NE(text, u"Do you really want to set the adjustment values?");
  EXPECT_EQ(count_commands("C060032 32"), 1);
  std::vector<BYTE> block = stored_block("C06.bin");
  ASSERT_EQ(block.size(), 32u);
  EXPECT_EQ(block[31] & 1, 1);
}

TEST_F(Maintenance, DoorOpenInTestModeIsOneCommandInItsOwnJob) {
  ASSERT_NO_FATAL_FAILURE(start(kPhotoPrinter));
  f_72Tmode = 1;
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, kMaintenanceTab);
    size_t before = lines_of(state / "commands.log").size();
    press(page, IDC_MT_DOOR_OPEN);
    std::vector<std::string> log = lines_of(state / "commands.log");
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), "M980000 0");
  });
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

struct DiscCase {
  const char* label;
  std::vector<int> answers;
  int transfers, loads;
};

class MaintenanceDisc : public Maintenance, public ::testing::WithParamInterface<DiscCase> {};

// The tray starts out and empty; the first load brings no disc, a later
// one does (the person at the printer puts one on).
TEST_P(MaintenanceDisc, NoDiscAfterLoadAsksAgain) {
  const DiscCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(
      R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 1, "kind": 0}, "tray": "out", "disc": false})", "USB001",
      R"(, "user": {"disc_on_load": true}, "faults": [{"command": "M130000", "nth": 1, "no_disc": true}])"));
  f_72Tmode = 1;
  for (int a : c.answers) k72::ui::push_message_box_answer(a);
  preferences([&](HWND sheet) { press(show_page(sheet, kMaintenanceTab), IDC_MT_TRANSFER); });
  EXPECT_EQ(count_commands("M110000"), c.transfers);
  EXPECT_EQ(count_commands("M130000"), c.loads);
  EXPECT_EQ(count_commands("M120000"), 1);  // the empty tray goes out again
  std::vector<std::u16string> texts = message_texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"No media detected. Place the disc on the tray, then click OK."),
            1);
}

// Cancel: no transfer; OK: loaded again, the disc is there, the transfer goes.
INSTANTIATE_TEST_SUITE_P(Answers, MaintenanceDisc,
                         ::testing::Values(DiscCase{"Cancel", {IDCANCEL}, 0, 1}, DiscCase{"Ok", {IDOK}, 1, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

// A printer that stops answering the status read of the disc check: the
// read's message and the check's own, then the question; Cancel ends it
// with nothing sent and the queue back in queued mode.
TEST_F(Maintenance, PrinterSilentDuringTheDiscCheck) {
  // The sheet's full read is the first status read; the check's is the second.
  ASSERT_NO_FATAL_FAILURE(
      start(kPhotoPrinter, "USB001", R"(, "faults": [{"command": "R000000", "nth": 2, "reply": "none"}])"));
  f_72Tmode = 1;
  k72::ui::push_message_box_answer(IDOK);      // "Communication error" of the read
  k72::ui::push_message_box_answer(IDOK);      // the check's own
  k72::ui::push_message_box_answer(IDCANCEL);  // no media: give up
  preferences([&](HWND sheet) { press(show_page(sheet, kMaintenanceTab), IDC_MT_TRANSFER); });
  EXPECT_EQ(message_texts(), (std::vector<std::u16string>{
                                 u"Communication error", u"Communication error",
                                 u"No media detected. Place the disc on the tray, then click OK."}));
  EXPECT_EQ(count_commands("M110000"), 0);
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), DWORD{PRINTER_ATTRIBUTE_QUEUED});
}

}  // namespace
