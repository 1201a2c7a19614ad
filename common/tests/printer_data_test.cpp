// Printer-data reads through the spooler: seeding of missing values and the
// seeding at the first devmode conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "k72/spooler.h"
#include "seed_defaults.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "spooler_queue_fixture.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kPrinter[] = u"Vorn K-72B(1xx)";

class PrinterData : public commontest::SpoolerQueue {
 protected:
  PrinterData() : SpoolerQueue(kPrinter) {}
  void SetUp() override {
    SpoolerQueue::SetUp();
    if (HasFatalFailure()) return;
    admin_ = open(PRINTER_ALL_ACCESS);
    ASSERT_NE(admin_, nullptr);
  }
  void TearDown() override {
    if (admin_) ClosePrinter(admin_);
    SpoolerQueue::TearDown();
  }
  HANDLE open(ACCESS_MASK access) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    std::u16string name = kPrinter;
    return OpenPrinterW(name.data(), &h, &defaults) ? h : nullptr;
  }
  void set(const char16_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataExW(admin_, K72_PRINTER_DATA_KEY, name, type, static_cast<LPBYTE>(const_cast<void*>(data)),
                                size),
              ERROR_SUCCESS);
  }
  // The stored value: its type and, for a 4-byte value, its number.
  bool stored(const char16_t* name, DWORD* type, DWORD* value) {
    DWORD needed = 0;
    *value = 0;
    std::u16string n = name;
    return GetPrinterDataW(admin_, n.data(), type, reinterpret_cast<LPBYTE>(value), sizeof(*value), &needed) ==
               ERROR_SUCCESS &&
           needed == sizeof(*value);
  }
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterData, UnreadableValuesAreReplacedByTheirDefault) {
  const DWORD kept = 1800;
  const BYTE two[2] = {0x10, 0x07};
  set(SV_OUTSIDE_DIAMETER, REG_DWORD, &kept, 4);
  set(SV_INSIDE_DIAMETER, REG_BINARY, two, 2);
  set(SV_DISK_WIDTH, REG_SZ, u"84", 6);
  set(SV_DISK_HEIGHT, REG_BINARY, &kept, 4);
  struct Case {
    const char16_t* name;
    DWORD fallback;
    DWORD expected;
  } cases[] = {
      {SV_OUTSIDE_DIAMETER, 1890, 1800},  // a DWORD is read as it is
      {SV_INSIDE_DIAMETER, 331, 331},     // 2-byte binary: absent
      {SV_DISK_WIDTH, 1323, 1323},        // a text: absent
      {SV_DISK_HEIGHT, 930, 930},         // 4 bytes of another type: absent
      {SV_ICM_INTENT, 0, 0},              // missing
  };
  for (const Case& c : cases) {
    std::string label(c.name, c.name + lstrlenW(c.name));
    EXPECT_EQ(get_printer_dword(admin_, c.name, c.fallback), c.expected) << label;
    DWORD type = 0, value = 0;
    ASSERT_TRUE(stored(c.name, &type, &value)) << label;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << label;
    EXPECT_EQ(value, c.expected) << label;
  }
}

TEST_F(PrinterData, HandleWithoutAdministrationGetsTheDefaultAndWritesNothing) {
  HANDLE user = open(PRINTER_ACCESS_USE);
  ASSERT_NE(user, nullptr) << GetLastError();
  EXPECT_EQ(get_printer_dword(user, SV_NCOPIES, 1), 1u);
  ClosePrinter(user);
  DWORD type = 0, value = 0;
  EXPECT_FALSE(stored(SV_NCOPIES, &type, &value));
}

TEST_F(PrinterData, FirstDevmodeConversionSeedsTheTwelveValues) {
  MediaMM media = {120, 80, 21, 84, 59};
  LONG paperX = 0, paperY = 0;
  ASSERT_EQ(set_default_registry(kPrinter, &media, &paperX, &paperY), 1);
  EXPECT_EQ(paperX, 120);
  EXPECT_EQ(paperY, 120);
  struct Seed {
    const char16_t* name;
    DWORD value;
  } seeds[] = {{SV_FILE_OUT, 0},      {SV_OUTSIDE_DIAMETER, 1890}, {SV_OUTSIDE_DIAMETER80, 1260},
               {SV_INSIDE_DIAMETER, 331}, {SV_DISK_WIDTH, 1323},   {SV_DISK_HEIGHT, 930},
               {SV_ADJUST_CYAN, 100}, {SV_ADJUST_MAGENTA, 100},    {SV_ADJUST_YELLOW, 100},
               {SV_ADJUST_BLACK, 100}, {SV_ICM_INTENT, 0},         {SV_NCOPIES, 1}};
  for (const Seed& s : seeds) {
    DWORD type = 0, value = 0;
    EXPECT_TRUE(stored(s.name, &type, &value) && type == REG_DWORD && value == s.value)
        << std::string(s.name, s.name + lstrlenW(s.name)) << " = " << value;
  }
  EXPECT_EQ(media.outsideDiameter, 120);
  EXPECT_EQ(media.insideDiameter, 21);
  EXPECT_EQ(media.diskHeight, 59);

  // Later conversions take the stored lengths and leave the paper alone.
  const DWORD outside = 1800, inside = 300;
  set(SV_OUTSIDE_DIAMETER, REG_DWORD, &outside, 4);
  set(SV_INSIDE_DIAMETER, REG_DWORD, &inside, 4);
  paperX = paperY = 0;
  ASSERT_EQ(set_default_registry(kPrinter, &media, &paperX, &paperY), 1);
  EXPECT_EQ(paperX, 0);
  EXPECT_EQ(media.outsideDiameter, 115);  // 1800 dots are 114.3 mm
  EXPECT_EQ(media.insideDiameter, 19);    // 300 dots are 19.05 mm: first decimal 0
}

