// From the printing preferences to the printed planes: settings applied on
// the Standard, Color Balance and Color Adjust pages change what the driver
// sends for the next page printed with k72print, in the way they say.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "k72test/png_summary.h"
#include "k72test/programs.h"
#include "k72test/scripted_session.h"
#include "pages.h"
#include "test_images.h"
#include "ui_printer_fixture.h"

namespace {

using namespace ui_test;

constexpr const char16_t* kVariant = u"20080101B00";

class UiPagesPrint : public UiPrinter {
 protected:
  // Prints the label and returns the emulator's picture of it.
  k72test::PngSummary print_label(int number) {
    k72test::ProgramResult r =
        k72test::run("k72print", "--printer '" + k72::to_utf8(name) + "' " + k72test::quoted(label()));
    EXPECT_EQ(r.status, 0) << r.out;
    char file[16];
    std::snprintf(file, sizeof(file), "%04d.png", number);
    EXPECT_TRUE(k72test::EmulatorProcess::wait_for_pictures(state));
    return k72test::read_png(state / "prints" / file);
  }
  fs::path label() { return root.path() / "label.png"; }
};

TEST_F(UiPagesPrint, AppliedSettingsChangeTheNextPrint) {
  fs::create_directories(*k72::to_host_path(k72::program_data_dir()));
  ASSERT_NO_FATAL_FAILURE(install_package_copy(root.path(), "20080101B00", "21 11", true));
  ASSERT_NO_FATAL_FAILURE(start(kUsbPrinter));
  k72test::ScriptedSession session(root.path(), 1, {});
  std::string error;
  ASSERT_TRUE(session.start(&error)) << error;
  ASSERT_TRUE(k72print_test::write_png(label(), 64, 64, k72print_test::pattern_bgr(64, 64, 5)));

  const k72test::PngSummary before = print_label(1);
  ASSERT_EQ(before.width, 2040);

  // The other package and its second hue.
  preferences([&](HWND sheet) {
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    HWND package = GetDlgItem(page, IDC_STD_PACKAGE);
    const auto items = k72::ui::view(package).items;
    int index = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (items[i] == kVariant) index = i;
    ASSERT_GE(index, 0);
    EXPECT_TRUE(k72::ui::select(package, index));
    EXPECT_EQ(k72::ui::view(GetDlgItem(page, IDC_STD_HUE)).items, (std::vector<std::u16string>{u"Standard", u"Vivid"}));
    EXPECT_TRUE(k72::ui::select(GetDlgItem(page, IDC_STD_HUE), 1));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(printer_dword(SV_ICC_HUE), 1u);
  const k72test::PngSummary hued = print_label(2);
  // Another profile separates the same picture into other planes.
  double moved = 0;
  for (int c = 0; c < 3; ++c) moved += std::fabs(hued.mean[c] - before.mean[c]);
  EXPECT_GT(moved, 1.0);

  // More cyan: the cyan plane alone grows, so only red is absorbed more.
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, 1);
    EXPECT_TRUE(k72::ui::slide(GetDlgItem(page, IDC_CB_SLIDER), 125));
    EXPECT_TRUE(apply(sheet));
  });
  EXPECT_EQ(printer_dword(SV_ADJUST_CYAN), 125u);
  const k72test::PngSummary cyan = print_label(3);
  EXPECT_LT(cyan.mean[0], hued.mean[0] - 1.0);
  EXPECT_NEAR(cyan.mean[1], hued.mean[1], 0.01);
  EXPECT_NEAR(cyan.mean[2], hued.mean[2], 0.01);

  // A colour adjust correction goes into the printer's memo record, which
  // the driver reads for the next page and hands to the image-processing
  // library's tone curves (which ink each byte moves is the library's rule).
  preferences([&](HWND sheet) {
    HWND page = show_page(sheet, 2);
    EXPECT_TRUE(k72::ui::spin(GetDlgItem(page, IDC_CA_LOW_SPIN), 8));
    EXPECT_TRUE(k72::ui::spin(GetDlgItem(page, IDC_CA_HIGH_SPIN), 8));
    EXPECT_TRUE(apply(sheet));
  });
  std::vector<BYTE> memo = memo_file();
  ASSERT_EQ(memo.size(), OPMEMO_RECORDS * OPMEMO_SIZE);
  EXPECT_EQ(memo_record(memo, 0x21)->colorAdjust[0], 8);
  EXPECT_EQ(memo_record(memo, 0x21)->colorAdjust[1], 8);
  const k72test::PngSummary adjusted = print_label(4);
  double changed = 0;
  for (int c = 0; c < 3; ++c) changed += std::fabs(adjusted.mean[c] - cyan.mean[c]);
  EXPECT_GT(changed, 1.0);
  EXPECT_TRUE(session.shown().empty());
}

}  // namespace
