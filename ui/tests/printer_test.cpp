// The user interface's entry points on spooler queues whose port is the
// printer emulator: the printer information read, the page lists, device
// capabilities, devmode conversion, the print-time check and FileOut.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/sheet_host.h"
#include "install.h"
#include "k72/clock.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "k72b_ui.h"
#include "printer_command.h"
#include "printer_exchange.h"
#include "k72test/emulator_process.h"
#include "k72test/png_summary.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "ui_printer_fixture.h"
#include "settings_store.h"
#include "von.h"

namespace fs = std::filesystem;

extern "C" {
LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO, LPARAM);
LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO, LPARAM);
DWORD WINAPI DrvDeviceCapabilities(HANDLE, PWSTR, WORD, VOID*, PDEVMODEW);
BOOL WINAPI DrvConvertDevMode(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO);
INT WINAPI DrvDocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID);
}
// The entry point shares its name with the devmode headers' record of
// printer-data properties, so it is declared apart.
namespace entry {
extern "C" BOOL WINAPI PrinterProperties(HWND, HANDLE);
}

namespace {

using namespace ui_test;

TEST_F(UiPrinter, FullReadOnUsbDecodesEveryReply) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  ASSERT_TRUE(get_printer_info(1, name.c_str()));
  Uidata* p = record();
  EXPECT_EQ(p->info_state, 1);
  EXPECT_STREQ(p->fw_version, "6001");
  EXPECT_STREQ(p->fpga_version, "0105");
  EXPECT_STREQ(p->hct_version, "0203");
  EXPECT_EQ(p->fw_number, 6001);
  EXPECT_EQ(p->ribbon_type, 1);
  EXPECT_EQ(p->ribbon_kind, 0);
  EXPECT_EQ(p->ribbon_remain, 77);
  EXPECT_EQ(p->film_remain, 66);
  EXPECT_EQ(p->life_count, 4242);
  EXPECT_EQ(p->photo_ribbon, 1);
  EXPECT_EQ(p->_mecha_data[HEAD_RANK_OFFSET], 3);
  EXPECT_EQ(p->serial_number, 123456);
  EXPECT_EQ(p->counterTPH, 1200u);
  EXPECT_EQ(p->counterPLATEN, 1100u);
  EXPECT_EQ(p->_info.tray_loaded, 1);
  EXPECT_EQ(count_commands("C360000"), 1);  // photo ribbon: the photo head data
  EXPECT_EQ(count_commands("C160000"), 0);
  EXPECT_EQ(printer_dword(SV_FWVER), 6001u);
  EXPECT_EQ(printer_dword(SV_FWVSN), 123456u);
  EXPECT_EQ(printer_dword(SV_FWVHR), 3u);

  // The records the package owns within their groups: the sample package's
  // photo slot 0x21 (record 33) and its wax slot 0x11 (records 57 and 97).
  // The emulator's blank memory gives the default in each factory slot and
  // its copy in the user slot, with Apply to write them back.
  const colorini& ci = CI_FirstPackage()->ci;
  ASSERT_EQ(ci.rovuIdPhoto, 0x21);
  ASSERT_EQ(ci.rovuIdOther, 0x11);
  struct Owned {
    int record;
    const char* kind;
  } owned[] = {{33, "DYE "}, {57, "WAX "}, {97, "WAXP"}};
  for (int i = 0; i < OPMEMO_USER_RECORDS; ++i)
    EXPECT_EQ(p->record_read[i], i == 33 || i == 57 || i == 97 ? 1 : 0) << i;
  for (const Owned& o : owned) {
    SCOPED_TRACE(o.record);
    EXPECT_TRUE(CheckOpmemoProperOrNot(&p->factory_area[o.record]));
    EXPECT_EQ(std::string(p->factory_area[o.record].ribbonKind, 4), o.kind);
    EXPECT_EQ(p->factory_area[o.record].rovuId, o.record == 33 ? 0x21 : 0x11);
    EXPECT_EQ(std::memcmp(&p->user_area[o.record], &p->factory_area[o.record], OPMEMO_SIZE), 0);
    char user[16], factory[16];
    std::snprintf(user, sizeof user, "F20%04d", o.record);
    std::snprintf(factory, sizeof factory, "F20%04d", o.record + 128);
    EXPECT_EQ(count_commands(user), 1);
    EXPECT_EQ(count_commands(factory), 1);
  }
  EXPECT_TRUE(opmemo_is_blank(&p->user_area[89]));
  EXPECT_EQ(p->f_iro, 1);
  EXPECT_EQ(count_commands("F20"), 6);
  EXPECT_TRUE(k72::ui::message_box_log().empty());

