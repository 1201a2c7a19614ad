// The device context, its capability records and its page surface, on a
// queue of a real spooler with the built driver data file and the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine_objects.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72b_dr.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"

namespace {

namespace fs = std::filesystem;

// The same name is spelled as a narrow string where SetUp adds the queue; the two must match,
// since OpenPrinterW looks the queue up by this one.
constexpr const char16_t* kQueue = u"K72 device";

// Each test gets its own temp root, spooler, queue and enabled driver. A test calls enable() for a
// device context, then surface() for its page if it needs one, and TearDown releases whatever
// devices_ has recorded. Queue settings are changed through set_dword and reach the driver through
// the spooler, so a value written before enable() or surface() is what that call finds.
class DriverDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root comes first because the spooler and the output file both live under its path.
    root_.emplace();
    WCHAR path[MAX_PATH];
    for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
      ASSERT_EQ(SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    spooler_.emplace(root_->path());
    std::string error;
    ASSERT_TRUE(spooler_->start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({"FILE1:", "file", (root_->path() / "out.prn").string()}), 0u);
    ASSERT_EQ(k72::spooler::add_queue({"K72 device", "FILE1:", "", "", 0, 0, 0}), 0u);
    std::u16string name = kQueue;
    // Full access is asked for because set_dword writes printer data through this handle.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all)) << GetLastError();
    // The entry point is called by hand, attach before DrvEnableDriver, as a loader would do it;
    // TearDown undoes the two in reverse.
    DllEntryPoint(nullptr, DLL_PROCESS_ATTACH, nullptr);
    DRVENABLEDATA ded{};
    ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof ded, &ded));
  }
  void TearDown() override {
    // Teardown runs from the inside out: surface, device context, engine device, then the driver
    // itself. A null hsurf means that no surface was made, so there is none to disable.
    for (auto& d : devices_) {
      if (d.hsurf) DrvDisableSurface(d.dhpdev);
      DrvDisablePDEV(d.dhpdev);
      k72::gdi::remove_device(d.hdev);
    }
    DrvDisableDriver();
    DllEntryPoint(nullptr, DLL_PROCESS_DETACH, nullptr);
    // The handle is closed while the spooler still runs, and the root goes last because the
    // spooler was started on it. The handle is null if SetUp stopped before opening it, as gtest
    // runs TearDown even then.
    if (printer_) ClosePrinter(printer_);
    spooler_.reset();
    root_.reset();
  }

  // A plain set of handles that is copied freely: the test holds one copy and devices_ another, so
  // a change to one does not reach the other.
  struct Opened {
    DHPDEV dhpdev = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    // The handle is the driver's own device structure, which lets tests look at its internal state
    // directly.
    PPDEV pdev() const { return reinterpret_cast<PPDEV>(dhpdev); }
  };

  // DrvEnablePDEV and DrvCompletePDEV as the engine calls them.
  std::optional<Opened> enable(const DEVMODEW* dm = nullptr, const char16_t* device = kQueue, ULONG cjCaps = 0,
                               void* caps = nullptr, ULONG cjDevInfo = 0, void* devinfo = nullptr) {
    // The engine device is registered before the driver is called because DrvEnablePDEV takes its
    // HDEV. If the driver refuses, the registration is taken back and nothing enters devices_, so
    // TearDown sees only complete devices. Tests read GetLastError after a refusal, so the cleanup
    // here must leave that value alone.
    auto engine_device = std::make_shared<k72::gdi::Device>();
    HDEV hdev = k72::gdi::add_device(engine_device);
    std::u16string name = device;
    DHPDEV dhpdev = DrvEnablePDEV(const_cast<DEVMODEW*>(dm), nullptr, 0, nullptr, cjCaps, static_cast<ULONG*>(caps),
                                  cjDevInfo, static_cast<DEVINFO*>(devinfo), hdev, name.data(), printer_);
    if (!dhpdev) {
      k72::gdi::remove_device(hdev);
      return std::nullopt;
    }
    engine_device->dhpdev = dhpdev;
    DrvCompletePDEV(dhpdev, hdev);
    devices_.push_back({dhpdev, hdev, nullptr});
    // The caller gets a copy, which stays valid when later calls make the vector grow.
    return devices_.back();
  }
  SURFOBJ* surface(Opened& d) {
    d.hsurf = DrvEnableSurface(d.dhpdev);
    // The handle is also stored in the fixture's record, found by dhpdev, because d is the test's
    // copy and TearDown would otherwise never disable the surface.
    for (auto& o : devices_)
      if (o.dhpdev == d.dhpdev) o.hsurf = d.hsurf;
    return d.hsurf ? EngLockSurface(d.hsurf) : nullptr;
  }
  // An ASSERT in a helper ends only the helper: the test is marked failed but its body goes on.
  void set_dword(const char16_t* name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", name, REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                                sizeof value),
              ERROR_SUCCESS);
  }
  // Gives no value when the entry is absent, does not fit a DWORD or has another type.
  // GetPrinterDataW reads the same PrinterDriverData key that set_dword writes.
  std::optional<DWORD> get_dword(const char16_t* name) {
    DWORD type = 0, value = 0, needed = 0;
    std::u16string n = name;
    if (GetPrinterDataW(printer_, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      return std::nullopt;
    return value;
  }

  std::optional<k72test::TempRoot> root_;
  std::optional<k72test::SpoolerProcess> spooler_;
  HANDLE printer_ = nullptr;
  std::vector<Opened> devices_;
};

TEST_F(DriverDevice, CapabilitiesDescribeTheDiscAndSeedItsGeometry) {
  // Nothing is stored before the first device context; the values read back below were written
  // while it was being enabled.
  EXPECT_FALSE(get_dword(u"OutsideDiameter"));
  GDIINFO gdi;
  DEVINFO devinfo;
  // The filler makes the zero check further down meaningful: a field the driver skipped would
  // still hold 0xCD bytes.
  std::memset(&gdi, 0xCD, sizeof gdi);
  auto d = enable(nullptr, kQueue, sizeof gdi, &gdi, sizeof devinfo, &devinfo);
  ASSERT_TRUE(d) << GetLastError();
  // At 400 dots per inch, 1890 dots are 1890 / 400 * 25.4 = 120 mm, the size reported in
  // ulHorzSize; 331 dots come to about 21 mm and 1260 to 80 mm.
  EXPECT_EQ(get_dword(u"OutsideDiameter"), 1890u);
  EXPECT_EQ(get_dword(u"InsideDiameter"), 331u);
  EXPECT_EQ(get_dword(u"OutsideDiameter80"), 1260u);

  EXPECT_EQ(gdi.ulVersion, 0x500u);
  EXPECT_EQ(gdi.ulTechnology, static_cast<ULONG>(DT_RASPRINTER));
  EXPECT_EQ(gdi.ulHorzRes, 1890u);
  EXPECT_EQ(gdi.ulVertRes, 1890u);
  EXPECT_EQ(gdi.szlPhysSize.cx, 1890);
  EXPECT_EQ(gdi.szlPhysSize.cy, 1890);
  EXPECT_EQ(gdi.ulHorzSize, 120u);
  EXPECT_EQ(gdi.ulVertSize, 120u);
  EXPECT_EQ(gdi.ulLogPixelsX, 400u);
  EXPECT_EQ(gdi.ulAspectX, 400u);
  // The diagonal of 400 by 400 is 565.7, rounded to 566.
  EXPECT_EQ(gdi.ulAspectXY, 566u);
  EXPECT_EQ(gdi.cBitsPixel, 24u);
  EXPECT_EQ(gdi.cPlanes, 1u);
  EXPECT_EQ(gdi.ulDevicePelsDPI, 400u);
  EXPECT_EQ(gdi.ulPrimaryOrder, 4u);
  EXPECT_EQ(gdi.ulHTOutputFormat, 2u);
  EXPECT_EQ(gdi.flHTFlags, 2u);
  EXPECT_EQ(gdi.denStyleStep, 16);
  EXPECT_EQ(gdi.ulPhysicalPixelGamma, 0u);  // the rest is zero
  EXPECT_EQ(std::memcmp(&gdi.ciDevice, &d->pdev()->pPlotGPC->ci, sizeof gdi.ciDevice), 0);

  EXPECT_EQ(devinfo.iDitherFormat, static_cast<ULONG>(BMF_24BPP));
  EXPECT_EQ(devinfo.cFonts, 0u);
  EXPECT_EQ(devinfo.flGraphicsCaps, 0u);
  EXPECT_NE(devinfo.hpalDefault, nullptr);
  EXPECT_EQ(devinfo.hpalDefault, d->pdev()->hPalDefault);
  // No devmode was passed in, so colour and the queue's name come from the driver's own defaults.
  EXPECT_EQ(d->pdev()->PlotDM.dm.dmColor, DMCOLOR_COLOR);
  EXPECT_EQ(std::u16string(d->pdev()->PlotDM.dm.dmDeviceName), kQueue);
}

// The first call gives a complete record to compare with. The second offers only 200 bytes for
// GDIINFO, and 16 more than a DEVINFO needs; the 0xCD bytes past both limits must survive, so
// neither a short nor an oversized buffer is written beyond the record.
TEST_F(DriverDevice, RecordsAreCutToTheCallersBuffer) {
  GDIINFO full;
  ASSERT_TRUE(enable(nullptr, kQueue, sizeof full, &full));
  std::vector<BYTE> caps(sizeof(GDIINFO), 0xCD);
  std::vector<BYTE> info(sizeof(DEVINFO) + 16, 0xCD);
  ASSERT_TRUE(enable(nullptr, kQueue, 200, caps.data(), static_cast<ULONG>(info.size()), info.data()));
  EXPECT_EQ(std::memcmp(caps.data(), &full, 200), 0);
  EXPECT_EQ(std::vector<BYTE>(caps.begin() + 200, caps.end()), std::vector<BYTE>(sizeof(GDIINFO) - 200, 0xCD));
  EXPECT_EQ(std::vector<BYTE>(info.end() - 16, info.end()), std::vector<BYTE>(16, 0xCD));
  EXPECT_EQ(reinterpret_cast<DEVINFO*>(info.data())->iDitherFormat, static_cast<ULONG>(BMF_24BPP));
}

TEST_F(DriverDevice, DevmodeScaleSetsTheLogicalResolution) {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmSpecVersion = 0x0401;
  dm.dmFields = DM_SCALE;
  dm.dmScale = 50;
  GDIINFO gdi;
  ASSERT_TRUE(enable(&dm, kQueue, sizeof gdi, &gdi));
  // 400 dots per inch at 50 percent gives 400 * 50 / 100 = 200.
  EXPECT_EQ(gdi.ulLogPixelsX, 200u);
  EXPECT_EQ(gdi.ulLogPixelsY, 200u);
  EXPECT_EQ(gdi.ulHorzRes, 1890u);  // the page stays the disc
}

TEST_F(DriverDevice, ResetOnlyToTheSameDevice) {
  DEVMODEW one{}, two{};
  for (DEVMODEW* dm : {&one, &two}) {
    dm->dmSize = sizeof *dm;
    dm->dmSpecVersion = 0x0401;
    dm->dmFields = DM_COPIES;
  }
  one.dmCopies = 1;
  two.dmCopies = 3;
  auto a = enable(&one);
  auto b = enable(&two);
  // Same devmode and printer handle as the first device; the device name is what sets it apart,
  // and it is enough for the reset to be refused.
  auto other = enable(&one, u"Another K-72");
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(b->pdev()->PlotDM.dm.dmCopies, 3);
  EXPECT_TRUE(DrvResetPDEV(a->dhpdev, b->dhpdev));
  // Cleared so that the code checked below can only come from the refused reset.
  SetLastError(0);
  EXPECT_FALSE(DrvResetPDEV(a->dhpdev, other->dhpdev));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DriverDevice, NoDeviceWithoutItsDescription) {
  // Drivers whose data file is missing or is not a description.
  const fs::path files[] = {root_->path() / "missing.dat", root_->write_file("garbage.dat", std::string(300, 'x'))};
  // Each bad file gets a driver and a queue of its own, so the second round cannot pick up
  // anything registered by the first.
  for (size_t i = 0; i < std::size(files); ++i) {
    const std::string driver = "Broken K-72 " + std::to_string(i), queue = "Broken queue " + std::to_string(i);
    std::u16string name = k72::to_utf16(driver), env = u"Windows NT x86", path = u"/nowhere/k72b_dr.so";
    std::u16string data = k72::to_utf16(files[i].string()), config = u"/nowhere/k72b_ui.so";
    DRIVER_INFO_2W di{3, name.data(), env.data(), path.data(), data.data(), config.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
    ASSERT_EQ(k72::spooler::add_queue({queue, "FILE1:", driver, "", 0, 0, 0}), 0u);
    std::u16string queue_name = k72::to_utf16(queue);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(queue_name.data(), &h, nullptr));
    GDIINFO gdi;
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi), 0, nullptr,
                            nullptr, queue_name.data(), h),
              nullptr)
        << files[i];
    ClosePrinter(h);
  }
  // No driver information at all.
  EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                          reinterpret_cast<HANDLE>(0x77)),
            nullptr);
}

