// The settings pages driven through the printing preferences as a person
// would, against the printer emulator: what they show, what Apply writes to
// the printer data, the media list and the printer's memo, and what Cancel
// leaves alone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "armmode.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "medialist.h"
#include "pages.h"
#include "running_tool.h"
#include "settings_readers.h"
#include "ui_printer_fixture.h"
#include "units.h"

namespace {

using namespace ui_test;
using k72::ui::view;

// The first bytes of a memo record in the scenario's hex form, then
// filled with zeros and sealed.
std::string memo_entry(int record, std::map<int, int> bytes) {
  int last = 11;
  for (const auto& [at, v] : bytes) last = std::max(last, at);
  std::vector<int> b(static_cast<size_t>(last) + 1, 0);
  const int header[12] = {0, 0, 0, 0, 'D', 'Y', 'E', ' ', 0, 1, 0, 0};
  for (int i = 0; i < 12; ++i) b[i] = header[i];
  for (const auto& [at, v] : bytes) b[at] = v & 0xFF;
  std::string hex;
  for (int v : b) {
    char two[3];
    std::snprintf(two, sizeof(two), "%02x", v);
    hex += two;
  }
  return "{\"record\": " + std::to_string(record) + ", \"hex\": \"" + hex + "\", \"fill\": 0, \"seal\": true}";
}

std::string with_memo(const std::vector<std::string>& entries) {
  std::string out = ", \"memo\": [";
  for (size_t i = 0; i < entries.size(); ++i) out += (i ? ", " : "") + entries[i];
  return out + "]";
}

constexpr int kPhotoRecord = 0x21;  // the sample package's photo slot
// Its wax slot 0x11 in the colour and the primer groups.
constexpr int kWaxRecords[] = {0x11 + 40, 0x11 + 80};

// Intact user and factory records for the package's wax slots, so that
// reading them changes nothing.
std::vector<std::string> intact_wax_records() {
  std::vector<std::string> out;
  for (int r : kWaxRecords) {
    out.push_back(memo_entry(r, {}));
    out.push_back(memo_entry(r + 128, {}));
  }
  return out;
}
std::vector<std::string> plus_wax(std::vector<std::string> entries) {
  for (auto& e : intact_wax_records()) entries.push_back(e);
  return entries;
}

class UiPages : public UiPrinter {
 protected:
  HWND item(HWND page, int id) { return GetDlgItem(page, id); }
  std::u16string text(HWND page, int id) { return k72::ui::text(item(page, id)); }
  int selection(HWND page, int id) { return view(item(page, id)).selection; }
  bool shown(HWND page, int id) { return k72::ui::visible(item(page, id)); }
  bool usable(HWND page, int id) { return k72::ui::enabled(item(page, id)); }
  DWORD dword(LPCWSTR value) { return printer_dword(value); }
  int commands_since(size_t mark, const std::string& text) {
    int n = 0;
    std::vector<std::string> lines = lines_of(state / "commands.log");
    for (size_t i = mark; i < lines.size(); ++i)
      if (lines[i].rfind(text, 0) == 0) ++n;
    return n;
  }
  size_t log_size() { return lines_of(state / "commands.log").size(); }
};

TEST_F(UiPages, StandardPageShowsThePrinterAndTheStore) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  bool ran = false;
  preferences([&](HWND sheet) {
    ran = true;
    EXPECT_EQ(tabs(sheet), (std::vector<std::u16string>{u"Standard", u"Color Balance", u"Color Adjust", u"Maintenance",
                                                         u"Status"}));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(text(page, IDC_STD_RIBBON), u"Photo");
    EXPECT_TRUE(shown(page, IDC_STD_RIBBON));
    EXPECT_FALSE(shown(page, IDC_STD_RIBBON_LIST));
    EXPECT_EQ(text(page, IDC_STD_MEDIA_TYPE), u"12cm disc");
    EXPECT_EQ(view(item(page, IDC_STD_MEDIUM)).items, std::vector<std::u16string>{u"Current"});
    EXPECT_EQ(text(page, IDC_STD_MEDIUM), u"Current");
    EXPECT_EQ(text(page, IDC_STD_OUTSIDE), u"120");
    EXPECT_EQ(text(page, IDC_STD_INSIDE), u"21");
    EXPECT_EQ(text(page, IDC_STD_WIDTH), u"84");
    EXPECT_EQ(text(page, IDC_STD_HEIGHT), u"59");
    EXPECT_FALSE(usable(page, IDC_STD_WIDTH));
    EXPECT_FALSE(usable(page, IDC_STD_HEIGHT_SPIN));
    EXPECT_EQ(view(item(page, IDC_STD_OUTSIDE_SPIN)).high, 120);
    EXPECT_EQ(text(page, IDC_STD_PACKAGE), u"20070417B00");
    EXPECT_EQ(view(item(page, IDC_STD_INTENT)).items,
              (std::vector<std::u16string>{u"Perceptual", u"Relative", u"Saturation", u"Non"}));
    EXPECT_EQ(selection(page, IDC_STD_INTENT), 0);
    EXPECT_EQ(view(item(page, IDC_STD_HUE)).items, std::vector<std::u16string>{u"Standard"});
    EXPECT_EQ(selection(page, IDC_STD_HUE), 0);
    // Firmware 6001 without the switch: speeds 1-3, the default 3.
    EXPECT_EQ(view(item(page, IDC_STD_SPEED)).items, (std::vector<std::u16string>{u"1", u"2", u"3"}));
    EXPECT_EQ(selection(page, IDC_STD_SPEED), 2);
    EXPECT_TRUE(shown(page, IDC_STD_SPEED));
    EXPECT_FALSE(shown(page, IDC_STD_BLACK));     // no "IfStrongBlack"
    EXPECT_FALSE(shown(page, IDC_STD_ROBOTICS));  // no "EnableRobotics"
    EXPECT_FALSE(shown(page, IDC_STD_MONOTONE));  // not a monochrome ribbon
    EXPECT_FALSE(shown(page, IDC_STD_UNUSED_LIST));
    EXPECT_FALSE(usable(page, IDC_STD_SAVE));
    EXPECT_FALSE(usable(page, IDC_STD_DELETE));
    // The blank memo of the emulator was replaced at the read: Apply is lit.
    k72::ui::pump();
    EXPECT_TRUE(k72::ui::enabled(GetDlgItem(sheet, ID_APPLY_NOW)));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

// Switch files change what the page offers.
TEST_F(UiPages, SwitchFilesShowTheOptions) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  write_switch(SW_ENABLE_ROBOTICS, "1");
  write_switch(SW_IF_STRONG_BLACK, "2");
  write_switch(SW_TRSPEEDING, "1");
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_TRUE(shown(page, IDC_STD_ROBOTICS));
    EXPECT_TRUE(shown(page, IDC_STD_BLACK));
    EXPECT_EQ(view(item(page, IDC_STD_BLACK)).items,
              (std::vector<std::u16string>{u"Not print K", u"Print K 1", u"Print K 2"}));
    EXPECT_EQ(view(item(page, IDC_STD_SPEED)).items.size(), 5u);
  });
  write_switch(SW_ENABLE_ROBOTICS, "0");
  write_switch(SW_IF_STRONG_BLACK, "1");
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_FALSE(shown(page, IDC_STD_ROBOTICS));
    EXPECT_EQ(view(item(page, IDC_STD_BLACK)).items.size(), 2u);
  });
}

