// Property sheets: the PSN_* sequence pages hear, Apply lit by PSM_CHANGED,
// OK, Cancel and pages that refuse. The sheet runs modally on its own
// thread; the test drives it like a person from the main thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ui_fixture.h"

using ::testing::ElementsAre;
using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;

namespace {

constexpr int kMark = 1340;   // check box: marks the sheet changed
constexpr int kValue = 1032;  // edit: an empty value cannot be left or applied
constexpr int kTitleString = 1930;

// All three pages share these items, so the mark and the value can be found on whichever page is
// current.
const DialogItem kPageItems[] = {
    {kMark, Kind::CheckBox, 7, 7, 100, 10, u"Monotone"},
    {kValue, Kind::Edit, 7, 24, 40, 12, u"120"},
};
const DialogTemplate kPages[] = {
    {u"STANDARD", 0, k72::ui::kEnglish, 252, 216, u"Standard", kPageItems, u"MS Shell Dlg", 9, WS_CHILD | DS_CONTROL},
    {u"STATUS", 0, k72::ui::kEnglish, 252, 216, u"Status", kPageItems, u"MS Shell Dlg", 9, WS_CHILD | DS_CONTROL},
    {u"VERSION_INFO", 0, k72::ui::kEnglish, 200, 100, u"Version", kPageItems, u"MS Shell Dlg", 9, WS_CHILD},
};
const k72::ui::StringEntry kSheetStrings[] = {{kTitleString, k72::ui::kEnglish, u"Standard page"}};
const k72::ui::ModuleResources kSheetResources{kPages, kSheetStrings};
K72_UI_RESOURCES(kSheetResources);

// Pages write to the log on the sheet's thread while the test reads it from the main thread, hence
// the lock.
std::mutex g_log_mutex;
std::vector<std::string> g_log;

void note(std::string s) {
  std::lock_guard lock(g_log_mutex);
  g_log.push_back(std::move(s));
}

// Swapping under the lock hands over everything noted since the last call and leaves the log
// empty, so each expectation covers only the steps after the previous one.
std::vector<std::string> take_log() {
  std::lock_guard lock(g_log_mutex);
  std::vector<std::string> out;
  out.swap(g_log);
  return out;
}

std::string code_name(UINT code) {
  switch (code) {
    case PSN_SETACTIVE:
      return "SETACTIVE";
    case PSN_KILLACTIVE:
      return "KILLACTIVE";
    case PSN_APPLY:
      return "APPLY";
    case PSN_RESET:
      return "RESET";
    case PSN_QUERYCANCEL:
      return "QUERYCANCEL";
  }
  return std::to_string(static_cast<int>(code));
}

// A page procedure as the driver's pages are written: the page parameter
// comes through the PROPSHEETPAGE at WM_INITDIALOG.
INT_PTR CALLBACK page_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lp);
      // The page's name is kept as a bare pointer. It stays valid because the names are string
      // literals.
      SetWindowLongPtrW(dlg, DWLP_USER, psp->lParam);
      note(std::string(reinterpret_cast<const char*>(psp->lParam)) + " init");
      return TRUE;
    }
    case WM_COMMAND:
      // Only a click on the mark reports a change; typing in the edit does not light Apply.
      if (LOWORD(wp) == kMark && HIWORD(wp) == BN_CLICKED) PropSheet_Changed(GetParent(dlg), dlg);
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      const char* name = reinterpret_cast<const char*>(GetWindowLongPtrW(dlg, DWLP_USER));
      std::string code = code_name(hdr->code);
      // lParam of PSN_APPLY is nonzero when the sheet is closing through OK and zero for the Apply
      // button.
      if (hdr->code == PSN_APPLY) code += reinterpret_cast<PSHNOTIFY*>(lp)->lParam ? " ok" : " apply";
      note(std::string(name) + " " + code);
      bool empty = GetWindowTextLengthW(GetDlgItem(dlg, kValue)) == 0;
      LRESULT answer = 0;
      // TRUE refuses to give up the page. With an empty value both leaving and applying are
      // refused; other notifications get 0, which lets activation and cancelling go ahead.
      if (hdr->code == PSN_KILLACTIVE) answer = empty ? TRUE : FALSE;
      if (hdr->code == PSN_APPLY) answer = empty ? PSNRET_INVALID_NOCHANGEPAGE : PSNRET_NOERROR;
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_DESTROY:
      note(std::string(reinterpret_cast<const char*>(GetWindowLongPtrW(dlg, DWLP_USER))) + " destroy");
      return TRUE;
  }
  return FALSE;
}

