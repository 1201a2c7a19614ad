// The user interface's pieces that need no printer: the error text
// formatter, reply decoding, memo record repair and the two read-only pages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "k72/paths.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72b_ui.h"
#include "k72test/temp_root.h"
#include "von.h"

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR, INT, DWORD, LPARAM);

namespace {

// A cch of 0 passes a null buffer, so just the needed length is obtained. Otherwise '#' shows in
// the result where the formatter left cells unwritten.
std::u16string format(const char16_t* fmt, std::vector<ULONG_PTR> args, DWORD cch, DWORD* needed) {
  std::vector<WCHAR> out(cch + 1, u'#');
  *needed = format_error_text(cch ? out.data() : nullptr, cch, fmt, args.data(), static_cast<int>(args.size()));
  return cch ? std::u16string(out.data()) : std::u16string();
}

TEST(ErrorText, DirectivesAndLimits) {
  struct Case {
    const char16_t* fmt;
    std::vector<ULONG_PTR> args;
    const char16_t* text;
  };
  // The -5 goes through DWORD, so on a 64-bit build it arrives as 0xFFFFFFFB without sign
  // extension, and %d must still print -5. A null %s prints one blank, the unknown %q loses its
  // percent sign, and %! looks a message up by id, 31999 giving nothing.
  const Case cases[] = {
      {u"n=%d u=%u x=%x X=%X", {static_cast<ULONG_PTR>(static_cast<DWORD>(-5)), 7, 255, 255}, u"n=-5 u=7 x=ff X=FF"},
      {u"[%s]", {reinterpret_cast<ULONG_PTR>(u"CD-R")}, u"[CD-R]"},
      {u"[%s]", {0}, u"[ ]"},
      {u"%c%c", {u'O', u'K'}, u"OK"},
      {u"100%% %q", {}, u"100% q"},
      {u"<%!>", {IDS_COMM_ERROR}, u"<Communication error>"},
      {u"<%!>", {IDS_NO_DEVMODE}, u"<The document has no print settings.>"},
      {u"<%!>", {31999}, u"<>"},
  };
  for (const Case& c : cases) {
    DWORD needed = 0;
    EXPECT_EQ(format(c.fmt, c.args, 200, &needed), c.text);
    EXPECT_EQ(needed, std::u16string(c.text).size() + 1);
  }
  // A short buffer is cut and terminated; the needed length stays whole.
  DWORD needed = 0;
  // Four cells hold abc and the null, while needed reports 7 for the six letters and their null.
  EXPECT_EQ(format(u"abcdef", {}, 4, &needed), u"abc");
  EXPECT_EQ(needed, 7u);
  EXPECT_EQ(format(u"abcdef", {}, 0, &needed), u"");
  EXPECT_EQ(needed, 7u);
}

TEST(Replies, DecodedIntoTheRecord) {
  Uidata* p = UID_GetNodeAddress(u"decode");
  ASSERT_NE(p, nullptr);
  const BYTE status[4] = {0, 0x12, 0x7F, 0xFF};  // tray loaded, disc present, 8 cm
  ASSERT_TRUE(decode_status_reply(p, status, 4));
  EXPECT_EQ(p->_info.tray_loaded, 1);
  EXPECT_EQ(p->_info.cd_present, 1);
  EXPECT_EQ(p->media_reported, 1);
  EXPECT_EQ(p->status_word, 0x7FFF);
  // The same record is decoded into again, so 0x01 has to clear both flags that 0x12 set.
  const BYTE notLoaded[4] = {0, 0x01, 0, 0};
  ASSERT_TRUE(decode_status_reply(p, notLoaded, 4));
  EXPECT_EQ(p->_info.tray_loaded, 0);
  EXPECT_EQ(p->_info.cd_present, 0);
  EXPECT_FALSE(decode_status_reply(p, status, 3));

  // Byte 4 is read as signed, so 200 becomes 200 - 256 = -56; byte 6 gives the film's 90. The
  // larger numbers are big-endian: bytes 10 and 11 make 0x102, bytes 12 to 15 make 0x80000001,
  // negative in an int.
  BYTE consumables[16] = {0, 0, 1, 0, 200, 1, 90, 0, 0, 0, 1, 2, 0x80, 0, 0, 1};
  ASSERT_TRUE(decode_consumables_reply(p, consumables, 16));
  EXPECT_EQ(p->ribbon_remain, -56);
  EXPECT_EQ(p->film_remain, 90);
  EXPECT_EQ(p->life_count, 0x102);
  EXPECT_EQ(p->second_count, static_cast<int>(0x80000001u));
  EXPECT_FALSE(decode_consumables_reply(p, consumables, 15));

  // The counter at the reply's index: 255 reads bytes 1024-1027.
  std::vector<BYTE> counters(1036, 0);
  // Byte 3 carries the index and the four-byte counters begin at offset 4, so index 255 starts at
  // 4 + 255 * 4 = 1024. A reply of 1027 bytes ends one byte short and is refused.
  counters[3] = 255;
  counters[1024] = 0x01, counters[1025] = 0x02, counters[1026] = 0x03, counters[1027] = 0x04;
  DWORD counter = 0;
  ASSERT_TRUE(decode_counter_reply(&counter, counters.data(), 1036));
  EXPECT_EQ(counter, 0x01020304u);
  EXPECT_FALSE(decode_counter_reply(&counter, counters.data(), 1027));

  // The first seven digits form the number and the closing 9 stays outside it: 123456, not
  // 1234569.
  const BYTE serial[8] = {'0', '1', '2', '3', '4', '5', '6', '9'};
  ASSERT_TRUE(decode_serial_reply(p, serial, 8));
  EXPECT_EQ(p->serial_number, 123456);
}

// Names that differ just in letter case get separate records, a repeated name returns the same
// pointer, and an empty or null name gives null.
TEST(Records, KeyedByExactName) {
  Uidata* a = UID_GetNodeAddress(u"K72 one");
  Uidata* b = UID_GetNodeAddress(u"K72 two");
  Uidata* c = UID_GetNodeAddress(u"k72 one");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(UID_GetNodeAddress(u"K72 one"), a);
  EXPECT_EQ(UID_GetNodeAddress(u""), nullptr);
  EXPECT_EQ(UID_GetNodeAddress(nullptr), nullptr);
  EXPECT_EQ(a->cur_media.outsideDiameter, 120);
  EXPECT_EQ(a->adjust_black, 100);
}

// A package record with known slots and values for the memo defaults.
colorini sample_package() {
  colorini ci{};
  std::memcpy(ci.name, "20070417B00", 11);
  ci.rovuIdPhoto = 3;
  ci.rovuIdOther = 0x85;
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 10; ++i) ci.rbn[r].base[i] = 10 * r + i;
  return ci;
}