// The robotics mode switch turns the robotic-mechanism box on and off: its
// dialog writes the switch file that the page reads when it opens.
TEST_F(UiPages, RoboticsModeSwitchShowsAndHidesTheRoboticBox) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  auto switch_to = [](bool on) {
    tooltest::RunningTool tool(armmode_main);
    HWND dlg = tooltest::wait_for_window(ARMMODE_CAPTION);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(k72::ui::checked(GetDlgItem(dlg, IDC_ARM_ON)), on);
    ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, on ? IDC_ARM_ON : IDC_ARM_OFF)));
    ASSERT_TRUE(k72::ui::click(GetDlgItem(dlg, IDOK)));
    ASSERT_TRUE(tooltest::wait_until_gone(dlg));
  };
  auto box_shown = [&] {
    bool shown_now = false;
    preferences([&](HWND sheet) { shown_now = shown(PropSheet_GetCurrentPageHwnd(sheet), IDC_STD_ROBOTICS); });
    return shown_now;
  };
  EXPECT_FALSE(box_shown());
  ASSERT_NO_FATAL_FAILURE(switch_to(true));
  EXPECT_TRUE(box_shown());
  ASSERT_NO_FATAL_FAILURE(switch_to(false));
  EXPECT_FALSE(box_shown());
}

// Apply writes every value of the page, in its type; the colour balance
// comes from its page. Cancel after the same edits writes nothing.
TEST_F(UiPages, ApplyWritesThePagesValuesAndCancelWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  write_switch(SW_ENABLE_ROBOTICS, "1");
  write_switch(SW_IF_STRONG_BLACK, "2");
  const LPCWSTR names[] = {SV_OUTSIDE_DIAMETER, SV_OUTSIDE_DIAMETER80, SV_INSIDE_DIAMETER, SV_DISK_WIDTH,
                           SV_DISK_HEIGHT, SV_CARD_BARRELED, SV_MEDIA_TYPE, SV_COLOR_PACKAGE, SV_ICM_INTENT,
                           SV_ICC_HUE, SV_STRONG_BLACK, SV_NO_AUTOLOAD, SV_ADJUST_YELLOW, SV_ADJUST_MAGENTA,
                           SV_ADJUST_CYAN, SV_ADJUST_BLACK, SV_DISABLE_FILEOUT, SV_NO_TRANSFER_COMMAND,
                           SV_TRSPEED_PHOTO, SV_MEDIALIST};
  auto edit = [&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_INTENT), 2));
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_SPEED), 1));
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_BLACK), 2));
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_ROBOTICS)));
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_NO_TRANSFER)));
    EXPECT_TRUE(k72::ui::type_text(item(page, IDC_STD_INSIDE), u"30"));
    HWND balance = show_page(sheet, 1);
    EXPECT_TRUE(k72::ui::slide(item(balance, IDC_CB_SLIDER), 110));
    EXPECT_TRUE(k72::ui::spin(item(balance, IDC_CB_SPIN + 1), -3));
  };
  // Cancel first: the printer data stay as the sheet's start left them.
  std::map<std::u16string, std::vector<BYTE>> before;
  preferences([&](HWND sheet) {
    for (LPCWSTR n : names) {
      DWORD type = 0;
      before[n] = printer_value(n, &type);
    }
    size_t mark = log_size();
    edit(sheet);
    EXPECT_TRUE(k72::ui::click(GetDlgItem(sheet, IDCANCEL)));
    EXPECT_EQ(commands_since(mark, "C"), 0);
    EXPECT_EQ(commands_since(mark, "F"), 0);
  });
  for (LPCWSTR n : names) {
    DWORD type = 0;
    EXPECT_EQ(printer_value(n, &type), before[n]) << k72::to_utf8(n);
  }

  preferences([&](HWND sheet) {
    edit(sheet);
    EXPECT_TRUE(apply(sheet));
  });
  struct Expect {
    LPCWSTR name;
    DWORD value;
  };
  const Expect dwords[] = {
      {SV_OUTSIDE_DIAMETER, 1890}, {SV_OUTSIDE_DIAMETER80, 1260}, {SV_INSIDE_DIAMETER, 473},
      {SV_DISK_WIDTH, 1323},       {SV_DISK_HEIGHT, 930},         {SV_CARD_BARRELED, 0},
      {SV_MEDIA_TYPE, 0},          {SV_ICM_INTENT, 2},            {SV_ICC_HUE, 0},
      {SV_STRONG_BLACK, 2},        {SV_NO_AUTOLOAD, 1},           {SV_ADJUST_YELLOW, 100},
      {SV_ADJUST_MAGENTA, 97},     {SV_ADJUST_CYAN, 110},         {SV_ADJUST_BLACK, 100},
      {SV_DISABLE_FILEOUT, 0},     {SV_NO_TRANSFER_COMMAND, 1},   {SV_TRSPEED_PHOTO, 2},
  };
  for (const Expect& e : dwords) {
    DWORD type = 0;
    std::vector<BYTE> v = printer_value(e.name, &type);
    SCOPED_TRACE(k72::to_utf8(e.name));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(v.size(), 4u);
    DWORD got = 0;
    std::memcpy(&got, v.data(), 4);
    EXPECT_EQ(got, e.value);
  }
  DWORD type = 0;
  std::vector<BYTE> package = printer_value(SV_COLOR_PACKAGE, &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(package.data()), package.size() / 2), u"20070417B00");
  printer_value(SV_MEDIALIST, &type);
  EXPECT_EQ(type, 0u);  // "Current" names no entry
  EXPECT_EQ(record()->paper_x, 120);
  // The memo the read repaired went to the printer with the Apply.
  std::vector<BYTE> memo = memo_file();
  ASSERT_EQ(memo.size(), OPMEMO_RECORDS * OPMEMO_SIZE);
  EXPECT_TRUE(CheckOpmemoProperOrNot(memo_record(memo, kPhotoRecord)));
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

