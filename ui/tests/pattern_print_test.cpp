// The test patterns printed through the spooler, the driver and the
// language monitor on the printer emulator: the driver's test-pattern mode
// turns each mask into full-strength planes, whatever the colour balance.
// With K72_PATTERN_PRINTS_OUT set, the emulator's pictures are copied
// there (pattern-0.png ... colour-chart.png; docs/print-*.png are these).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "install.h"
#include "k72/gdi_text.h"
#include "k72/paths.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "k72test/emulator_process.h"
#include "k72test/png_summary.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "pattern_image.h"
#include "von.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPageLeft = 75, kPageTop = 79;  // where the driver places a 1890-pixel page in its raster

class PatternPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_FALSE(colourpack::install_package(colourpack::built_package_dir(), error).empty()) << error;
    auto programData = k72::to_host_path(k72::program_data_dir());
    ASSERT_TRUE(programData);
    fs::create_directories(*programData);
    VON_Init();
    CI_GetColoriniInfo();
    InitDeviceDescriptionCache();
    fs::path sock = root.path() / "emu.sock";
    state = root.path() / "emu-state";
    fs::path scenario = root.write_file(
        "scenario.json", R"({"printer": {"firmware": "6001", "serial": 5, "ribbon": {"type": 1, "kind": 1}}})");
    ASSERT_TRUE(emulator.start(sock, state, scenario, &error)) << error;
    ASSERT_TRUE(spooler.start(&error)) << error;
    ASSERT_EQ(k72::spooler::add_port({"USB001", "socket", sock.string()}), 0u);
    k72::spooler::Queue queue;
    queue.name = k72::to_utf8(name);
    queue.port = "USB001";
    queue.monitor = "vorn_dralo_mn";
    ASSERT_EQ(k72::spooler::add_queue(queue), 0u);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &all));
    hPatternSemaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    ASSERT_TRUE(init_pattern_image());
    record = UID_GetNodeAddress(name.c_str());
    lstrcpynW(record->colour_package, K72_DEFAULT_COLOR_PACKAGE, 16);
  }
  void TearDown() override {
    free_pattern_image();
    CloseHandle(hPatternSemaphore);
    hPatternSemaphore = nullptr;
    if (printer) ClosePrinter(printer);
    CI_FreeColoriniInfo();
    DestroyDeviceDescriptionCache();
    k72::gdi::release_font_caches();
  }
  void set_dword(LPCWSTR value, DWORD data) {
    SetPrinterDataW(printer, const_cast<LPWSTR>(value), REG_DWORD, reinterpret_cast<LPBYTE>(&data), 4);
  }
  DWORD dword(LPCWSTR value) {
    DWORD type = 0, data = 0xDEADBEEF, needed = 0;
    GetPrinterDataW(printer, const_cast<LPWSTR>(value), &type, reinterpret_cast<LPBYTE>(&data), 4, &needed);
    return data;
  }
  // The emulator's picture of print number n, once it is there.
  k72test::PngSummary print(int n, const char* keep_as) {
    char file[16];
    std::snprintf(file, sizeof file, "%04d.png", n);
    fs::path png = state / "prints" / file;
    for (int i = 0; i < 600 && !fs::exists(png); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (const char* out = std::getenv("K72_PATTERN_PRINTS_OUT"))
      fs::copy_file(png, fs::path(out) / keep_as, fs::copy_options::overwrite_existing);
    return k72test::read_png(png);
  }
  // The pattern pixel (device coordinates of the bitmap, from the top).
  static const BYTE* pattern_at(int x, int y) {
    return g_pattern.bits + static_cast<size_t>(PATTERN_SIZE - 1 - y) * 5672 + 3 * static_cast<size_t>(x);
  }

  k72test::TempRoot root;
  k72test::SpoolerProcess spooler{root.path()};
  k72test::EmulatorProcess emulator;
  fs::path state;
  std::u16string name = u"K72 patterns";
  HANDLE printer = nullptr;
  Uidata* record = nullptr;
};