  // The next sheet reuses the read until a non-INIT reason clears it.
  ASSERT_TRUE(get_printer_info(1, name.c_str()));
  EXPECT_EQ(count_commands("R010000"), 1);
  PROPSHEETUI_INFO info{};
  DOCUMENTPROPERTYHEADER h{};
  h.pszPrinterName = name.data();
  info.lParamInit = reinterpret_cast<LPARAM>(&h);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1);
  EXPECT_EQ(p->info_state, 0);
  ASSERT_TRUE(get_printer_info(1, name.c_str()));
  EXPECT_EQ(count_commands("R010000"), 2);
}

TEST_F(UiPrinter, IntactUserRecordKeptBesideDamagedFactoryRecord) {
  // Slot numbers of the sample package, known before the emulator starts.
  std::string error;
  ASSERT_FALSE(colourpack::install_package(colourpack::built_package_dir(), error).empty()) << error;
  fs::create_directories(*k72::to_host_path(k72::program_data_dir()));
  VON_Init();
  CI_GetColoriniInfo();
  int photo = CI_FirstPackage()->ci.rovuIdPhoto;
  CI_FreeColoriniInfo();
  std::string memo = ", \"memo\": [{\"record\": " + std::to_string(photo) +
                     ", \"hex\": \"00000000 44594520 00010000\", \"fill\": 0, \"seal\": true}]";
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter, "USB001", memo));
  ASSERT_TRUE(get_printer_info(1, name.c_str()));
  Uidata* p = record();
  const opmemo& user = p->user_area[photo];
  EXPECT_TRUE(CheckOpmemoProperOrNot(&user));
  EXPECT_EQ(user.pkgYear, 0);  // as the printer holds it, not the default
  EXPECT_EQ(std::string(p->factory_area[photo].ribbonKind, 4), "DYE ");
  EXPECT_EQ(p->factory_area[photo].pkgYear, 2007);
}

// Firmware numbers around the two limits.
struct FirmwareCase {
  const char* firmware;
  bool ok;
  int counterReads;
};
class UiFirmware : public UiPrinter, public ::testing::WithParamInterface<FirmwareCase> {};

TEST_P(UiFirmware, CountersOnlyAbove6000AndOldFirmwareRefused) {
  const FirmwareCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(start(std::string(R"({"serial": 7, "firmware": ")") + c.firmware + "\"}"));
  EXPECT_EQ(get_printer_info(1, name.c_str()), c.ok ? 1 : 0);
  EXPECT_EQ(count_commands("T000002"), c.counterReads);
  std::vector<std::u16string> shown = message_texts();
  if (c.ok) {
    EXPECT_TRUE(shown.empty());
  } else {
    ASSERT_EQ(shown.size(), 1u);  // no "Communication error" after it
    EXPECT_EQ(shown[0], u"The firmware version of printer is too old.");
    EXPECT_EQ(count_commands("F20"), 0);
  }
  EXPECT_EQ(record()->info_state, 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, UiFirmware,
                         ::testing::Values(FirmwareCase{"5206", false, 0}, FirmwareCase{"5207", true, 0},
                                           FirmwareCase{"6000", true, 0}, FirmwareCase{"6001", true, 2}));

TEST_F(UiPrinter, ParallelPortHasNoSerialNumberMemoOrColourAdjust) {
  ASSERT_NO_FATAL_FAILURE(start(R"({"firmware": "6001", "serial": 999})", "LPT1:"));
  std::vector<UiPage> list = pages();
  EXPECT_EQ(list, (std::vector<UiPage>{PAGE_STANDARD, PAGE_COLORBALANCE, PAGE_MAINTENANCE, PAGE_STATUS}));
  EXPECT_EQ(record()->serial_number, 0);
  EXPECT_EQ(count_commands("R800000"), 0);
  EXPECT_EQ(count_commands("F20"), 0);
}

TEST_F(UiPrinter, PageListsFollowTheProcessHistory) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  const std::vector<UiPage> full{PAGE_STANDARD, PAGE_COLORBALANCE, PAGE_COLORADJUST, PAGE_MAINTENANCE, PAGE_STATUS};
  EXPECT_EQ(pages(), full);
  // An application's dialog asked for the size with an output size first.
  EXPECT_EQ(size_query(256), 256);
  EXPECT_EQ(size_query(0), 256);
  EXPECT_EQ(pages(), (std::vector<UiPage>{PAGE_STANDARD, PAGE_COLORBALANCE, PAGE_STATUS}));
  // Once the device sheet was shown the full list comes back.
  DEVICEPROPERTYHEADER dh{};
  dh.cbSize = sizeof(dh);
  dh.hPrinter = printer;
  dh.pszPrinterName = name.data();
  DWORD result = 0;
  std::vector<std::u16string> tabs;
  k72::sheet::Options options;
  options.shown = [&](HWND sheet, int) { tabs = k72::ui::view(GetDlgItem(sheet, IDC_PROPSHEET_TAB)).items; };
  EXPECT_EQ(k72::sheet::run(nullptr, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&dh), &result, options), 1);
  EXPECT_EQ(tabs, std::vector<std::u16string>{u"Version"});
  EXPECT_EQ(pages(), full);
  // The autoloader switch takes Color Adjust away.
  write_switch(SW_RQ30_ENABLE, "1");
  EXPECT_EQ(pages(), (std::vector<UiPage>{PAGE_STANDARD, PAGE_COLORBALANCE, PAGE_MAINTENANCE, PAGE_STATUS}));
}

