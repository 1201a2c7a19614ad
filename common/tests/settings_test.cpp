// Settings readers, switch files, the media list, the store's rules and the
// length conversions.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common_test_support.h"
#include "medialist.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "units.h"
#include "von.h"

namespace {

using commontest::host;
using commontest::write_file;

// Checks how settings are read, stored, combined and converted, with the emphasis on what a
// missing or malformed value turns into. The fixture prepares a temporary root, then calls
// VON_Init, and its helper writes machine-wide registry values of any type and size. Tests that
// need the registry or switch files use the fixture, while the store rules and unit conversions
// are plain tests of return values.
class Settings : public commontest::TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    VON_Init();
  }
  void set_value(const char16_t* keyPath, const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // Opens the key or creates it if missing. A failed ASSERT leaves only this helper, not the
    // test that called it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

// Both type and size have to fit. "binary4" and "text" hold 4 bytes like a DWORD but have another
// type, and the 1 at the start of "short" and "long" must not come through either.
TEST_F(Settings, RegistryDwordOfWrongTypeOrSizeReadsAsAbsent) {
  const DWORD seven = 7;
  const BYTE two[2] = {1, 0};
  const BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  set_value(K72_REGKEY, u"good", REG_DWORD, &seven, 4);
  set_value(K72_REGKEY, u"binary4", REG_BINARY, &seven, 4);
  set_value(K72_REGKEY, u"short", REG_BINARY, two, 2);
  set_value(K72_REGKEY, u"long", REG_BINARY, eight, 8);
  set_value(K72_REGKEY, u"text", REG_SZ, u"7", 4);
  struct Case {
    const char16_t* name;
    DWORD expected;
  } cases[] = {{u"good", 7}, {u"binary4", 99}, {u"short", 99}, {u"long", 99}, {u"text", 99}, {u"absent", 99}};
  for (const Case& c : cases) {
    // Five characters are "good" with its terminator; a name of fewer than four would be read past
    // its end.
    EXPECT_EQ(read_registry_dword(K72_REGKEY, c.name, 99), c.expected) << std::string(c.name, c.name + 5);
  }
}

TEST_F(Settings, RegistryDwordOfMissingKeyCreatesNothing) {
  EXPECT_EQ(read_registry_dword(u"SOFTWARE\\Vorn\\Nothing", u"netdebug", 5), 5u);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The parent key must be missing as well, so the read has not created part of the path.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Settings, SwitchFileGivesItsLeadingNumberOrZero) {
  // Only the first 104 bytes count: after 103 blanks the 5 is still read, after 104 it is not. The
  // binary case is the bytes 0, 1 and '5', where the leading zero already ends the text. A number
  // too large for an int stops at INT_MAX.
  struct Case {
    const char* what;
    std::string content;
    int expected;
  } cases[] = {
      {"two", "2", 2},
      {"letter", "x", 0},
      {"empty", "", 0},
      {"line", " 7\r\n", 7},
      {"negative", "-3", -3},
      {"trailing text", "12abc", 12},
      {"binary", std::string("\0\0015", 3), 0},
      {"huge", "99999999999999", INT_MAX},
      {"number at byte 104", std::string(103, ' ') + "5", 5},
      {"number after byte 104", std::string(104, ' ') + "5", 0},
  };
  for (const Case& c : cases) {
    write_file(host(logdir) / "IfStrongBlack", c.content);
    EXPECT_EQ(read_switch_file(SW_IF_STRONG_BLACK), c.expected) << c.what;
  }
  std::filesystem::remove(host(logdir) / "IfStrongBlack");
  // A missing file gives the same 0 as an empty or unreadable one, so callers cannot tell them
  // apart.
  EXPECT_EQ(read_switch_file(SW_IF_STRONG_BLACK), 0);
}

TEST_F(Settings, MediaListEntryKeepsDefaultsForMissingValues) {
  MediaEntry entry;
  medialist_read_entry(u"none", &entry);
  EXPECT_EQ(entry.outsideDiameter, 1890u);
  EXPECT_EQ(entry.diskHeight, 930u);
  EXPECT_EQ(entry.ifstatic, 0u);

  entry.outsideDiameter = 1800;
  entry.cardBarreled = 16;
  entry.mediaType = MEDIA_CARD;
  entry.ifstatic = 1;
  ASSERT_EQ(medialist_write_entry(u"My disc 118", &entry), ERROR_SUCCESS);
  const DWORD nine = 9;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, K72_MEDIALIST_KEY u"\\My disc 118", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  // One value is removed and another stored with the wrong type. Each falls back to its own
  // default, 331 and 1323, while the rest of the entry keeps what was written.
  RegDeleteValueW(key, SV_INSIDE_DIAMETER);
  RegSetValueExW(key, SV_DISK_WIDTH, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&nine), 4);
  RegCloseKey(key);

  MediaEntry back;
  medialist_read_entry(u"My disc 118", &back);
  EXPECT_EQ(back.outsideDiameter, 1800u);
  EXPECT_EQ(back.insideDiameter, 331u);
  EXPECT_EQ(back.diskWidth, 1323u);
  EXPECT_EQ(back.cardBarreled, 16u);
  EXPECT_EQ(back.mediaType, 2u);
  EXPECT_EQ(back.ifstatic, 1u);

  // Names may have up to 127 characters; 128 is refused.
  EXPECT_EQ(medialist_write_entry(std::u16string(128, u'n').c_str(), &entry), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(medialist_write_entry(std::u16string(127, u'n').c_str(), &entry), ERROR_SUCCESS);
  EXPECT_EQ(medialist_delete_entry(u"My disc 118"), ERROR_SUCCESS);
  medialist_read_entry(u"My disc 118", &back);
  // The struct still held 1800 from the earlier read, so reading a deleted entry overwrites old
  // contents with the defaults.
  EXPECT_EQ(back.outsideDiameter, 1890u);
}

TEST(StoreRules, CombinedValues) {
  // Strong black: {stored, switch, used}.
  int black[][3] = {{2, 0, 0}, {1, 0, 0}, {2, 1, 1}, {1, 1, 1}, {2, 2, 2}, {0, 2, 0}};
  // In each row the level used is the smaller of the two: stored 2 with switch 1 gives 1, stored 0
  // with switch 2 gives 0.
  for (auto& c : black) EXPECT_EQ(strong_black_level(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
  // Robotics: the check box value AND the switch file's number.
  EXPECT_EQ(robotics_value(1, 2), 0);
  // The AND is bitwise: 1 and 2 are both nonzero but share no bit, so the pair above gives 0.
  EXPECT_EQ(robotics_value(1, 1), 1);
  EXPECT_EQ(robotics_value(1, 0), 0);
  EXPECT_EQ(trspeed_default(5999), 1u);
  EXPECT_EQ(trspeed_default(6000), 3u);
  EXPECT_EQ(std::u16string(trspeed_value_name(RIBBON_MONO)), u"TRSpeed_Mono");
  EXPECT_EQ(std::u16string(trspeed_value_name(RIBBON_UNKNOWN)), u"TRSpeed_Photo");
  EXPECT_EQ(icc_hue_to_store(5), 5u);
  // Values out of range become 0 and are not moved to the nearest limit.
  EXPECT_EQ(icc_hue_to_store(7), 0u);
  EXPECT_EQ(icc_hue_to_store(-1), 0u);
  const StoreValue* v = store_find(STORE_PRINTER_DATA, SV_OUTSIDE_DIAMETER80);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->defaultValue, 1260);
  EXPECT_EQ(v->kind, SDEF_SEEDED);
  EXPECT_EQ(store_find(STORE_MACHINE_KEY, SV_NETDEBUG_PORT)->defaultValue, 49072);
}

TEST(Units, MillimetresAndDots) {
  // {mm, dots}: the built-in medium converts exactly both ways.
  int both[][2] = {{120, 1890}, {80, 1260}, {21, 331}, {84, 1323}, {59, 930}, {1, 16}, {0, 0}};
  // 59 mm are 929.13 dots and become 930, because any nonzero first decimal rounds up; rounding to
  // nearest would give 929. Back again, 930 dots are 59.055 mm, whose first decimal is 0, so 59
  // remains.
  for (auto& c : both) {
    EXPECT_EQ(mm_to_dots(c[0]), c[1]) << c[0] << " mm";
    EXPECT_EQ(dots_to_mm(c[1]), c[0]) << c[1] << " dots";
  }
  // Only the first decimal decides: 17 dots are 1.0795 mm, 18 dots 1.143 mm.
  EXPECT_EQ(dots_to_mm(1), 0);
  EXPECT_EQ(dots_to_mm(2), 1);
  EXPECT_EQ(dots_to_mm(17), 1);
  EXPECT_EQ(dots_to_mm(18), 2);
  // Negative lengths round away from zero, -15.75 to -16. Results beyond the int range stay at its
  // limits.
  EXPECT_EQ(mm_to_dots(-1), -16);
  EXPECT_EQ(mm_to_dots(INT_MAX), INT_MAX);
  EXPECT_EQ(mm_to_dots(INT_MIN), INT_MIN);
  EXPECT_EQ(dots_to_mm(INT_MAX), 136365212);
}

}  // namespace