TEST_F(PrinterData, TransferSpeedDefaultFollowsFirmwareAndRangeIsChecked) {
  const DWORD nine = 9, four = 4;
  set(SV_TRSPEED_COLOR, REG_DWORD, &nine, 4);
  set(SV_TRSPEED_MONO, REG_DWORD, &four, 4);
  EXPECT_EQ(get_trspeed(admin_, RIBBON_COLOR, 6001), 1u);   // outside 1..5
  EXPECT_EQ(get_trspeed(admin_, RIBBON_MONO, 5000), 4u);
  EXPECT_EQ(get_trspeed(admin_, RIBBON_COLOR_P, 6001), 3u);  // seeded for new firmware
  EXPECT_EQ(get_trspeed(admin_, RIBBON_PHOTO, 5999), 1u);
  DWORD type = 0, value = 0;
  ASSERT_TRUE(stored(SV_TRSPEED_P, &type, &value));
  EXPECT_EQ(value, 3u);
  ASSERT_TRUE(stored(SV_TRSPEED_COLOR, &type, &value));
  EXPECT_EQ(value, 9u);  // an out-of-range value is not rewritten
}

// The card layout of a printer's pages: a job's own value (the printer data
// the spooler gives the thread that plays the job) or the printer's own
// value first, the machine-wide switch otherwise; another queue of the same
// spooler and another job of the same queue keep the machine's choice.
TEST_F(PrinterData, CardLayoutIsTheJobsOrPrintersValueBeforeTheMachines) {
  std::u16string other = u"Second K-72", port = u"FILE1", driver = u"Vorn K-72B(1xx)";
  PRINTER_INFO_2W info{};
  info.pPrinterName = other.data();
  info.pPortName = port.data();
  info.pDriverName = driver.data();
  HANDLE second = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(second, nullptr) << GetLastError();
  auto machine = [](DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, K72_REGKEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, SV_DECA_CARD, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  auto job_value = [](DWORD value) {
    k72::spooler::DataOverlayValue v{SV_DECA_CARD, REG_DWORD, std::vector<uint8_t>(4)};
    std::memcpy(v.data.data(), &value, 4);
    return std::vector<k72::spooler::DataOverlayValue>{v};
  };
  auto on_other_thread = [&] { return std::async(std::launch::async, [&] { return card_layout_on(admin_); }).get(); };

  EXPECT_FALSE(card_layout_on(admin_));  // nothing anywhere: the disc layout
  {
    k72::spooler::DataOverlay job(kPrinter, job_value(1));
    EXPECT_TRUE(card_layout_on(admin_));
    EXPECT_FALSE(card_layout_on(second));  // another queue
    EXPECT_FALSE(on_other_thread());        // another job of the same queue
  }
  EXPECT_FALSE(card_layout_on(admin_));

  const DWORD one = 1, zero = 0;
  set(SV_DECA_CARD, REG_DWORD, &one, 4);
  EXPECT_TRUE(card_layout_on(admin_));
  EXPECT_FALSE(card_layout_on(second));

  ASSERT_NO_FATAL_FAILURE(machine(1));
  EXPECT_TRUE(card_layout_on(second));  // the machine-wide switch as before
  set(SV_DECA_CARD, REG_DWORD, &zero, 4);
  EXPECT_FALSE(card_layout_on(admin_));  // the printer's own value wins
  {
    k72::spooler::DataOverlay job(kPrinter, job_value(1));
    EXPECT_TRUE(card_layout_on(admin_));
  }
  set(SV_DECA_CARD, REG_SZ, u"0", 4);
  EXPECT_TRUE(card_layout_on(admin_));  // not a DWORD: the machine's switch
  EXPECT_TRUE(card_layout_on(nullptr));

  DWORD type = 0, value = 0, needed = 0;
  std::u16string name = SV_DECA_CARD;
  EXPECT_NE(GetPrinterDataW(second, name.data(), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));  // the reader writes nothing
  ClosePrinter(second);
}

TEST_F(PrinterData, SeedingAnUnknownPrinterFails) {
  MediaMM media = {120, 80, 21, 84, 59};
  LONG paperX = 0, paperY = 0;
  EXPECT_EQ(set_default_registry(u"No such printer", &media, &paperX, &paperY), 0);
  EXPECT_EQ(paperX, 0);
}

}  // namespace