// The media list: saving, refusals, switching to "Current", deleting, and
// Apply with "Current" keeping the stored name.
TEST_F(UiPages, MediaListSavedAndDeletedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND medium = item(page, IDC_STD_MEDIUM);
    // Typing into a size field switches to "Current": Save stays off.
    EXPECT_TRUE(k72::ui::type_text(item(page, IDC_STD_OUTSIDE), u"118"));
    EXPECT_EQ(text(page, IDC_STD_OUTSIDE), u"118");
    EXPECT_EQ(text(page, IDC_STD_MEDIUM), u"Current");
    EXPECT_FALSE(usable(page, IDC_STD_SAVE));
    EXPECT_FALSE(usable(page, IDC_STD_DELETE));
    // "Current" itself cannot be saved.
    k72::ui::clear_message_box_log();
    EXPECT_TRUE(k72::ui::type_text(medium, u"Thin"));
    EXPECT_TRUE(usable(page, IDC_STD_SAVE));
    k72::ui::push_message_box_answer(IDOK);
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_SAVE)));
    EXPECT_TRUE(k72::ui::type_text(medium, u"Wide"));
    EXPECT_TRUE(k72::ui::type_text(item(page, IDC_STD_INSIDE), u"15"));
    EXPECT_TRUE(k72::ui::type_text(medium, u"Wide"));  // the size switched to "Current"
    k72::ui::push_message_box_answer(IDOK);
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_SAVE)));
    EXPECT_EQ(view(medium).items, (std::vector<std::u16string>{u"Current", u"Thin", u"Wide"}));
    EXPECT_EQ(selection(page, IDC_STD_MEDIUM), 2);
    EXPECT_TRUE(usable(page, IDC_STD_DELETE));
    // A name that exists is refused.
    EXPECT_TRUE(k72::ui::type_text(medium, u"Thin"));
    EXPECT_FALSE(usable(page, IDC_STD_SAVE));
    EXPECT_TRUE(k72::ui::type_text(medium, u"Current"));
    EXPECT_FALSE(usable(page, IDC_STD_SAVE));
    // Save refuses both should it be asked all the same.
    SetDlgItemTextW(page, IDC_STD_MEDIUM, u"Current");
    add_media_size(page, record());
    SetDlgItemTextW(page, IDC_STD_MEDIUM, u"Thin");
    add_media_size(page, record());
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"Are you sure to save current settings ?",
                                                             u"Are you sure to save current settings ?",
                                                             u"Enter medium name", u"Medium name is duplicated"}));
    EXPECT_EQ(view(medium).items.size(), 3u);
    // Choosing an entry shows its sizes.
    EXPECT_TRUE(k72::ui::select(medium, 1));
    EXPECT_EQ(text(page, IDC_STD_OUTSIDE), u"118");
    EXPECT_EQ(text(page, IDC_STD_INSIDE), u"21");
    EXPECT_TRUE(usable(page, IDC_STD_DELETE));
    EXPECT_FALSE(usable(page, IDC_STD_SAVE));
    // Deleting the first entry selects "Current".
    k72::ui::push_message_box_answer(IDOK);
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_DELETE)));
    EXPECT_EQ(view(medium).items, (std::vector<std::u16string>{u"Current", u"Wide"}));
    EXPECT_EQ(selection(page, IDC_STD_MEDIUM), 0);
    EXPECT_FALSE(usable(page, IDC_STD_DELETE));
    // Choosing "Wide" and applying makes it the current medium.
    EXPECT_TRUE(k72::ui::select(medium, 1));
    EXPECT_TRUE(apply(sheet));
  });
  MediaEntry wide;
  medialist_read_entry(u"Wide", &wide);
  EXPECT_EQ(wide.outsideDiameter, 1859u);  // 118 mm
  EXPECT_EQ(wide.insideDiameter, 237u);    // 15 mm
  HKEY gone = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_MEDIALIST_KEY u"\\Thin", 0, KEY_READ, &gone), ERROR_SUCCESS);
  DWORD type = 0;
  std::vector<BYTE> current = printer_value(SV_MEDIALIST, &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(current.data())), u"Wide");
  EXPECT_EQ(dword(SV_OUTSIDE_DIAMETER), 1859u);

  // The next start shows "Wide"; typing a size and applying keeps the name.
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(text(page, IDC_STD_MEDIUM), u"Wide");
    EXPECT_EQ(text(page, IDC_STD_INSIDE), u"15");
    EXPECT_TRUE(k72::ui::type_text(item(page, IDC_STD_INSIDE), u"18"));
    EXPECT_EQ(text(page, IDC_STD_MEDIUM), u"Current");
    EXPECT_TRUE(apply(sheet));
  });
  current = printer_value(SV_MEDIALIST, &type);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(current.data())), u"Wide");
  EXPECT_EQ(dword(SV_INSIDE_DIAMETER), 284u);  // 18 mm
  preferences([&](HWND sheet) {
    EXPECT_EQ(text(PropSheet_GetCurrentPageHwnd(sheet), IDC_STD_MEDIUM), u"Wide");
  });
}

