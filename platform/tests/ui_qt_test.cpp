// The Qt backend on Qt's offscreen platform: dialogs and a property sheet
// saved as PNG in English and Japanese, and input from the widgets coming
// back to the model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "k72/strings.h"
#include "k72test/png_summary.h"
#include "k72/ui.h"
#include "win/windows.h"

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;

// The GUI thread is parked, not torn down, when the process ends, so the
// toolkit's own objects are still held then; the leak checker of the
// sanitizer build is told to leave the toolkit's libraries alone.
extern "C" const char* __lsan_default_suppressions() {
  // One pattern per line: a leak is dropped when a frame of its allocation stack matches one of
  // the patterns, so leaks from this program's own code that don't pass through these libraries
  // are still reported.
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace {

// The dialog procedures and the tests find controls by these numbers, so they must stay distinct
// within a template; labels and frames that nobody looks up carry -1.
enum : int { kRibbon = 1031, kPackage = 1025, kMonotone = 1340, kLength = 1035, kLengthSpin = 1055, kList = 1200,
             kSpeed = 1090, kRemain = 1300, kHue = 1400 };

// Order matters here: an up-down control with UDS_AUTOBUDDY takes the control before it as its
// buddy, so kLengthSpin must directly follow kLength. Its own position is 0, 0 because
// UDS_ALIGNRIGHT places it at the buddy's right edge.
const DialogItem kPageEn[] = {
    {-1, Kind::GroupBox, 7, 7, 238, 62, u"Printer"},
    {-1, Kind::Static, 14, 22, 70, 8, u"Ribbon:"},
    {kRibbon, Kind::Edit, 90, 20, 80, 12, u"Color(+P)", ES_READONLY},
    {-1, Kind::Static, 14, 38, 70, 8, u"Color package:"},
    {kPackage, Kind::ComboBox, 90, 36, 100, 60, u"", CBS_DROPDOWNLIST},
    {kMonotone, Kind::CheckBox, 14, 53, 120, 10, u"&Monotone"},
    {-1, Kind::Static, 14, 78, 70, 8, u"Print length:"},
    {kLength, Kind::Edit, 90, 76, 40, 12, u"0", ES_RIGHT},
    {kLengthSpin, Kind::UpDown, 0, 0, 10, 12, u"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT},
    {-1, Kind::Static, 14, 96, 70, 8, u"Transfer speed:"},
    {kSpeed, Kind::Trackbar, 86, 93, 110, 16},
    {kList, Kind::ListView, 7, 114, 238, 60, u"", LVS_REPORT},
    {-1, Kind::Static, 7, 182, 70, 8, u"Ribbon remaining:"},
    {kRemain, Kind::Progress, 90, 181, 155, 10},
};
// Same ids, kinds, styles and rectangles as kPageEn, with the texts alone translated. page_proc
// serves both, so a control added to one table has to be added to the other.
const DialogItem kPageJa[] = {
    {-1, Kind::GroupBox, 7, 7, 238, 62, u"プリンタ"},
    {-1, Kind::Static, 14, 22, 70, 8, u"リボン:"},
    {kRibbon, Kind::Edit, 90, 20, 80, 12, u"カラー(+P)", ES_READONLY},
    {-1, Kind::Static, 14, 38, 70, 8, u"カラーパッケージ:"},
    {kPackage, Kind::ComboBox, 90, 36, 100, 60, u"", CBS_DROPDOWNLIST},
    {kMonotone, Kind::CheckBox, 14, 53, 120, 10, u"モノトーン(&M)"},
    {-1, Kind::Static, 14, 78, 70, 8, u"印刷長さ:"},
    {kLength, Kind::Edit, 90, 76, 40, 12, u"0", ES_RIGHT},
    {kLengthSpin, Kind::UpDown, 0, 0, 10, 12, u"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT},
    {-1, Kind::Static, 14, 96, 70, 8, u"転写速度:"},
    {kSpeed, Kind::Trackbar, 86, 93, 110, 16},
    {kList, Kind::ListView, 7, 114, 238, 60, u"", LVS_REPORT},
    {-1, Kind::Static, 7, 182, 70, 8, u"リボン残量:"},
    {kRemain, Kind::Progress, 90, 181, 155, 10},
};
const DialogItem kBoxEn[] = {
    {-1, Kind::Static, 7, 7, 180, 8, u"Choose the hue of the colour package:"},
    {kHue, Kind::ListBox, 7, 18, 120, 40},
    {IDOK, Kind::Button, 136, 18, 50, 14, u"OK", BS_DEFPUSHBUTTON},
    {IDCANCEL, Kind::Button, 136, 36, 50, 14, u"Cancel"},
};
// PAGE appears once per language under one name, and the UI language decides which is used. BOX
// exists in English alone.
const DialogTemplate kTemplates[] = {
    {u"PAGE", 0, k72::ui::kEnglish, 252, 198, u"Status", kPageEn, u"MS Shell Dlg", 9, WS_CHILD},
    {u"PAGE", 0, k72::ui::kJapanese, 252, 198, u"ステータス", kPageJa, u"MS Shell Dlg", 9, WS_CHILD},
    {u"BOX", 0, k72::ui::kEnglish, 194, 66, u"Hue", kBoxEn},
};
const k72::ui::ModuleResources kResources{kTemplates, {}};
K72_UI_RESOURCES(kResources);

// Runs for both pages of the sheet, since open_sheet gives each the same template and procedure.
// Everything is filled in at WM_INITDIALOG; returning FALSE for other messages leaves them to the
// default handling.
INT_PTR CALLBACK page_proc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_INITDIALOG) return FALSE;
  for (const char16_t* s : {u"20070417B00", u"20080101C01"})
    SendDlgItemMessageW(dlg, kPackage, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // The strings have to be in the list first: index 0 can't be selected in an empty combo box.
  SendDlgItemMessageW(dlg, kPackage, CB_SETCURSEL, 0, 0);
  CheckDlgButton(dlg, kMonotone, BST_CHECKED);
  // The range goes before the position, because a position outside the current range is clamped.
  // With UDS_SETBUDDYINT the position 12 is also written into the buddy edit, replacing the
  // template's "0".
  SendDlgItemMessageW(dlg, kLengthSpin, UDM_SETRANGE32, static_cast<WPARAM>(-80), 80);
  SendDlgItemMessageW(dlg, kLengthSpin, UDM_SETPOS32, 0, 12);
  // The limits are packed into one LPARAM, minimum in the low word and maximum in the high word,
  // so 3 puts the thumb in the middle of 1 to 5.
  SendDlgItemMessageW(dlg, kSpeed, TBM_SETRANGE, TRUE, MAKELPARAM(1, 5));
  SendDlgItemMessageW(dlg, kSpeed, TBM_SETPOS, TRUE, 3);
  // No range is set, so 64 is taken against the progress bar's default of 0 to 100.
  SendDlgItemMessageW(dlg, kRemain, PBM_SETPOS, 64, 0);
  HWND lv = GetDlgItem(dlg, kList);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // The templates are translated by choosing another table, but list texts are added by code,
  // which must pick the language itself.
  bool ja = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  const char16_t* heads[] = {ja ? u"項目" : u"Item", ja ? u"値" : u"Value"};
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW col{};
    // The mask names the fields that count; without LVCF_WIDTH the value in cx would be ignored.
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(heads[c]);
    col.cx = c ? 200 : 150;
    ListView_InsertColumn(lv, c, &col);
  }
  const char16_t* rows[][2] = {{ja ? u"ファームウェア" : u"Firmware version", u"60.01"},
                               {ja ? u"シリアル番号" : u"Serial number", u"K72-004711"}};
  for (int i = 0; i < 2; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<LPWSTR>(rows[i][0]);
    // Inserting creates the row with its first column. The second column is a subitem, which can
    // be set only once the row exists.
    ListView_InsertItem(lv, &it);
    ListView_SetItemText(lv, i, 1, rows[i][1]);
  }
  // Needs the check box style set above and the row already inserted. Checking just row 1 puts one
  // ticked and one empty box in the picture.
  ListView_SetCheckState(lv, 1, TRUE);
  return TRUE;
}

// Ends with 100 plus the selected index on OK and 0 on Cancel, so the caller can tell the two
// apart: "Warm" is index 2 and gives 102. With nothing selected LB_GETCURSEL is -1, and OK gives
// 99.
INT_PTR CALLBACK box_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (const char16_t* s : {u"Natural", u"Vivid", u"Warm"})
      SendDlgItemMessageW(dlg, kHue, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp) == IDOK ? 100 + SendDlgItemMessageW(dlg, kHue, LB_GETCURSEL, 0, 0) : 0);
    return TRUE;
  }
  return FALSE;
}