TEST_F(UiPrinter, PrintToFileNeverTouchesThePort) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  write_switch(SW_PRINT_TO_FILE, "1");
  EXPECT_EQ(pages(), (std::vector<UiPage>{PAGE_STANDARD, PAGE_COLORBALANCE}));
  EXPECT_FALSE(fs::exists(state / "commands.log") && count_commands("R") > 0);
  // The preferences themselves: the Standard and Color Balance pages, still
  // without a printer read; the ribbon is chosen on the Standard page.
  std::vector<std::u16string> tabs;
  bool ribbonList = false;
  preferences([&](HWND sheet) {
    tabs = ui_test::UiPrinter::tabs(sheet);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    ribbonList = k72::ui::visible(GetDlgItem(page, 1023)) && !k72::ui::visible(GetDlgItem(page, 1031));
  });
  EXPECT_EQ(tabs, (std::vector<std::u16string>{u"Standard", u"Color Balance"}));
  EXPECT_TRUE(ribbonList);
  EXPECT_EQ(count_commands("R"), 0);
  EXPECT_TRUE(k72::ui::message_box_log().empty());
}

// Every read leaves the queue queued and not direct, however it found the
// queue and however the read ended; the queue's other attributes stay.
TEST_F(UiPrinter, EveryReadPutsTheQueueBackToQueued) {
  ASSERT_NO_FATAL_FAILURE(
      start(kUsbPrinter, "USB001", R"(, "faults": [{"command": "R020000", "nth": 2, "reply": "none"}])"));
  const DWORD other = PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_LOCAL;
  struct Case {
    DWORD before;
    int mode;
    bool ok;
  };
  const Case cases[] = {
      {PRINTER_ATTRIBUTE_QUEUED, 1, true},
      {PRINTER_ATTRIBUTE_DIRECT, 0, true},  // as a frame that never ended left it
      {PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT, 1, false},  // the second ribbon read gets no reply
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_NO_FATAL_FAILURE(set_attributes(other | c.before));
    ASSERT_EQ(attributes(), other | c.before);
    record()->info_state = 0;
    EXPECT_EQ(get_printer_info(c.mode, name.c_str()) != 0, c.ok);
    EXPECT_EQ(attributes(), other | PRINTER_ATTRIBUTE_QUEUED);
  }
  EXPECT_EQ(message_texts(), std::vector<std::u16string>{u"Communication error"});
  // Each direction sets its own bit and clears the other.
  SetPrinterDirect(name.c_str(), FALSE);
  EXPECT_EQ(attributes(), other | PRINTER_ATTRIBUTE_DIRECT);
  SetPrinterDirect(name.c_str(), TRUE);
  EXPECT_EQ(attributes(), other | PRINTER_ATTRIBUTE_QUEUED);
}