// The size fields take a character only when the value stays in range.
TEST_F(UiPages, SizeFieldsRefuseValuesOutOfRange) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    struct Case {
      int field;
      const char16_t* typed;
      const char16_t* shown;
    };
    const Case cases[] = {
        {IDC_STD_OUTSIDE, u"130", u"13"},  // 130 is beyond 120: the 0 is refused
        {IDC_STD_OUTSIDE, u"0", u"13"},    // below 1
        {IDC_STD_INSIDE, u"-5", u"21"},    // no minus where the range starts at 0
        {IDC_STD_INSIDE, u"50", u"50"},
        {IDC_STD_INSIDE, u"x", u"50"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(k72::to_utf8(c.typed));
      k72::ui::type_text(item(page, c.field), c.typed);
      EXPECT_EQ(text(page, c.field), c.shown);
    }
    // The spin follows the field; pressing it writes the field.
    EXPECT_EQ(view(item(page, IDC_STD_OUTSIDE_SPIN)).pos, 13);
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_STD_OUTSIDE_SPIN), 2));
    EXPECT_EQ(text(page, IDC_STD_OUTSIDE), u"15");
  });
}

// Stored values out of range select nothing; Apply writes the defaults.
TEST_F(UiPages, StoredValuesOutOfRangeShowNoSelection) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  // The stored package is installed, so the stored hue stands.
  set_printer_text(SV_COLOR_PACKAGE, u"20070417B00");
  set_printer_dword_value(SV_ICC_HUE, 6);
  set_printer_dword_value(SV_TRSPEED_PHOTO, 5);
  set_printer_dword_value(SV_ICM_INTENT, 9);
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(selection(page, IDC_STD_HUE), -1);
    EXPECT_EQ(selection(page, IDC_STD_SPEED), -1);  // 5 with speeds 1-3 offered
    EXPECT_EQ(selection(page, IDC_STD_INTENT), -1);
    k72::ui::pump();
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(dword(SV_ICC_HUE), 0u);
  EXPECT_EQ(dword(SV_ICM_INTENT), 0u);
  EXPECT_EQ(dword(SV_TRSPEED_PHOTO), 3u);
}