TEST_F(DriverDevice, PageBitmapFollowsTheDiameterOfEachDeviceContext) {
  struct Case {
    DWORD diameter;
  } cases[] = {{1890}, {1500}, {2040}};
  for (const Case& c : cases) {
    // The first case writes nothing and so runs on the diameter the driver seeds itself. It has to
    // stay first, because the later cases leave their value in the queue.
    if (c.diameter != 1890) set_dword(u"OutsideDiameter", c.diameter);
    auto d = enable();
    ASSERT_TRUE(d) << c.diameter;
    SURFOBJ* so = surface(*d);
    ASSERT_NE(so, nullptr) << c.diameter;
    const LONG side = static_cast<LONG>(c.diameter);
    EXPECT_EQ(so->sizlBitmap.cx, side);
    EXPECT_EQ(so->sizlBitmap.cy, side);
    // 1890 is the telling case: 3 * 1890 = 5670 is not a multiple of 4, so a bitmap padded to
    // DWORD rows would have 5672 here.
    EXPECT_EQ(so->lDelta, 3 * side);  // no padding
    EXPECT_EQ(so->pvScan0, so->pvBits);  // top-down
    EXPECT_EQ(so->iBitmapFormat, static_cast<ULONG>(BMF_24BPP));
    EXPECT_EQ(so->dhpdev, d->dhpdev);
  }
}