// A job the spooler holds back (paused while the printer was held, so it
// never started) keeps an exchange waiting past the limit other channels
// have, until the job is deleted; the command never reaches the printer.
TEST_F(UiPrinter, PausedJobKeepsTheExchangeWaitingUntilDeleted) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, name.c_str(), CHANNEL_POLL_UI)) << GetLastError();
  ASSERT_TRUE(SetJobW(admin, channel.JobId, 0, nullptr, JOB_CONTROL_PAUSE));
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_RESUME));
  std::atomic<int> outcome{-1};
  std::thread exchange([&] {
    BYTE reply[128];
    DWORD got = 0;
    outcome = exchange_command(channel.hPrinter, channel.hPort, channel.JobId, "R000000", nullptr, 0, reply, &got);
  });
  // Twice the other channels' limit, in platform time: still waiting.
  k72::sleep_platform_ms(2 * CHANNEL_PRINTING_WAIT_MAX);
  EXPECT_EQ(outcome.load(), -1);
  std::vector<BYTE> job(4096);
  DWORD needed = 0;
  ASSERT_TRUE(GetJobW(admin, channel.JobId, 1, job.data(), static_cast<DWORD>(job.size()), &needed));
  EXPECT_NE(reinterpret_cast<JOB_INFO_1W*>(job.data())->Status & JOB_STATUS_PAUSED, 0u);
  EXPECT_TRUE(SetJobW(admin, channel.JobId, 0, nullptr, JOB_CONTROL_DELETE));
  // Deleted, the exchange fails; the bound only keeps a fault from hanging.
  for (int i = 0; i < 600 && outcome.load() == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(outcome.load(), 0);
  if (outcome.load() == -1) {
    exchange.detach();
    ClosePrinter(admin);
    return;
  }
  exchange.join();
  close_printer_channel(&channel);
  ClosePrinter(admin);
  EXPECT_EQ(count_commands("R000000"), 0);
}

TEST_F(UiPrinter, QueuedJobShowsTheMessageAndOnlyTheVersionPage) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
  ASSERT_TRUE(SetPrinterW(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
  ClosePrinter(admin);
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"waiting"), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(pages(), std::vector<UiPage>{PAGE_VERSION});
  EXPECT_EQ(message_texts(),
            std::vector<std::u16string>{u"Printer information cannot be displayed because the print job is in the spooler."});
  EXPECT_EQ(count_queue_jobs(name.c_str()), 1);
  AbortPrinter(printer);
  EXPECT_EQ(count_commands("R"), 0);
}

TEST_F(UiPrinter, DocumentSheetShowsTheStatusOfTheRead) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  std::vector<std::u16string> shownTabs;
  std::u16string ribbon, firmware;
  ASSERT_EQ(preferences([&](HWND sheet) {
              shownTabs = tabs(sheet);
              HWND page = show_page(sheet, 4);
              ribbon = k72::ui::text(GetDlgItem(page, 1037));
              firmware = k72::ui::text(GetDlgItem(page, 1034));
            }),
            5);
  EXPECT_EQ(shownTabs, (std::vector<std::u16string>{u"Standard", u"Color Balance", u"Color Adjust", u"Maintenance",
                                                    u"Status"}));
  EXPECT_EQ(ribbon, u"Photo");
  EXPECT_EQ(firmware, u"60.01");
  EXPECT_EQ(record()->info_state, 0);  // the sheet's end clears it for the next sheet
}

TEST_F(UiPrinter, DeviceCapabilitiesByIndex) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  Uidata* p = record();
  p->paper_x = p->paper_y = 120;
  struct Case {
    WORD index;
    bool output;
    DWORD answer;
  };
  const Case cases[] = {
      {DC_FIELDS, false, PDM_DEFAULT_FIELDS},
      {DC_PAPERSIZE, true, 0},
      {DC_MINEXTENT, false, (100u << 16) | 100u},
      {DC_BINS, false, 0}, {DC_DUPLEX, false, 0}, {DC_BINNAMES, false, 0}, {DC_TRUETYPE, false, 0},
      {DC_COLLATE, false, 0}, {DC_MEDIAREADY, false, 0}, {DC_STAPLE, false, 0}, {DC_NUP, false, 0},
      {DC_SIZE, false, 220}, {DC_EXTRA, false, 36},
      {DC_VERSION, false, PDM_SPEC_VERSION}, {DC_DRIVER, false, PDM_DRIVER_VERSION},
      {DC_ENUMRESOLUTIONS, true, 1}, {DC_FILEDEPENDENCIES, true, 0},
      {DC_ORIENTATION, false, 90}, {DC_PERSONALITY, true, 1},
      {DC_PAPERS, false, 117}, {DC_PAPERNAMES, true, 117}, {0xFFFF, true, 117}, {0xFFFF, false, GDI_ERROR},
      {0xFFFE, true, 0}, {0xFFFE, false, GDI_ERROR}, {DC_MANUFACTURER, false, GDI_ERROR}, {200, false, GDI_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::vector<WCHAR> out(256, u'#');
    EXPECT_EQ(DrvDeviceCapabilities(printer, name.data(), c.index, c.output ? out.data() : nullptr, nullptr),
              c.answer);
    if (c.index == DC_PAPERSIZE) {
      auto* size = reinterpret_cast<POINT*>(out.data());
      EXPECT_EQ(size->x, 1200);
      EXPECT_EQ(size->y, 1200);
    }
    if (c.index == DC_PERSONALITY) {
      EXPECT_EQ(std::u16string(out.data()), u"K-72 Series");
    }
    if (c.index == DC_PAPERNAMES) {
      EXPECT_EQ(std::u16string(out.data()), u"Custom Size");
    }
    if (c.index == DC_FILEDEPENDENCIES) {
      EXPECT_EQ(out[0], 0);
    }
    if (c.index == DC_ENUMRESOLUTIONS) {
      EXPECT_EQ(reinterpret_cast<LONG*>(out.data())[0], 400);
    }
  }
  // Answers that come from the description.
  DWORD copies = DrvDeviceCapabilities(printer, name.data(), DC_COPIES, nullptr, nullptr);
  EXPECT_GE(copies, 1u);
  EXPECT_NE(copies, GDI_ERROR);
  EXPECT_EQ(DrvDeviceCapabilities(printer, name.data(), DC_COLORDEVICE, nullptr, nullptr), 1u);
  DWORD maxExtent = DrvDeviceCapabilities(printer, name.data(), DC_MAXEXTENT, nullptr, nullptr);
  EXPECT_EQ(maxExtent & 0xFFFF, 1200u);
  // Without printer information every index fails.
  EXPECT_EQ(DrvDeviceCapabilities(nullptr, name.data(), DC_ORIENTATION, nullptr, nullptr), GDI_ERROR);
}

