// The launcher: the version text, the click areas at their boundary pixels,
// what a click starts, the picture.
#include <gtest/gtest.h>

#include <future>

#include "k72/gdi_text.h"
#include "k72/ui.h"
#include "k72_launcher.h"
#include "k72test/programs.h"
#include "k72test/temp_root.h"
#include "win/shellapi.h"

namespace fs = std::filesystem;

namespace {

TEST(LauncherText, TitleAndVersionLines) {
  struct Case {
    std::string text;
    std::u16string title, line1, line2;
  } cases[] = {
      {"K-72 Label Printer(Ver.1.0.0_2007/04/17)", u"K-72 Label Printer", u"Ver.1.0.0", u"2007/04/17"},
      {"Setup(1.0)", u"Setup", u"1.0", u""},  // no "_": line 1 only
      {"Setup(a_b_c) tail", u"Setup", u"a", u"b_c"},
      {"no parenthesis", u"", u"no parenthesis", u""},
      {"only close) x", u"", u"only close", u""},
      {"open(never closed\r\n", u"open", u"never closed", u""},
      {std::string(150, 'x') + "(1)", std::u16string(), std::u16string(100, u'x'), u""},  // only 100 bytes count
      {std::string("T(\0z)", 5), u"T", u"", u""},
  };
  for (const auto& c : cases) {
    auto v = parse_version_text(c.text);
    EXPECT_EQ(v.title, c.title) << c.text;
    EXPECT_EQ(v.line1, c.line1) << c.text;
    EXPECT_EQ(v.line2, c.line2) << c.text;
  }
}

TEST(LauncherAreas, BoundsAreExclusive) {
  struct Case {
    int x, y;
    ClickArea area;
  } cases[] = {
      {455, 120, ClickArea::None},        {456, 120, ClickArea::LabelEditor}, {635, 120, ClickArea::LabelEditor},
      {636, 120, ClickArea::None},        {500, 110, ClickArea::None},        {500, 111, ClickArea::LabelEditor},
      {500, 129, ClickArea::LabelEditor}, {500, 130, ClickArea::None},        {500, 150, ClickArea::None},
      {500, 151, ClickArea::DriverSetup}, {500, 169, ClickArea::DriverSetup}, {500, 170, ClickArea::None},
      {456, 391, ClickArea::Close},       {635, 409, ClickArea::Close},       {500, 410, ClickArea::None},
      {100, 120, ClickArea::None},
  };
  for (const auto& c : cases) EXPECT_EQ(click_area(c.x, c.y), c.area) << c.x << "," << c.y;
}

TEST(LauncherPicture, BitmapIsTheDrawnPicture) {
  const Picture& p = launcher_picture();
  EXPECT_EQ(p.width, kPictureWidth);
  EXPECT_EQ(p.height, kPictureHeight);
  // A BMP of another depth or cut short is refused.
  std::vector<uint8_t> junk(60, 0);
  junk[0] = 'B';
  junk[1] = 'M';
  Picture q;
  EXPECT_FALSE(decode_bmp8(junk.data(), junk.size(), q));
}

struct Launcher : ::testing::Test {
  k72test::TempRoot root;
  fs::path old;
  std::vector<k72::shell::ExecuteRequest> started;
  std::future<INT_PTR> running;
  HWND dlg = nullptr;
  void SetUp() override {
    old = fs::current_path();
    fs::current_path(root.path());
    k72::shell::set_execute_hook([this](const k72::shell::ExecuteRequest& r) {
      started.push_back(r);
      return true;
    });
  }
  void TearDown() override {
    k72::shell::set_execute_hook(nullptr);
    if (dlg) SendMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
    if (running.valid()) running.wait();
    fs::current_path(old);
    k72::gdi::release_font_caches();
  }
  void start() {
    running = std::async(std::launch::async, [] {
      return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_LAUNCHER), nullptr, LauncherDlgProc, 0);
    });
    for (int i = 0; i < 500 && !dlg; ++i) {
      for (HWND w : k72::ui::top_windows())
        if (k72::ui::text(w) == u"K-72 Label Printer") dlg = w;
      Sleep(10);
    }
  }
  void press(int x, int y) { SendMessageW(dlg, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); }
};

TEST_F(Launcher, ClicksStartWhatIsThereAndCloseEnds) {
  root.write_file("FILEVERSION.txt", "K-72 Label Printer(Ver.1.0.0_2007/04/17)");
  start();
  ASSERT_TRUE(dlg);  // the title comes from FILEVERSION.txt
  press(500, 120);   // no label editor on the medium: nothing
  press(500, 160);   // no Drivers folder: nothing
  EXPECT_TRUE(started.empty());
  fs::create_directories(root.path() / "Drivers");
  root.write_file("Disc Label Editor/setup.exe", "x");
  press(455, 160);  // the boundary pixel
  press(500, 150);
  EXPECT_TRUE(started.empty());
  press(456, 151);
  press(635, 129);
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0].file, u"k72_setup.exe");
  EXPECT_EQ(started[0].directory, u"Drivers");
  EXPECT_EQ(started[1].file, u"Disc Label Editor\\setup.exe");

  SendMessageW(dlg, WM_MOUSEMOVE, 0, MAKELPARAM(500, 400));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  SendMessageW(dlg, WM_MOUSEMOVE, 0, MAKELPARAM(500, 410));
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

  press(500, 400);
  ASSERT_EQ(running.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  dlg = nullptr;
}

TEST_F(Launcher, ScreenshotOfTheMedium) {
  fs::path png = root.path() / "launcher.png";
  fs::current_path(k72test::build_dir() / "medium");
  auto r = k72test::run("k72_launcher", "--screenshot " + k72test::quoted(png));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_GT(fs::file_size(png), 10000u);
}

}  // namespace