TEST(Memo, DamagedRecordsRepaired) {
  colorini ci = sample_package();
  struct Case {
    int record;
    bool factoryGood, userGood;
    const char* kind;
  };
  const Case cases[] = {
      {3, false, true, "DYE "},    // bad factory, good user: default, user kept, no Apply
      {45, true, false, "WAX "},   // bad user: factory copy, Apply lit
      {85, false, false, "WAXP"},  // first Color(+P) group: "WAXP" default copied to the user record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The cases share one record, so f_iro goes back to 0; a 1 left by the second case would hide
    // a third that failed to set it.
    Uidata* p = UID_GetNodeAddress(u"memo");
    p->f_iro = 0;
    // Sealed after kind and version are filled in, because the seal must match the final contents.
    opmemo good{};
    std::memcpy(good.ribbonKind, "GOOD", 4);
    good.version = OPMEMO_VERSION;
    opmemo_seal(&good);
    // Both slots start as 0xFF, which must count as damaged, and a good copy then replaces those
    // the case calls good. In the third case neither is, so the factory record must be rebuilt
    // before it is copied to the user record.
    std::memset(&p->factory_area[c.record], 0xFF, OPMEMO_SIZE);
    std::memset(&p->user_area[c.record], 0xFF, OPMEMO_SIZE);
    if (c.factoryGood) p->factory_area[c.record] = good;
    if (c.userGood) p->user_area[c.record] = good;
    repair_memo_record(p, c.record, &ci);
    EXPECT_TRUE(CheckOpmemoProperOrNot(&p->factory_area[c.record]));
    EXPECT_TRUE(CheckOpmemoProperOrNot(&p->user_area[c.record]));
    std::string factoryKind(p->factory_area[c.record].ribbonKind, 4);
    EXPECT_EQ(factoryKind, c.factoryGood ? "GOOD" : c.kind);
    if (c.userGood)
      EXPECT_EQ(std::string(p->user_area[c.record].ribbonKind, 4), "GOOD");
    else
      EXPECT_EQ(std::memcmp(&p->user_area[c.record], &p->factory_area[c.record], OPMEMO_SIZE), 0);
    // f_iro rises when the user record was replaced; a rebuilt factory record alone, as in the
    // first case, leaves it 0.
    EXPECT_EQ(p->f_iro, c.userGood ? 0 : 1);
    if (!c.factoryGood) {
      EXPECT_EQ(p->factory_area[c.record].pkgYear, 2007);
      EXPECT_EQ(p->factory_area[c.record].rovuId, c.record < 40 ? 3 : 0x85);
    }
  }
}