TEST_F(UiPrinter, FirstConversionSeedsAndDefaultsAreBuilt) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  f_defaults_seeded = 0;
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 0xDEADBEEFu);
  PrinterDevmode dm{};
  LONG cb = sizeof(dm);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT)) << GetLastError();
  EXPECT_EQ(cb, 256);
  EXPECT_EQ(std::memcmp(dm.priv.Signature, "MDEP", 4), 0);
  EXPECT_EQ(std::u16string(dm.dm.dmDeviceName), name);
  EXPECT_EQ(f_defaults_seeded, 1);
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 0u);
  EXPECT_EQ(printer_dword(SV_OUTSIDE_DIAMETER), 1890u);
  EXPECT_EQ(printer_dword(SV_ADJUST_CYAN), 100u);
  EXPECT_EQ(record()->paper_x, 120);
  EXPECT_EQ(record()->cur_media.insideDiameter, 21);
  // Too small a buffer: the size needed.
  cb = 100;
  EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(cb, 256);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A printer that does not exist gets no default.
  cb = sizeof(dm);
  EXPECT_FALSE(DrvConvertDevMode(const_cast<LPWSTR>(u"no such printer"), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // An old-size devmode converted into the driver's layout.
  PrinterDevmode in = dm;
  in.dm.dmSize = DEVMODE_SIZE_0400;
  in.dm.dmDriverExtra = 0;
  in.dm.dmCopies = 3;
  PrinterDevmode conv = dm;
  cb = sizeof(conv);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), &in.dm, &conv.dm, &cb, CDM_CONVERT)) << GetLastError();
  EXPECT_EQ(conv.dm.dmCopies, 3);
  EXPECT_EQ(conv.dm.dmSize, 220);
}

// A first conversion whose printer cannot be opened to administer seeds
// nothing and leaves the flag clear, so the next good conversion seeds.
TEST_F(UiPrinter, RefusedFirstConversionLeavesTheSeedingToTheNext) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  f_defaults_seeded = 0;
  PrinterDevmode dm{};
  LONG cb = sizeof(dm);
  EXPECT_FALSE(DrvConvertDevMode(const_cast<LPWSTR>(u"K72 ui missing"), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(f_defaults_seeded, 0);
  EXPECT_EQ(printer_dword(SV_OUTSIDE_DIAMETER), 0xDEADBEEFu);
  auto restart_spooler = [&] {
    ClosePrinter(printer);
    printer = nullptr;
    std::string error;
    ASSERT_TRUE(spooler.stop());
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr)) << GetLastError();
  };
  if (::geteuid() != 0) {
    // An existing printer that this user may only print on (an
    // administrators list without us): the conversion answers, nothing is
    // seeded. The superuser administers every printer, so it skips this.
    root.set_admins({"k72-nobody-else"});
    ASSERT_NO_FATAL_FAILURE(restart_spooler());
    cb = sizeof(dm);
    EXPECT_TRUE(DrvConvertDevMode(name.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT)) << GetLastError();
    EXPECT_EQ(f_defaults_seeded, 0);
    EXPECT_EQ(printer_dword(SV_OUTSIDE_DIAMETER), 0xDEADBEEFu);
    fs::remove(root.path() / "admins");
    ASSERT_NO_FATAL_FAILURE(restart_spooler());
  }
  cb = sizeof(dm);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT)) << GetLastError();
  EXPECT_EQ(f_defaults_seeded, 1);
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 0u);
  EXPECT_EQ(printer_dword(SV_OUTSIDE_DIAMETER), 1890u);
}