// A printer without a cartridge: no transfer speed shown or written.
TEST_F(UiPages, NoCartridgeHidesTheTransferSpeed) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 0, "kind": 0}})"));
  const LPCWSTR speeds[] = {SV_TRSPEED_PHOTO, SV_TRSPEED_COLOR, SV_TRSPEED_MONO, SV_TRSPEED_P};
  std::vector<DWORD> before;
  preferences([&](HWND sheet) {
    for (LPCWSTR n : speeds) before.push_back(dword(n));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(text(page, IDC_STD_RIBBON), u"No Cartridge");
    EXPECT_FALSE(shown(page, IDC_STD_SPEED));
    EXPECT_FALSE(shown(page, IDC_STD_SPEED_LABEL));
    HWND adjust = show_page(sheet, 2);
    for (int id : {IDC_CA_LOW_SPIN, IDC_CA_HIGH_SPIN + 3}) EXPECT_FALSE(usable(adjust, id));
    EXPECT_EQ(text(adjust, IDC_CA_RIBBON), u"No Cartridge");
    show_page(sheet, 0);
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_INTENT), 1));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(dword(SV_ICM_INTENT), 1u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(dword(speeds[i]), before[i]) << k72::to_utf8(speeds[i]);
}

// The balance page: slider and spin move together; a monochrome ribbon
// has only the black row.
TEST_F(UiPages, ColourBalanceSliderAndSpin) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 2, "kind": 1}})"));
  set_printer_dword_value(SV_ADJUST_MAGENTA, 500);  // beyond the range: shown and kept at 125
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, 1);
    EXPECT_EQ(view(item(page, IDC_CB_SLIDER + 1)).pos, 125);
    EXPECT_EQ(text(page, IDC_CB_EDIT + 1), u"25");
    for (int ink = 0; ink < 3; ++ink) {
      EXPECT_FALSE(usable(page, IDC_CB_SLIDER + ink));
      EXPECT_FALSE(usable(page, IDC_CB_SPIN + ink));
    }
    EXPECT_TRUE(usable(page, IDC_CB_SLIDER + 3));
    EXPECT_EQ(text(page, IDC_CB_EDIT + 3), u"0");
    EXPECT_EQ(view(item(page, IDC_CB_SLIDER + 3)).low, 75);
    EXPECT_EQ(view(item(page, IDC_CB_SLIDER + 3)).high, 125);
    EXPECT_TRUE(k72::ui::slide(item(page, IDC_CB_SLIDER + 3), 110));
    EXPECT_EQ(text(page, IDC_CB_EDIT + 3), u"10");
    EXPECT_EQ(view(item(page, IDC_CB_SPIN + 3)).pos, 10);
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_CB_SPIN + 3), -40));  // stops at -25
    EXPECT_EQ(view(item(page, IDC_CB_SLIDER + 3)).pos, 75);
    EXPECT_EQ(text(page, IDC_CB_EDIT + 3), u"-25");
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(dword(SV_ADJUST_BLACK), 75u);
  EXPECT_EQ(dword(SV_ADJUST_CYAN), 100u);
  EXPECT_EQ(dword(SV_ADJUST_MAGENTA), 125u);
}