// The default record carries the local time of its making in bytes 24-31:
// year (16-bit, little-endian), month, day, hour, minute, second, 0; the
// CRC covers the stamp.
TEST(Memo, DefaultRecordStampsTheLocalTime) {
  colorini ci = sample_package();
  // Tuples compare from the left, year first, so the order holds across midnight or a new year.
  // Milliseconds are left out because the stamp has none.
  auto when = [](const SYSTEMTIME& t) {
    return std::make_tuple(int{t.wYear}, int{t.wMonth}, int{t.wDay}, int{t.wHour}, int{t.wMinute}, int{t.wSecond});
  };
  for (int group : {0, 1, 3}) {
    SCOPED_TRACE(group);
    opmemo rec;
    // The 0xEE filling exposes skipped bytes: byte 31 must really be written as 0.
    std::memset(&rec, 0xEE, sizeof(rec));
    SYSTEMTIME before{}, after{};
    GetLocalTime(&before);
    ASSERT_TRUE(getOpmemoDefault(&rec, &ci, group));
    GetLocalTime(&after);
    const BYTE* b = reinterpret_cast<const BYTE*>(&rec);
    auto stamp = std::make_tuple(b[24] | (b[25] << 8), int{b[26]}, int{b[27]}, int{b[28]}, int{b[29]}, int{b[30]});
    // Between the two readings, whatever minute or day boundary lies between.
    EXPECT_LE(when(before), stamp);
    EXPECT_LE(stamp, when(after));
    EXPECT_EQ(b[31], 0);
    EXPECT_TRUE(CheckOpmemoProperOrNot(&rec));
  }
}

// The Status page made from its template with a record's values.
class Pages : public ::testing::Test {
 protected:
  // The page procedure receives the address of psp, whose lParam carries the printer name. As a
  // fixture member psp outlives this call, but a later open overwrites the name in it. Windows
  // counts a child as visible just while its parent is shown, hence ShowWindow.
  HWND open(const char16_t* templ, DLGPROC proc, LPCWSTR name) {
    psp.dwSize = sizeof(psp);
    psp.lParam = reinterpret_cast<LPARAM>(name);
    HWND dlg = CreateDialogParamW(nullptr, templ, nullptr, proc, reinterpret_cast<LPARAM>(&psp));
    if (dlg) {
      ShowWindow(dlg, SW_SHOW);
      made.push_back(dlg);
    }
    return dlg;
  }
  // Runs even when a failed ASSERT has left the test early.
  void TearDown() override {
    for (HWND h : made) DestroyWindow(h);
  }
  std::u16string field(HWND dlg, int id) { return k72::ui::text(GetDlgItem(dlg, id)); }
  bool shown(HWND dlg, int id) { return k72::ui::visible(GetDlgItem(dlg, id)); }
  PROPSHEETPAGEW psp{};
  std::vector<HWND> made;
};