// The older printer-properties entry point shows the device sheet (the
// Version page), reads nothing from the printer, and is TRUE after OK only.
TEST_F(UiPrinter, PrinterPropertiesShowsTheDeviceSheet) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  EXPECT_FALSE(entry::PrinterProperties(nullptr, nullptr));  // no printer name: no sheet
  struct Case {
    int button;
    BOOL result;
  };
  const Case cases[] = {{IDOK, TRUE}, {IDCANCEL, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::atomic<int> result{-1};
    std::thread runner([&] { result = entry::PrinterProperties(nullptr, printer); });
    HWND sheet = nullptr;
    for (int i = 0; i < 30000 && !sheet && result.load() == -1; ++i) {
      sheet = k72::ui::find_window(u"Properties");
      if (!sheet) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sheet == nullptr) {
      ADD_FAILURE() << "no sheet shown";
      for (HWND w : k72::ui::top_windows()) k72::ui::close(w);
      runner.join();
      continue;
    }
    EXPECT_EQ(k72::ui::view(GetDlgItem(sheet, IDC_PROPSHEET_TAB)).items, std::vector<std::u16string>{u"Version"});
    EXPECT_TRUE(k72::ui::click(GetDlgItem(sheet, c.button)));
    runner.join();
    EXPECT_EQ(result.load(), c.result);
  }
  EXPECT_EQ(record()->device_sheet_shown, 1);
  EXPECT_EQ(std::u16string(record()->printer_name), name);
  EXPECT_EQ(count_commands("R"), 0);
}

TEST_F(UiPrinter, PrintTimeCheckAgainstTheForm) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  PrinterDevmode dm{};
  LONG cb = sizeof(dm);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
  auto user_size = [&](short tenths, bool keepFormName) {
    PrinterDevmode d = dm;
    d.dm.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (!keepFormName) d.dm.dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
    d.dm.dmPaperSize = DMPAPER_USER;
    d.dm.dmPaperWidth = d.dm.dmPaperLength = tenths;
    return d;
  };
  // The printer's stored form: empty name for a custom size of mm x mm.
  auto set_printer_form = [&](const char16_t* formName, LONG mm) {
    InstalledForm form{};
    lstrcpynW(form.wName, formName, 32);
    form.size = {mm * 1000, mm * 1000};
    form.imageableArea = {0, 0, mm * 1000, mm * 1000};
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &all));
    EXPECT_EQ(SetPrinterDataW(admin, const_cast<LPWSTR>(u"InstalledForm"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&form), sizeof(form)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
  };
  struct Case {
    const char* what;
    PrinterDevmode job;
    LONG customFormMm;   // 0: the printer's form is the 120 mm disc
    const char16_t* text;  // nullptr: printable
  } cases[] = {
      {"the driver default", dm, 0, nullptr},
      // The user size replaces the form on the validated devmode, so the
      // form name the job still carries does not make it printable.
      {"100 mm user size still naming CD-R", user_size(1000, true), 0, u"cannot be printed on the form"},
      {"100 mm user size", user_size(1000, false), 0, u"cannot be printed on the form \"Custom Size\""},
      // A size beyond the device is dropped by the validation: the job
      // prints on the default disc, as the driver will print it.
      {"130 mm user size on a 120 mm device", user_size(1300, false), 0, nullptr},
      {"100 mm on a custom 80 mm form", user_size(1000, false), 80, u"\"Custom Size\" does not fit"},
      {"80 mm on a custom 80 mm form", user_size(800, false), 80, nullptr},
      {"60 mm on a custom 80 mm form", user_size(600, true), 80, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(set_printer_form(c.customFormMm ? u"" : u"CD-R", c.customFormMm ? c.customFormMm : 120));
    WCHAR text[128] = {};
    DEVQUERYPRINT_INFO q{};
    q.cbSize = sizeof(q);
    q.hPrinter = printer;
    q.pDevMode = &c.job.dm;
    q.pszErrorStr = text;
    q.cchErrorStr = 128;
    if (c.text == nullptr) {
      EXPECT_TRUE(DevQueryPrintEx(&q)) << k72::to_utf8(text);
      EXPECT_EQ(q.cchNeeded, 0u);
    } else {
      EXPECT_FALSE(DevQueryPrintEx(&q));
      EXPECT_NE(std::u16string(text).find(c.text), std::u16string::npos) << k72::to_utf8(text);
      EXPECT_EQ(q.cchNeeded, std::u16string(text).size() + 1);
    }
  }

  WCHAR text[128];
  DEVQUERYPRINT_INFO q{};
  q.cbSize = sizeof(q);
  q.hPrinter = printer;
  q.pszErrorStr = text;
  q.cchErrorStr = 128;
  EXPECT_FALSE(DevQueryPrintEx(&q));
  EXPECT_EQ(std::u16string(text), u"The document has no print settings.");
}

// Every default devmode handed out carries its own printer's name, also
// after a conversion for another printer in the same process.
TEST_F(UiPrinter, DefaultDevmodesCarryTheirOwnPrinterName) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  const std::u16string other = u"Beta K-72";
  k72::spooler::Queue queue;
  queue.name = k72::to_utf8(other);
  queue.port = "USB001";
  queue.monitor = "vorn_dralo_mn";
  ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
  auto out_default = [&] {
    PrinterDevmode out{};
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = printer;
    h.pszPrinterName = name.data();
    h.pdmOut = &out.dm;
    h.cbOut = sizeof(out);
    h.fMode = DM_OUT_DEFAULT;
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), 1);
    return std::u16string(out.dm.dmDeviceName);
  };
  auto converted = [&](const std::u16string& printerName) {
    PrinterDevmode dm{};
    LONG cb = sizeof(dm);
    EXPECT_TRUE(DrvConvertDevMode(const_cast<LPWSTR>(printerName.c_str()), nullptr, &dm.dm, &cb, CDM_DRIVER_DEFAULT));
    return std::u16string(dm.dm.dmDeviceName);
  };
  EXPECT_EQ(out_default(), name);
  EXPECT_EQ(converted(other), other);
  EXPECT_EQ(out_default(), name);
  EXPECT_EQ(converted(name), name);
  EXPECT_EQ(converted(other), other);
}