// Colour adjust corrections reach the printer's memo at Apply: the
// records not read at the start are read first, every valid record gets
// the next rewrite count, the time and a new CRC, an invalid record goes
// back as it was, and blank records stay blank.
TEST_F(UiPages, ColourAdjustWritesTheMemo) {
  std::string memo = with_memo(plus_wax({
      memo_entry(kPhotoRecord, {{12, 7}, {68, 20}}),  // counter 7, cyan low +20
      memo_entry(kPhotoRecord + 128, {}),
      memo_entry(5, {{12, 9}}),
      memo_entry(60, {{0, 1}}),  // the byte-order bit set: not valid
  }));
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter, "USB001", memo));
  std::vector<BYTE> original = memo_file();
  ASSERT_EQ(original.size(), OPMEMO_RECORDS * OPMEMO_SIZE);
  size_t mark = 0;
  preferences([&](HWND sheet) {
    mark = log_size();
    k72::ui::pump();
    EXPECT_FALSE(k72::ui::enabled(GetDlgItem(sheet, ID_APPLY_NOW)));  // the record read was intact
    HWND page = show_page(sheet, 2);
    EXPECT_EQ(text(page, IDC_CA_RIBBON), u"Photo");
    EXPECT_EQ(text(page, IDC_CA_PACKAGE), u"20070417B00");
    EXPECT_FALSE(usable(page, IDC_CA_LOW_SPIN + 3));  // no black on the photo ribbon
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_CA_LOW_SPIN), 12));  // stops at +8
    EXPECT_EQ(text(page, IDC_CA_LOW_EDIT), u"8");
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_CA_HIGH_SPIN + 1), -3));
    EXPECT_TRUE(apply(sheet));
    EXPECT_EQ(view(item(page, IDC_CA_LOW_SPIN)).pos, 0);  // the corrections are spent
  });
  std::vector<BYTE> memo2 = memo_file();
  const opmemo* photo = memo_record(memo2, kPhotoRecord);
  EXPECT_TRUE(CheckOpmemoProperOrNot(photo));
  EXPECT_EQ(photo->colorAdjust[0], 25);  // +20 and +8, limited
  EXPECT_EQ(photo->colorAdjust[3], -3);
  EXPECT_EQ(photo->rewriteCount, 10u);   // one above the greatest, 9
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(photo->wrYear, now.wYear);
  EXPECT_TRUE(CheckOpmemoProperOrNot(memo_record(memo2, 5)));
  EXPECT_EQ(memo_record(memo2, 5)->rewriteCount, 10u);
  EXPECT_EQ(std::memcmp(memo_record(memo2, 60), memo_record(original, 60), OPMEMO_SIZE), 0);
  for (int n = 0; n < OPMEMO_USER_RECORDS; ++n) {
    if (n != kPhotoRecord && n != 5 && n != 60 && n != kWaxRecords[0] && n != kWaxRecords[1]) {
      EXPECT_TRUE(opmemo_is_blank(memo_record(memo2, n))) << n;
    }
  }
  for (int r : kWaxRecords) EXPECT_EQ(memo_record(memo2, r)->rewriteCount, 10u) << r;
  // Every user record was read before the write (all but the three read at
  // the start), and only the five that are not blank were written.
  EXPECT_EQ(commands_since(mark, "F20"), 125);
  EXPECT_EQ(commands_since(mark, "F000000"), 1);
  EXPECT_EQ(commands_since(mark, "F10"), 5);
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT), static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED));
  EXPECT_TRUE(k72::ui::message_box_log().empty());

  // Corrections cancelled reach nothing.
  mark = log_size();
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, 2);
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_CA_LOW_SPIN + 2), 4));
    EXPECT_TRUE(k72::ui::click(GetDlgItem(sheet, IDCANCEL)));
  });
  EXPECT_EQ(commands_since(mark, "F1"), 0);
  EXPECT_EQ(memo_file(), memo2);
}

// Monotone toggled with no other change: the mechanical block goes out in
// its job, with byte 31 changed and no question asked; nothing of the memo.
TEST_F(UiPages, MonotoneAloneSendsTheBlock) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 2, "kind": 1}})",
                                "USB001",
                                with_memo(plus_wax({memo_entry(kPhotoRecord, {}), memo_entry(kPhotoRecord + 128, {})}))));
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_TRUE(shown(page, IDC_STD_MONOTONE));
    EXPECT_FALSE(usable(page, IDC_STD_HUE));  // no hue on the monochrome ribbon
    EXPECT_FALSE(k72::ui::checked(item(page, IDC_STD_MONOTONE)));
    EXPECT_TRUE(k72::ui::click(item(page, IDC_STD_MONOTONE)));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(count_commands("C060032 32"), 1);
  EXPECT_EQ(count_commands("C990000"), 1);
  EXPECT_EQ(count_commands("F10"), 0);
  EXPECT_TRUE(k72::ui::message_box_log().empty());
  std::ifstream block(state / "setdata" / "C06.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(block)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(bytes[31] & 1, 1);
  // The next read sees the printer's bit: the box is checked.
  preferences([&](HWND sheet) {
    EXPECT_TRUE(k72::ui::checked(item(PropSheet_GetCurrentPageHwnd(sheet), IDC_STD_MONOTONE)));
  });
}