TEST_F(DriverDevice, PagesWiderThanThePlanesAreRefused) {
  // 2041 is one dot more than the widest page accepted in the test above; 0 is the other end.
  for (DWORD diameter : {2041u, 0u}) {
    set_dword(u"OutsideDiameter", diameter);
    SetLastError(0);
    EXPECT_FALSE(enable()) << diameter;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << diameter;
  }
  // Changed after the device was made: its surface is refused as cleanly.
  set_dword(u"OutsideDiameter", 1890);
  auto d = enable();
  ASSERT_TRUE(d);
  // The diameter was good when the device was enabled, so the refusal shows that it is read again
  // when the surface is made.
  set_dword(u"OutsideDiameter", 4000);
  EXPECT_EQ(surface(*d), nullptr);
  EXPECT_EQ(d->pdev()->hsurf, nullptr);
}

TEST_F(DriverDevice, PageStartsWhiteAndIsRecordedAsSent) {
  set_dword(u"OutsideDiameter", 7);
  // 7 dots is below the size check of a real disc, but a fine page.
  auto d = enable();
  ASSERT_TRUE(d);
  SURFOBJ* so = surface(*d);
  ASSERT_NE(so, nullptr);
  // Dirty the bitmap first, so that the white found after DrvStartPage must have been painted by
  // the driver.
  std::memset(so->pvBits, 0x12, so->cjBits);
  ASSERT_TRUE(DrvStartDoc(so, nullptr, 1));
  ASSERT_TRUE(DrvStartPage(so));
  auto* bits = static_cast<BYTE*>(so->pvBits);
  EXPECT_EQ(std::vector<BYTE>(bits, bits + so->cjBits), std::vector<BYTE>(so->cjBits, 0xFF));
  // The page has 7 * 7 * 3 = 147 bytes, and multiples of 7 do not repeat modulo 256 within that
  // range, so every byte is distinct and a swapped channel or shifted row shows up.
  for (ULONG i = 0; i < so->cjBits; ++i) bits[i] = static_cast<BYTE>(i * 7);

  fs::create_directories(root_->path() / "driver-pages");
  // No copies: the page is recorded and nothing goes to the (file) printer.
  d->pdev()->PlotDM.dm.dmCopies = 0;
  ASSERT_TRUE(DrvSendPage(so));
  EXPECT_EQ(d->pdev()->pvPageBits, so->pvScan0);
  EXPECT_EQ(d->pdev()->lPageDelta, 21);
  EXPECT_EQ(d->pdev()->cxPage, 7);
  EXPECT_EQ(d->pdev()->cyPage, 7);
  std::ifstream in(root_->path() / "driver-pages" / "page-1.ppm", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string file((std::istreambuf_iterator<char>(in)), {});
  const std::string header = "P6\n# stride 21\n# copies 0\n7 7\n255\n";
  ASSERT_EQ(file.substr(0, header.size()), header);
  ASSERT_EQ(file.size(), header.size() + 147);
  for (ULONG i = 0; i < 147; i += 3) {  // RGB in the file, BGR in the surface
    EXPECT_EQ(static_cast<BYTE>(file[header.size() + i]), bits[i + 2]);
    EXPECT_EQ(static_cast<BYTE>(file[header.size() + i + 2]), bits[i]);
  }
  // Sending again without a new DrvStartPage still counts as a page and gets the next file number.
  ASSERT_TRUE(DrvSendPage(so));
  EXPECT_TRUE(fs::exists(root_->path() / "driver-pages" / "page-2.ppm"));
  EXPECT_TRUE(DrvEndDoc(so, 0));
}

}  // namespace