TEST_F(UiPrinter, FileOutFromTheDocumentStart) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  // Without a size query in this process nothing is written.
  DOCINFOW doc{sizeof(DOCINFOW), u"doc", u"/tmp/out.prn", nullptr, 0};
  DOCINFOW* pdoc = &doc;
  EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOCPRE, sizeof(pdoc), &pdoc, 0, nullptr), 1);
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 0xDEADBEEFu);

  size_query(0);
  struct Case {
    const char16_t* output;
    DWORD flag;
  };
  const Case cases[] = {{u"C:\\labels\\disc.prn", 1}, {u"USB001", 0}, {u"LPT1:", 0}, {u"Ne00:", 0},
                        {u"USB101", 1},               {nullptr, 0},  {u"FILE.PRN", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output ? k72::to_utf8(c.output) : "none");
    doc.lpszOutput = c.output;
    EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOCPRE, sizeof(pdoc), &pdoc, 0, nullptr), 1);
    EXPECT_EQ(printer_dword(SV_FILE_OUT), c.flag);
  }
  // Other events change nothing.
  doc.lpszOutput = u"C:\\x.prn";
  EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTPAGE, sizeof(pdoc), &pdoc, 0, nullptr), 1);
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 1u);
  // No document information: the printer.
  EXPECT_EQ(DrvDocumentEvent(printer, nullptr, DOCUMENTEVENT_STARTDOCPRE, 0, nullptr, 0, nullptr), 1);
  EXPECT_EQ(printer_dword(SV_FILE_OUT), 0u);
}

TEST_F(UiPrinter, MissingReplyEndsTheReadWithCommunicationError) {
  ASSERT_NO_FATAL_FAILURE(
      start(kUsbPrinter, "USB001", R"(, "faults": [{"command": "R020000", "nth": 0, "reply": "none"}])"));
  EXPECT_FALSE(get_printer_info(1, name.c_str()));
  EXPECT_EQ(message_texts(), std::vector<std::u16string>{u"Communication error"});
  Uidata* p = record();
  EXPECT_STREQ(p->fw_version, "6001");  // decoded before the failure, kept
  EXPECT_EQ(p->info_state, 1);
  EXPECT_EQ(count_commands("R030000"), 0);
  // The sheet then offers the Version page only.
  p->info_state = 0;
  k72::ui::clear_message_box_log();
  EXPECT_EQ(pages(), std::vector<UiPage>{PAGE_VERSION});
}