using k72test::read_png;

class QtBackend : public ::testing::Test {
 protected:
  // Runs before the first SetUp, so both variables are in place when SetUp asks for the backend's
  // name.
  static void SetUpTestSuite() {
    setenv("K72_UI_BACKEND", "qt", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a build without Qt reports a skip and
    // not a failure.
    if (k72::ui::backend_name() != "qt") GTEST_SKIP() << "the Qt backend (libk72ui_qt.so) is not built or cannot start";
    dir = std::filesystem::path(std::getenv("K72_BUILD_DIR") ? std::getenv("K72_BUILD_DIR") : ".") / "screenshots";
    std::filesystem::create_directories(dir);
  }
  // The language is process-wide; left set, it would carry over into the next test, and the one
  // that waits for the title "Hue" relies on the English template.
  void TearDown() override { unsetenv("K72_UI_LANG"); }

  // A modeless sheet with two pages from the same template.
  HWND open_sheet() {
    PROPSHEETPAGEW p[2] = {};
    for (auto& page : p) {
      page.dwSize = sizeof(page);
      page.hInstance = GetModuleHandleW(nullptr);
      page.pszTemplate = u"PAGE";
      page.pfnDlgProc = page_proc;
    }
    // The first page has no title of its own and shows its template's caption, while this flag
    // makes the second use pszTitle.
    p[1].dwFlags = PSP_USETITLE;
    p[1].pszTitle = u"Version";
    PROPSHEETHEADERW h{};
    h.dwSize = sizeof(h);
    // PSH_MODELESS makes PropertySheetW return at once with the window handle, hence the cast of
    // its result. PSH_PROPSHEETPAGE says that the pages come as the ppsp array.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS;
    h.pszCaption = u"K-72 Printing Preferences";
    h.nPages = 2;
    h.ppsp = p;
    return reinterpret_cast<HWND>(PropertySheetW(&h));
  }

  std::filesystem::path dir;
};

TEST_F(QtBackend, SheetScreenshotsInEnglishAndJapanese) {
  k72test::PngSummary shots[2];
  const char* langs[] = {"en", "ja"};
  for (int i = 0; i < 2; ++i) {
    // Set before the sheet is opened, because template and list texts are chosen while it is
    // created.
    setenv("K72_UI_LANG", langs[i], 1);
    HWND sheet = open_sheet();
    ASSERT_NE(sheet, nullptr);
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    PropSheet_Changed(sheet, page);  // Apply lit, as after an edit
    std::string path = (dir / (std::string("sheet_") + langs[i] + ".png")).string();
    ASSERT_TRUE(k72::ui::screenshot(sheet, path));
    shots[i] = read_png(path);
    // The page alone is drawn without a frame.
    std::string page_path = (dir / (std::string("page_") + langs[i] + ".png")).string();
    ASSERT_TRUE(k72::ui::screenshot(page, page_path));
    k72test::PngSummary page_png = read_png(page_path);
    EXPECT_LT(page_png.width, shots[i].width);
    DestroyWindow(sheet);
    // The handle is stale now, and a screenshot of it has to report failure.
    EXPECT_FALSE(k72::ui::screenshot(sheet, path));
  }
  for (const k72test::PngSummary& p : shots) {
    // 252 x 198 dialog units of a 9-point font and the sheet's frame: a
    // window of a few hundred pixels each way, with real content.
    EXPECT_GT(p.width, 350);
    EXPECT_LT(p.width, 900);
    EXPECT_GT(p.height, 300);
    EXPECT_GT(p.colours, 40u);
  }
}

// DialogBoxParamW blocks until the dialog ends, so a second thread, started beforehand, plays the
// user: it waits for the window, selects a row, saves the picture and clicks OK.
TEST_F(QtBackend, ModalDialogTakesAClickOnItsWidget) {
  std::string path = (dir / "box_en.png").string();
  std::thread driver([&] {
    HWND box = nullptr;
    for (int i = 0; i < 5000 && !box; ++i) {
      box = k72::ui::find_window(u"Hue");
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!box) return;
    // Row 2 is what makes the expected result 100 + 2 = 102.
    k72::ui::select(GetDlgItem(box, kHue), 2);
    k72::ui::screenshot(box, path);
    // The push button widget is clicked; the click comes back to the model
    // as input and the dialog procedure ends the dialog.
    k72::ui::display_click(GetDlgItem(box, IDOK));
  });
  INT_PTR r = DialogBoxParamW(nullptr, u"BOX", nullptr, box_proc, 0);
  // The picture is saved before the click, so after the join the file is complete and can be read.
  driver.join();
  EXPECT_EQ(r, 102);
  k72test::PngSummary p = read_png(path);
  EXPECT_GT(p.width, 200);
}

TEST_F(QtBackend, MessageBoxShownAsAWindowTakesItsAnswerFromIt) {
  setenv("K72_UI_INTERACTIVE", "1", 1);
  setenv("K72_UI_LANG", "ja", 1);
  // No prepared answer may be left, or the result would not show that the click was what answered
  // the box.
  k72::ui::clear_message_box_answers();
  std::string path = (dir / "messagebox_ja.png").string();
  std::thread person([&] {
    HWND box = nullptr;
    for (int i = 0; i < 5000 && !box; ++i) {
      // Must be the same text as the caption passed to MessageBoxW below, as the window is found
      // by its title.
      box = k72::ui::find_window(u"メディア設定");
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!box) return;
    k72::ui::screenshot(box, path);
    k72::ui::display_click(GetDlgItem(box, IDNO));
  });
  int r = MessageBoxW(nullptr, u"現在の設定を保存しますか?", u"メディア設定", MB_YESNOCANCEL | MB_ICONQUESTION);
  person.join();
  // TearDown resets the language but not this variable, so it is removed here.
  unsetenv("K72_UI_INTERACTIVE");
  EXPECT_EQ(r, IDNO);
  EXPECT_EQ(k72::ui::message_box_log().back().how, "user");
  EXPECT_GT(read_png(path).width, 150);
}

// A program that has shown and saved a sheet ends without the toolkit
// complaining that one of its objects (a timer) is stopped from another
// thread than its own: the process is ended in a child run of this test.
TEST_F(QtBackend, ProcessEndLeavesTheToolkitsObjectsToTheirThread) {
  const std::filesystem::path log = dir / "process_end.stderr";
  const std::filesystem::path shot = dir / "process_end.png";
  // Files from an earlier run would let the checks at the end pass without the child having
  // written anything.
  std::filesystem::remove(log);
  std::filesystem::remove(shot);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, GUI thread and all
  // The child sends its stderr to the log, so messages printed during exit can be read afterwards.
  // Codes 3 and 4 mark a failed setup and use _Exit, which skips the exit handlers; std::exit runs
  // them, and that is the part under test.
  EXPECT_EXIT(
      {
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0) std::_Exit(3);
        HWND sheet = open_sheet();
        if (!sheet || !k72::ui::screenshot(sheet, shot.string())) std::_Exit(4);
        std::fputs("sheet saved\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(log);
  const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Shows that the log really caught the child's output. Without this, an empty log would satisfy
  // the check for the missing complaint.
  EXPECT_NE(err.find("sheet saved"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_EQ(err.find("from another thread"), std::string::npos) << err;
}

}  // namespace