// The memo write on its own: nothing for an unknown ribbon, and a printer
// that stops answering ends it with "Communication error" and the queue
// back in queued mode.
TEST_F(UiPages, MemoWriteWithoutCartridgeOrAnswer) {
  ASSERT_NO_FATAL_FAILURE(
      start(kUsbPrinter, "USB001", R"(, "faults": [{"command": "F10????", "nth": 1, "disconnect": true}])"));
  ASSERT_TRUE(get_printer_info(1, name.c_str()));  // the first status read
  Uidata* p = record();
  ASSERT_EQ(p->f_iro, 1);  // the blank memo was replaced
  const int ribbonType = p->ribbon_type;
  p->ribbon_type = 0;  // no cartridge
  EXPECT_EQ(send_opmemo_user_settings(name.c_str(), p), 1);
  EXPECT_EQ(p->f_iro, 0);
  EXPECT_EQ(count_commands("F000000"), 0);
  p->ribbon_type = ribbonType;
  p->f_iro = 1;
  // The printer goes away after the first record.
  EXPECT_EQ(send_opmemo_user_settings(name.c_str(), p), 0);
  EXPECT_EQ(p->f_iro, 0);  // not retried until something marks it again
  EXPECT_EQ(count_commands("F000000"), 1);
  EXPECT_EQ(count_commands("F10"), 1);
  EXPECT_EQ(message_texts(), std::vector<std::u16string>{u"Communication error"});
  EXPECT_EQ(attributes() & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT),
            static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED));
}

// "Default" with a Color(+P) ribbon restores the factory cyan, magenta and
// yellow bytes of the record but not black, and the record stays intact.
TEST_F(UiPages, DefaultRestoresTheInksOfTheRibbon) {
  fs::create_directories(*k72::to_host_path(k72::program_data_dir()));
  // Slots 5 and 10: the Color(+P) record of the package is 10 + 80.
  ASSERT_NO_FATAL_FAILURE(install_package_copy(root.path(), "20090909B00", "05 0A", false));
  std::map<int, int> user, factory;
  for (int b = 68; b < 76; ++b) {
    user[b] = 12;
    factory[b] = 5;
  }
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 5, "ribbon": {"type": 3, "kind": 1}})", "USB001",
                                with_memo({memo_entry(90, user), memo_entry(90 + 128, factory)})));
  set_printer_text(SV_COLOR_PACKAGE, u"20090909B00");
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, 2);
    EXPECT_EQ(text(page, IDC_CA_RIBBON), u"Color(+P)");
    EXPECT_FALSE(usable(page, IDC_CA_LOW_SPIN + 3));
    EXPECT_TRUE(k72::ui::spin(item(page, IDC_CA_LOW_SPIN + 1), 2));
    k72::ui::clear_message_box_log();
    k72::ui::push_message_box_answer(IDCANCEL);
    EXPECT_TRUE(k72::ui::click(item(page, IDC_CA_DEFAULT)));
    EXPECT_EQ(record()->user_area[90].colorAdjust[0], 12);  // cancelled: nothing changed
    k72::ui::push_message_box_answer(IDOK);
    EXPECT_TRUE(k72::ui::click(item(page, IDC_CA_DEFAULT)));
    EXPECT_EQ(message_texts(), (std::vector<std::u16string>{u"Are you sure ?", u"Are you sure ?"}));
    EXPECT_EQ(view(item(page, IDC_CA_LOW_SPIN + 1)).pos, 0);
    const opmemo& rec = record()->user_area[90];
    EXPECT_TRUE(CheckOpmemoProperOrNot(&rec));
    for (int b = 0; b < 6; ++b) EXPECT_EQ(rec.colorAdjust[b], 5) << b;
    EXPECT_EQ(rec.colorAdjust[6], 12);
    EXPECT_EQ(rec.colorAdjust[7], 12);
    EXPECT_TRUE(apply(sheet));
  });
  std::vector<BYTE> memo = memo_file();
  ASSERT_EQ(memo.size(), OPMEMO_RECORDS * OPMEMO_SIZE);
  const opmemo* rec = memo_record(memo, 90);
  EXPECT_TRUE(CheckOpmemoProperOrNot(rec));
  EXPECT_EQ(rec->colorAdjust[2], 5);
  EXPECT_EQ(rec->colorAdjust[7], 12);
}

// A media list with odd content: values of the wrong type, a name too long
// for a medium, more entries than the page holds. It loads, and saving
// deletes nothing the page could not read.
TEST_F(UiPages, OddMediaListLoadsAndLosesNothing) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  auto make_key = [](const std::u16string& entry, LPCWSTR value, DWORD type, const void* data, DWORD cb) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(K72_MEDIALIST_KEY) + u"\\" + entry;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value) RegSetValueExW(key, value, 0, type, static_cast<const BYTE*>(data), cb);
    RegCloseKey(key);
  };
  const char16_t wide[] = u"wide";
  make_key(u"A odd", SV_OUTSIDE_DIAMETER, REG_SZ, wide, sizeof(wide));
  const BYTE shortValue[2] = {1, 2};
  make_key(u"A short", SV_INSIDE_DIAMETER, REG_DWORD, shortValue, 2);
  make_key(std::u16string(130, u'L'), nullptr, 0, nullptr, 0);
  for (int i = 0; i < 270; ++i) make_key(u"M" + k72::to_utf16(std::to_string(1000 + i)), nullptr, 0, nullptr, 0);
  set_printer_text(SV_MEDIALIST, u"A odd");
  auto subkeys = [] {
    HKEY key = nullptr;
    DWORD n = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_MEDIALIST_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return n;
    WCHAR entry[300];
    for (DWORD cch = 300; RegEnumKeyExW(key, n, entry, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         cch = 300)
      ++n;
    RegCloseKey(key);
    return n;
  };
  ASSERT_EQ(subkeys(), 273u);
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(view(item(page, IDC_STD_MEDIUM)).items.size(), 1u + UI_MEDIA_MAX);
    EXPECT_EQ(text(page, IDC_STD_MEDIUM), u"A odd");
    EXPECT_EQ(text(page, IDC_STD_OUTSIDE), u"120");  // the default for a value of the wrong type
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_MEDIUM), 2));
    EXPECT_EQ(text(page, IDC_STD_INSIDE), u"21");  // a value of the wrong size
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(subkeys(), 273u);
}