TEST_F(UiPrinter, DevmodeRequestsWithoutASheet) {
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  PrinterDevmode in{};
  LONG cb = sizeof(in);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, &in.dm, &cb, CDM_DRIVER_DEFAULT));
  in.dm.dmCopies = 4;
  struct Case {
    DWORD mode;
    bool written;
  };
  const Case cases[] = {
      {DM_IN_BUFFER | DM_OUT_BUFFER, true},
      {DM_OUT_DEFAULT, true},
      {DM_IN_BUFFER, false},
      {DM_IN_BUFFER | DM_OUT_BUFFER | DM_NOPERMISSION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<BYTE> out(sizeof(PrinterDevmode), 0xEE);
    DOCUMENTPROPERTYHEADER h{};
    h.cbSize = sizeof(h);
    h.hPrinter = printer;
    h.pszPrinterName = name.data();
    h.pdmIn = &in.dm;
    h.pdmOut = reinterpret_cast<PDEVMODEW>(out.data());
    h.cbOut = static_cast<DWORD>(out.size());
    h.fMode = c.mode;
    EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), 1);
    auto* dm = reinterpret_cast<PrinterDevmode*>(out.data());
    if (c.written) {
      EXPECT_EQ(dm->dm.dmCopies, 4);
      EXPECT_EQ(dm->dm.dmSize, 220);
      EXPECT_EQ(std::memcmp(dm->priv.Signature, "MDEP", 4), 0);
    } else {
      EXPECT_EQ(out[0], 0xEE);
    }
  }
  // An output too small for the copy is left alone.
  std::vector<BYTE> small(100, 0xEE);
  DOCUMENTPROPERTYHEADER sh{};
  sh.cbSize = sizeof(sh);
  sh.hPrinter = printer;
  sh.pdmIn = &in.dm;
  sh.pdmOut = reinterpret_cast<PDEVMODEW>(small.data());
  sh.cbOut = static_cast<DWORD>(small.size());
  sh.fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&sh)), -1);
  EXPECT_EQ(small[0], 0xEE);
  // The size request: 256 whatever the printer, with the header's size set.
  DOCUMENTPROPERTYHEADER h{};
  h.cbSize = sizeof(h);
  h.hPrinter = nullptr;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&h)), 256);
  EXPECT_EQ(h.cbOut, 256u);
}

// The preferences tool loads the DLL as a print dialog would and saves each
// page; skipped where the Qt backend is not built.
TEST_F(UiPrinter, PrefsToolSavesEveryPage) {
  fs::path build = std::getenv("K72_BUILD_DIR") ? std::getenv("K72_BUILD_DIR") : ".";
  if (!fs::exists(build / "lib" / "libk72ui_qt.so")) GTEST_SKIP() << "no Qt backend";
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  fs::path shots = root.path() / "shots";
  std::string command = (build / "bin" / "k72prefs").string() + " --screenshot " + shots.string() + " '" +
                        k72::to_utf8(name) + "' > " + (root.path() / "prefs.out").string() + " 2>&1";
  auto output = [&] {
    std::ifstream in(root.path() / "prefs.out");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(std::system(command.c_str()), 0) << output();
  for (const char* page : {"preferences-1-Standard.png", "preferences-2-Color_Balance.png",
                           "preferences-3-Color_Adjust.png", "preferences-4-Maintenance.png",
                           "preferences-5-Status.png"})
    EXPECT_TRUE(fs::exists(shots / page)) << page;
  command = (build / "bin" / "k72prefs").string() + " --printer-properties --screenshot " + shots.string() + " '" +
            k72::to_utf8(name) + "' >> " + (root.path() / "prefs.out").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << output();
  EXPECT_TRUE(fs::exists(shots / "properties-1-Version.png"));
  EXPECT_EQ(count_commands("R010000"), 1);  // the preferences read the printer, the properties do not
  // Each picture is the whole sheet: the frame around its largest page, title
  // bar included. Both pages are of the standard size (252 x 216 dialog
  // units, some 380 x 350 pixels at least), so both sheets come out the same
  // size; drawn text and controls give many colours.
  const auto status = k72test::read_png(shots / "preferences-5-Status.png");
  const auto version = k72test::read_png(shots / "properties-1-Version.png");
  for (const auto& shot : {status, version}) {
    EXPECT_GE(shot.width, 380);
    EXPECT_GE(shot.height, 350);
    EXPECT_LE(shot.width, 4000);
    EXPECT_LE(shot.height, 4000);
    EXPECT_GT(shot.colours, 16u);
  }
  EXPECT_EQ(status.width, version.width);
  EXPECT_EQ(status.height, version.height);
  std::string missing = (build / "bin" / "k72prefs").string() + " 'no such queue' >/dev/null 2>&1";
  EXPECT_NE(std::system(missing.c_str()), 0);
}

}  // namespace