// SetUp creates the pages and starts the sheet on its own thread, where PropertySheetW blocks
// until the sheet closes. The test then works on the window from the main thread and collects the
// return value with finish().
class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops lines left over from an earlier test.
    take_log();
    const char* names[] = {"standard", "status", "version"};
    const char16_t* templates[] = {u"STANDARD", u"STATUS", u"VERSION_INFO"};
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof(p);
      // Without PSP_USETITLE the title is ignored, so only the first tab reads "Standard page";
      // the others show their template's caption.
      p.dwFlags = i == 0 ? PSP_USETITLE : 0;
      p.hInstance = GetModuleHandleW(nullptr);
      p.pszTemplate = templates[i];
      p.pszTitle = MAKEINTRESOURCEW(kTitleString);
      p.pfnDlgProc = page_proc;
      p.lParam = reinterpret_cast<LPARAM>(names[i]);
      pages[i] = CreatePropertySheetPageW(&p);
      ASSERT_NE(pages[i], nullptr);
    }
    runner = std::thread([this] {
      PROPSHEETHEADERW h{};
      h.dwSize = sizeof(h);
      // PSH_PROPTITLE adds to the caption, which is why the window is looked up as "K-72
      // Properties".
      h.dwFlags = PSH_PROPTITLE | PSH_NOCONTEXTHELP;
      h.hInstance = GetModuleHandleW(nullptr);
      h.pszCaption = u"K-72";
      h.nPages = 3;
      // The handles are in a member array, so they outlast SetUp while the thread uses them.
      h.phpage = pages;
      result = PropertySheetW(&h);
    });
    for (int i = 0; i < 5000 && !sheet; ++i) {
      sheet = k72::ui::find_window(u"K-72 Properties");
      if (!sheet) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(sheet, nullptr);
  }
  void TearDown() override {
    // A test that stops early leaves the sheet open, and the join would then wait forever. The
    // thread has to be joined, as destroying a joinable std::thread ends the process.
    if (IsWindow(sheet)) k72::ui::click(GetDlgItem(sheet, IDCANCEL));
    if (runner.joinable()) runner.join();
  }
  // The result is final only after the join. Call this once per test, since a second join would
  // throw.
  INT_PTR finish() {
    runner.join();
    return result;
  }
  HWND page() { return PropSheet_GetCurrentPageHwnd(sheet); }
  HWND tab() { return GetDlgItem(sheet, IDC_PROPSHEET_TAB); }
  bool apply_lit() { return k72::ui::enabled(GetDlgItem(sheet, ID_APPLY_NOW)); }

  HPROPSHEETPAGE pages[3] = {};
  std::thread runner;
  // -2 is not a value the tests expect from PropertySheetW, so a result that was never stored
  // stands out.
  std::atomic<INT_PTR> result{-2};
  HWND sheet = nullptr;
};

TEST_F(Sheet, PagesAreMadeWhenFirstShownAndHearTheSequence) {
  EXPECT_THAT(take_log(), ElementsAre("standard init", "standard SETACTIVE"));
  EXPECT_THAT(k72::ui::view(tab()).items, ElementsAre(u"Standard page", u"Status", u"Version"));
  EXPECT_EQ(GetParent(page()), sheet);
  EXPECT_FALSE(apply_lit());

  EXPECT_TRUE(k72::ui::select(tab(), 1));
  // The old page is asked to let go before the new one is created.
  EXPECT_THAT(take_log(), ElementsAre("standard KILLACTIVE", "status init", "status SETACTIVE"));
  EXPECT_EQ(k72::ui::view(tab()).selection, 1);

  // A change lights Apply; Apply runs every page made so far and goes dark.
  k72::ui::click(GetDlgItem(page(), kMark));
  EXPECT_TRUE(apply_lit());
  k72::ui::click(GetDlgItem(sheet, ID_APPLY_NOW));
  // Only the active page hears KILLACTIVE, then each page made so far hears APPLY in page order.
  // The version page was never shown and so does not appear.
  EXPECT_THAT(take_log(), ElementsAre("status KILLACTIVE", "standard APPLY apply", "status APPLY apply"));
  EXPECT_FALSE(apply_lit());
  EXPECT_TRUE(IsWindow(sheet));

  // Cancel after an Apply: pages reset, the sheet reports the applied change.
  k72::ui::click(GetDlgItem(sheet, IDCANCEL));
  EXPECT_EQ(finish(), 1);
  EXPECT_THAT(take_log(), ElementsAre("status QUERYCANCEL", "standard RESET", "status RESET", "standard destroy",
                                      "status destroy"));
}

TEST_F(Sheet, OkAppliesAndClosesCancelAloneReportsNoChange) {
  k72::ui::click(GetDlgItem(sheet, IDOK));
  // finish() comes before take_log(), because the destroy line is sure to be there only once the
  // sheet has ended.
  EXPECT_EQ(finish(), 1);
  EXPECT_THAT(take_log(), ElementsAre("standard init", "standard SETACTIVE", "standard KILLACTIVE", "standard APPLY ok",
                                      "standard destroy"));
}

TEST_F(Sheet, CancelWithoutApplyReportsNothingSaved) {
  EXPECT_TRUE(k72::ui::close(sheet));  // the title bar's close button is Cancel
  EXPECT_EQ(finish(), 0);
}

TEST_F(Sheet, APageThatRefusesKeepsTheSheetWhereItIs) {
  k72::ui::type_text(GetDlgItem(page(), kValue), u"");
  // Removes the init and SETACTIVE lines, leaving the log to the refused switch.
  take_log();
  EXPECT_FALSE(k72::ui::select(tab(), 2));
  EXPECT_EQ(k72::ui::view(tab()).selection, 0);
  EXPECT_THAT(take_log(), ElementsAre("standard KILLACTIVE"));
  // OK also begins with KILLACTIVE, which the empty value refuses, so nothing is applied and the
  // sheet stays open.
  k72::ui::click(GetDlgItem(sheet, IDOK));
  EXPECT_TRUE(IsWindow(sheet));
  // Fixing the value lets OK through.
  k72::ui::type_text(GetDlgItem(page(), kValue), u"80");
  PropSheet_PressButton(sheet, PSBTN_OK);
  EXPECT_EQ(finish(), 1);
}

TEST(SheetArguments, BadHeadersFail) {
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof(h);
  EXPECT_EQ(PropertySheetW(&h), -1);  // no pages
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof(p);
  p.pszTemplate = u"NO SUCH PAGE";
  p.pfnDlgProc = page_proc;
  // This flag makes the sheet read page structures from ppsp instead of handles from phpage.
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.nPages = 1;
  h.ppsp = &p;
  EXPECT_EQ(PropertySheetW(&h), -1);
  p.dwSize = 0;  // a page of no size would make every page the first one
  // The template is now a real one, so the size is all that is left to make the calls fail.
  p.pszTemplate = u"STANDARD";
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(CreatePropertySheetPageW(&p), nullptr);
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
}

}  // namespace