// PRN file mode: the ribbon is chosen on the page (the stored choice sets
// the ribbon-dependent controls), the transfer speed is not offered, Apply
// stores the choice, and the printer is never asked.
TEST_F(UiPages, PrnFileModeChoosesTheRibbon) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  write_switch(SW_PRINT_TO_FILE, "1");
  set_printer_dword_value(SV_RIBBON_KIND, RIBBON_MONO);
  preferences([&](HWND sheet) {
    EXPECT_EQ(tabs(sheet), (std::vector<std::u16string>{u"Standard", u"Color Balance"}));
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ(selection(page, IDC_STD_RIBBON_LIST), 2);
    EXPECT_FALSE(usable(page, IDC_STD_HUE));
    EXPECT_FALSE(shown(page, IDC_STD_SPEED));
    EXPECT_FALSE(shown(page, IDC_STD_MONOTONE));
    HWND balance = show_page(sheet, 1);
    EXPECT_TRUE(usable(balance, IDC_CB_SLIDER + 3));
    EXPECT_FALSE(usable(balance, IDC_CB_SLIDER));
    show_page(sheet, 0);
    EXPECT_TRUE(k72::ui::select(item(page, IDC_STD_RIBBON_LIST), 3));
    EXPECT_TRUE(usable(page, IDC_STD_HUE));
    balance = show_page(sheet, 1);
    EXPECT_TRUE(usable(balance, IDC_CB_SLIDER));
    EXPECT_FALSE(usable(balance, IDC_CB_SLIDER + 3));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(dword(SV_RIBBON_KIND), 3u);
  EXPECT_EQ(count_commands("R"), 0);
}

// A user who may print but not administer the printer (here in PRN file
// mode, where the pages open without a printer read): "Cannot Open Printer
// Handle." is shown, the pages stay usable, and Apply writes nothing.
TEST_F(UiPages, WithoutTheRightToAdministerNothingIsWritten) {
  constexpr uid_t kPlainUser = 65534;
  if (::geteuid() != 0) GTEST_SKIP() << "becoming a second user needs the superuser";
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  write_switch(SW_PRINT_TO_FILE, "1");
  root.set_shared(true);
  const LPCWSTR names[] = {SV_OUTSIDE_DIAMETER, SV_ICM_INTENT, SV_ICC_HUE, SV_ADJUST_CYAN, SV_COLOR_PACKAGE,
                           SV_TRSPEED_PHOTO, SV_FWVER};
  std::map<std::u16string, std::vector<BYTE>> before;
  for (LPCWSTR n : names) {
    DWORD type = 0;
    before[n] = printer_value(n, &type);
  }
  size_t mark = log_size();
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0) ::_exit(100);
    k72::ui::clear_message_box_log();
    int shownPages = preferences([&](HWND sheet) {
      HWND page = PropSheet_GetCurrentPageHwnd(sheet);
      k72::ui::select(GetDlgItem(page, IDC_STD_INTENT), 2);
      HWND balance = show_page(sheet, 1);
      k72::ui::slide(GetDlgItem(balance, IDC_CB_SLIDER), 120);
      apply(sheet);
      // Still usable after the refusal.
      HWND standard = show_page(sheet, 0);
      if (!k72::ui::select(GetDlgItem(standard, IDC_STD_INTENT), 1)) std::fprintf(stderr, "page not usable\n");
    });
    int refused = 0;
    for (const auto& t : message_texts()) refused += t == u"Cannot Open Printer Handle.";
    std::fprintf(stderr, "pages %d, refusals %d\n", shownPages, refused);
    ::_exit(shownPages == 2 && refused >= 2 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (LPCWSTR n : names) {
    DWORD type = 0;
    EXPECT_EQ(printer_value(n, &type), before[n]) << k72::to_utf8(n);
  }
  EXPECT_EQ(commands_since(mark, "C06"), 0);
  EXPECT_EQ(commands_since(mark, "F10"), 0);
}

}  // namespace