TEST_F(Pages, StatusShowsTheRecord) {
  struct Case {
    int type, kind, remain;
    const char* fw;
    const char16_t *ribbon, *cartridge, *remainText, *fwText;
    bool counters;
  };
  // Firmware 6000 is the dividing point: 6000 and 6001 show the counters, 5999 and 5207 hide them.
  // Type 9 has no cartridge name, yet its ribbon is still shown by kind. A remain of 200 appears
  // as -56.
  const Case cases[] = {
      {1, 0, 50, "6001", u"Photo", u"Photo", u"50", u"60.01", true},
      {1, 1, 200, "5999", u"Color series", u"Color", u"-56", u"59.99", false},
      {2, 1, 0, "6000", u"Color series", u"Monochrome", u"0", u"60.00", true},
      {3, 1, 7, "5207", u"Color series", u"Color(+P)", u"7", u"52.07", false},
      {0, 0, 0, "", u"No Cartridge", u"No Cartridge", u"0", u"0.00", false},
      {9, 1, 0, "", u"Color series", u"No Cartridge", u"0", u"0.00", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // A new name per row, status a to status f, gives a zeroed record with nothing left from the
    // row before.
    std::u16string name = u"status " + std::u16string(1, static_cast<char16_t>(u'a' + n++));
    Uidata* p = UID_GetNodeAddress(name.c_str());
    p->ribbon_type = c.type;
    p->ribbon_kind = c.kind;
    BYTE remain = static_cast<BYTE>(c.remain);
    p->ribbon_remain = static_cast<signed char>(remain);
    std::strcpy(p->fw_version, c.fw);
    p->fw_number = version_number(c.fw);
    // Above 2147483647, so a signed conversion would show -294967296 instead.
    p->counterTPH = 4000000000u;
    p->counterPLATEN = 12;
    // The record's own devName is passed, not the local name, because the hidden field checked
    // below holds that address in decimal.
    HWND dlg = open(u"STATUS", StatusPageProc, p->devName);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(field(dlg, 1030), c.ribbon);
    EXPECT_EQ(field(dlg, 1037), c.cartridge);
    EXPECT_EQ(field(dlg, 1031), u"Photo");  // film kind 0
    EXPECT_EQ(field(dlg, 1032), c.remainText);
    EXPECT_EQ(field(dlg, 1034), c.fwText);
    EXPECT_EQ(field(dlg, 1035), u"0.00");
    EXPECT_EQ(shown(dlg, 1039), c.counters);
    EXPECT_EQ(shown(dlg, 1049), c.counters);
    EXPECT_TRUE(shown(dlg, 1052));  // the counters' labels stay
    if (c.counters) {
      EXPECT_EQ(field(dlg, 1039), u"4000000000");
    }
    HWND hidden = GetDlgItem(dlg, IDC_STATUS_NAME);
    EXPECT_FALSE(k72::ui::visible(hidden));
    EXPECT_FALSE(k72::ui::enabled(hidden));
    EXPECT_EQ(k72::ui::text(hidden), k72::to_utf16(std::to_string(reinterpret_cast<ULONG_PTR>(p->devName))));
  }
}

TEST_F(Pages, VersionFromTheMachineKey) {
  k72test::TempRoot root;
  HWND before = open(u"VERSION_INFO", VersionPageProc, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(field(before, 1041), u"Version ");  // no key: the template's text
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const char16_t version[] = u"1.0.0.3";
  // The size is in bytes and includes the null: eight 16-bit units, 16 bytes.
  ASSERT_EQ(RegSetValueExW(key, u"DriverVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof(version)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  HWND after = open(u"VERSION_INFO", VersionPageProc, nullptr);
  EXPECT_EQ(field(after, 1041), u"Version 1.0.0.3");
  EXPECT_EQ(field(after, 1040), u"Vorn K-72 Disc Label Printer");
}

// Printer events (added, removed, changed, and numbers no system sends yet)
// are all answered TRUE; each call leaves a line in the operation log.
TEST(UiEvents, EveryPrinterEventAnsweredTrueAndLogged) {
  k72test::TempRoot root;
  auto programData = k72::to_host_path(k72::program_data_dir());
  ASSERT_TRUE(programData);
  // The program data folder is made before VON_Init runs, and logdir is read after it to find the
  // log.
  std::filesystem::create_directories(*programData);
  VON_Init();
  auto log = k72::to_host_path(std::u16string_view(logdir));
  ASSERT_TRUE(log);
  // Reads the whole log anew at each call, since events append to it. Bytes are paired low byte
  // first, the byte order mark and carriage returns are dropped, and a line feed starts a new
  // entry.
  auto lines = [&] {
    std::ifstream in(*log / "K72log_0000000.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> out(1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      char16_t c = static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8));
      if (c == u'\n') {
        out.push_back({});
      } else if (c != u'\r' && c != 0xFEFF) {
        out.back() += c;
      }
    }
    // Drops what follows the last line feed: an empty or unfinished entry, or the starting entry
    // if nothing could be read.
    out.pop_back();
    return out;
  };
  std::u16string printer = u"K72 events";
  struct Case {
    LPWSTR name;
    INT event;
  };
  const Case cases[] = {
      {printer.data(), PRINTER_EVENT_CONFIGURATION_CHANGE}, {printer.data(), PRINTER_EVENT_ADD_CONNECTION},
      {printer.data(), PRINTER_EVENT_DELETE_CONNECTION},    {printer.data(), PRINTER_EVENT_INITIALIZE},
      {printer.data(), PRINTER_EVENT_DELETE},               {printer.data(), PRINTER_EVENT_CACHE_REFRESH},
      {printer.data(), PRINTER_EVENT_CACHE_DELETE},         {printer.data(), PRINTER_EVENT_ATTRIBUTES_CHANGED},
      {printer.data(), 4711},                               {printer.data(), -3},
      {nullptr, PRINTER_EVENT_DELETE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    size_t before = lines().size();
    EXPECT_TRUE(DrvPrinterEvent(c.name, c.event, PRINTER_EVENT_FLAG_NO_UI, 0));
    std::vector<std::u16string> now = lines();
    ASSERT_GT(now.size(), before);
    // A null name can't be looked for, so that row starts as named.
    bool number = false, named = c.name == nullptr;
    for (size_t i = before; i < now.size(); ++i) {
      EXPECT_NE(now[i].find(u"|U|"), std::u16string::npos) << k72::to_utf8(now[i]);
      // The event as "%d" at the line's end, after the label.
      std::u16string value = k72::to_utf16(std::to_string(c.event));
      const std::u16string& line = now[i];
      // Where the number would start if it ended the line, or 0 when the line is too short. No
      // digit or minus sign may stand before it: a line ending in 14711 or -4711 doesn't count for
      // 4711.
      size_t at = line.size() > value.size() ? line.size() - value.size() : 0;
      if (at > 0 && line.compare(at, value.size(), value) == 0 && !(line[at - 1] >= u'0' && line[at - 1] <= u'9') &&
          line[at - 1] != u'-')
        number = true;
      if (c.name && now[i].find(c.name) != std::u16string::npos) named = true;
    }
    EXPECT_TRUE(number);
    EXPECT_TRUE(named);
  }
  logdir[0] = 0;  // later tests write no log into the removed root
}

}  // namespace