// Every pixel of the print inside the printable ring is the bitmap's mask
// as full-strength planes: subtractive ink on white, black darkening all
// three. The colour package's plane processing takes up to about 20
// levels off solid ink (more towards the rim) and spreads up to about 40
// beside its edges, so full strength and none are 255 and 0 within a
// margin that a balance of 75 % (191) would still fail.
void expect_print_of_masks(const k72test::PngSummary& png) {
  ASSERT_EQ(png.width, 2040);
  ASSERT_EQ(png.height, 2048);
  size_t inked = 0;
  constexpr int kMargin = 44;
  auto near = [](int got, int want) { return want == 0 ? got <= kMargin : got >= 255 - kMargin; };
  for (int y = 0; y < PATTERN_SIZE; ++y)
    for (int x = 0; x < PATTERN_SIZE; ++x) {
      double d = std::hypot(x - 944.5, y - 944.5);
      if (d < 170 || d > 935) continue;  // the hole and the emulator's outline
      const BYTE* p = g_pattern.bits + static_cast<size_t>(PATTERN_SIZE - 1 - y) * 5672 + 3 * static_cast<size_t>(x);
      BYTE mask = p[0];
      int r = (mask & (MASK_BLACK | MASK_CYAN)) ? 0 : 255;
      int g = (mask & (MASK_BLACK | MASK_MAGENTA)) ? 0 : 255;
      int b = (mask & (MASK_BLACK | MASK_YELLOW)) ? 0 : 255;
      const uint8_t* px = &png.rgb[(static_cast<size_t>(y + kPageTop) * 2040 + x + kPageLeft) * 3];
      {
        ASSERT_TRUE(near(px[0], r) && near(px[1], g) && near(px[2], b))
            << x << "," << y << " mask " << int(mask) << " printed " << int(px[0]) << " " << int(px[1]) << " "
            << int(px[2]);
      }
      inked += mask != 0;
    }
  EXPECT_GT(inked, 20000u);
}

TEST_F(PatternPrint, MasksBecomeFullStrengthPlanesAtAnyBalance) {
  // The lowest balance there is: a plane it reached would print at 191.
  set_dword(u"AdjustBlack", 75);
  set_dword(u"AdjustCyan", 75);
  set_dword(u"AdjustMagenta", 75);
  set_dword(u"AdjustYellow", 125);
  set_dword(u"OutsideDiameter", 1260);
  set_dword(u"InsideDiameter", 200);
  const struct {
    int pattern;
    const char* keep_as;
  } patterns[] = {{PATTERN_POSITIONING, "pattern-0.png"}, {PATTERN_CMYK, "pattern-1.png"}, {PATTERN_ASPECT, "pattern-2.png"}};
  int number = 0;
  for (const auto& c : patterns) {
    ASSERT_TRUE(pattern_busy_take());
    draw_image(c.pattern, RIBBON_COLOR, record, name.c_str());
    pattern_busy_release();
    // The bitmap still holds what was printed.
    SCOPED_TRACE(c.keep_as);
    expect_print_of_masks(print(++number, c.keep_as));
  }
  // The printer data the driver read the jobs by, and left behind.
  EXPECT_EQ(dword(u"OutsideDiameter"), 1890u);
  EXPECT_EQ(dword(u"InsideDiameter"), 331u);
  EXPECT_EQ(dword(u"NCA_BD"), 0u);  // one-shot: the driver reset it

  // The chart prints in colour (test-pattern mode 1; greys on the black
  // panel): stripes and dots about the levels of the package's memo
  // record, here its default with a cyan Low correction of +10 %.
  const colorini* ci = CI_FindPackage(K72_DEFAULT_COLOR_PACKAGE);
  ASSERT_NE(ci, nullptr);
  opmemo* memo = &record->user_area[GetSectorNumber(opmemo_rovu_id(ci, RIBBON_COLOR), RIBBON_COLOR)];
  ASSERT_TRUE(getOpmemoDefault(memo, ci, RIBBON_COLOR));
  reinterpret_cast<BYTE*>(memo)[68] = 10;
  draw_color_adjust_image(RIBBON_COLOR, record, name.c_str());
  k72test::PngSummary chart = print(++number, "colour-chart.png");
  EXPECT_EQ(chart.width, 2040);
  EXPECT_GT(chart.colours, 20u);
  EXPECT_TRUE(pattern_busy_take());  // the chart gave the flag back
  pattern_busy_release();
}

}  // namespace
