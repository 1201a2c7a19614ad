// A dialog from a template with every control kind, driven by messages and
// by simulated input, read back as a person would see it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui_fixture.h"

using namespace uitest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Gives each test its own open dialog whose messages are logged in rec as text, such as "command
// 102 0" for control 102 with notification code 0. The dialog starts hidden, so tests that
// simulate input show it first. TearDown destroys the dialog before rec goes away.
class ControlsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts are the English ones, so a language left set would break the comparisons.
    unsetenv("K72_UI_LANG");
    dlg = open_controls_dialog(rec);
    ASSERT_NE(dlg, nullptr);
    // Drops the "init" event so that each test starts with an empty log.
    rec.take();
  }
  void TearDown() override {
    // A test may already have destroyed the dialog itself.
    if (IsWindow(dlg)) DestroyWindow(dlg);
  }
  HWND item(int id) { return GetDlgItem(dlg, id); }
  LRESULT send(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendDlgItemMessageW(dlg, id, msg, wp, lp); }
  std::string text(int id) { return k72::to_utf8(k72::ui::text(item(id))); }
  // Serves combo and list boxes alike, as both add-string messages take the text in lParam.
  void add(int id, UINT msg, const char16_t* s) { send(id, msg, 0, reinterpret_cast<LPARAM>(s)); }

  Recorder rec;
  HWND dlg = nullptr;
};

TEST_F(ControlsDialog, TemplateBuildsEveryControlAndInitGetsTheParameter) {
  Recorder r2;
  // A second dialog is needed because SetUp has already discarded the first one's init event.
  HWND d2 = open_controls_dialog(r2);
  EXPECT_THAT(r2.events, ElementsAre("init"));
  // The dialog receives the address of its recorder as its creation parameter.
  EXPECT_EQ(r2.init_param, reinterpret_cast<LPARAM>(&r2));
  DestroyWindow(d2);

  EXPECT_EQ(k72::ui::text(dlg), u"Controls");
  EXPECT_EQ(text(kLabel), "&Name:");
  EXPECT_EQ(text(kReadOnly), "12cm disc");
  EXPECT_EQ(GetDlgCtrlID(item(kPush)), kPush);
  EXPECT_EQ(GetParent(item(kPush)), dlg);
  EXPECT_EQ(GetDlgItem(dlg, 9999), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  // A modeless dialog without WS_VISIBLE stays hidden until shown.
  EXPECT_FALSE(IsWindowVisible(item(kPush)));
  ShowWindow(dlg, SW_SHOW);
  // A control counts as visible when it and its parents are all shown. Showing the dialog
  // therefore reveals the push button, but not the control hidden in its own right.
  EXPECT_TRUE(IsWindowVisible(item(kPush)));
  EXPECT_FALSE(IsWindowVisible(item(kHidden)));
  EXPECT_FALSE(IsWindowEnabled(item(kDisabledPush)));
}

TEST_F(ControlsDialog, ButtonsCheckBoxesAndRadioGroups) {
  ShowWindow(dlg, SW_SHOW);
  EXPECT_TRUE(k72::ui::click(item(kPush)));
  EXPECT_FALSE(k72::ui::click(item(kDisabledPush)));
  EXPECT_TRUE(k72::ui::click(item(kCheck)));
  // The refused click on the disabled button leaves no event between the other two.
  EXPECT_THAT(rec.take(), ElementsAre("command 102 0", "command 104 0"));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), static_cast<UINT>(BST_CHECKED));
  k72::ui::click(item(kCheck));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), static_cast<UINT>(BST_UNCHECKED));

  // A radio click clears its own group only.
  k72::ui::click(item(kRadioC));
  k72::ui::click(item(kRadioA));
  k72::ui::click(item(kRadioB));
  EXPECT_FALSE(k72::ui::checked(item(kRadioA)));
  EXPECT_TRUE(k72::ui::checked(item(kRadioB)));
  EXPECT_TRUE(k72::ui::checked(item(kRadioC)));
  // Clears the whole ID range from A to B, then checks the button named last.
  CheckRadioButton(dlg, kRadioA, kRadioB, kRadioA);
  EXPECT_TRUE(k72::ui::checked(item(kRadioA)));
  EXPECT_FALSE(k72::ui::checked(item(kRadioB)));
  CheckDlgButton(dlg, kCheck, BST_CHECKED);
  EXPECT_TRUE(k72::ui::checked(item(kCheck)));

  // Hidden or disabled controls take no clicks; EnableWindow and ShowWindow
  // answer the previous state.
  EXPECT_FALSE(EnableWindow(item(kPush), FALSE));
  EXPECT_FALSE(k72::ui::click(item(kPush)));
  // TRUE here means the button was disabled before. ShowWindow likewise returns TRUE for a control
  // that was visible and FALSE for one that was hidden.
  EXPECT_TRUE(EnableWindow(item(kPush), TRUE));
  EXPECT_TRUE(ShowWindow(item(kPush), SW_HIDE));
  EXPECT_FALSE(k72::ui::click(item(kPush)));
  EXPECT_FALSE(ShowWindow(item(kPush), SW_SHOW));
  rec.take();
  // Clicking by message reaches the parent as the same command as a simulated click.
  SendMessageW(item(kPush), BM_CLICK, 0, 0);
  EXPECT_THAT(rec.take(), ElementsAre("command 102 0"));
}

TEST_F(ControlsDialog, EditsTakeTypingAndNumbers) {
  ShowWindow(dlg, SW_SHOW);
  // Each letter sends EN_UPDATE (1024) and then EN_CHANGE (768), so two letters make four events.
  EXPECT_TRUE(k72::ui::type_text(item(kEdit), u"ab"));
  EXPECT_EQ(text(kEdit), "ab");
  // Every key is a change, as the controls' users rely on.
  EXPECT_THAT(rec.take(), ElementsAre("command 110 1024", "command 110 768", "command 110 1024", "command 110 768"));
  // type_keys continues from the present text: the backspace removes "b" and "c" follows, giving
  // "ac".
  EXPECT_TRUE(k72::ui::type_keys(item(kEdit), u"\bc"));
  EXPECT_EQ(text(kEdit), "ac");

  // The field accepts digits alone: typing stops at "x" with a false result, and the "1" already
  // taken stays.
  EXPECT_FALSE(k72::ui::type_text(item(kNumber), u"1x"));
  EXPECT_EQ(text(kNumber), "1");
  EXPECT_FALSE(k72::ui::type_text(item(kReadOnly), u"8cm"));
  EXPECT_EQ(text(kReadOnly), "12cm disc");
  // Lifting the read-only style lets the same control accept typing.
  SendMessageW(item(kReadOnly), EM_SETREADONLY, FALSE, 0);
  EXPECT_TRUE(k72::ui::type_text(item(kReadOnly), u"Card"));

  // Buttons and check boxes take new texts as well.
  ASSERT_TRUE(SetDlgItemTextW(dlg, kPush, u"Finish"));
  EXPECT_EQ(text(kPush), "Finish");
  ASSERT_TRUE(SetDlgItemTextW(dlg, kCheck, u"Colour"));
  EXPECT_EQ(text(kCheck), "Colour");

  // The program's own text changes notify too.
  rec.take();
  SetDlgItemTextW(dlg, kEdit, u"x");
  EXPECT_THAT(rec.take(), ElementsAre("command 110 1024", "command 110 768"));

  // The limits are those of 32 bits: 4294967295 is the largest unsigned value and one more fails,
  // as does 2147483648 when read as signed. Spaces around a number are accepted, a trailing letter
  // is not.
  struct Case {
    const char16_t* text;
    BOOL is_signed;
    BOOL translated;
    UINT value;
  } cases[] = {
      {u"42", FALSE, TRUE, 42},          {u"  -7 ", TRUE, TRUE, static_cast<UINT>(-7)},
      {u"-7", FALSE, FALSE, 0},          {u"12a", TRUE, FALSE, 0},
      {u"", TRUE, FALSE, 0},             {u"4294967295", FALSE, TRUE, 4294967295u},
      {u"4294967296", FALSE, FALSE, 0},  {u"2147483648", TRUE, FALSE, 0},
  };
  for (const Case& c : cases) {
    SetDlgItemTextW(dlg, kEdit, c.text);
    // Starts as neither TRUE nor FALSE, so a call that forgot to set it would fail the comparison.
    BOOL tr = 2;
    UINT v = GetDlgItemInt(dlg, kEdit, &tr, c.is_signed);
    EXPECT_EQ(tr, c.translated) << k72::to_utf8(c.text);
    EXPECT_EQ(v, c.value) << k72::to_utf8(c.text);
  }
  SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-56), TRUE);
  EXPECT_EQ(text(kEdit), "-56");
  // The same bits printed as unsigned: 4294967296 - 56 = 4294967240.
  SetDlgItemInt(dlg, kEdit, static_cast<UINT>(-56), FALSE);
  EXPECT_EQ(text(kEdit), "4294967240");

  WCHAR small[4];
  // The size includes the terminator, so three digits are copied and 3 is returned.
  EXPECT_EQ(GetDlgItemTextW(dlg, kEdit, small, 4), 3u);
  EXPECT_EQ(std::u16string(small), u"429");
}

TEST_F(ControlsDialog, ComboAndListBoxes) {
  ShowWindow(dlg, SW_SHOW);
  for (const char16_t* s : {u"Photo", u"Color", u"Monochrome"}) add(kDropList, CB_ADDSTRING, s);
  EXPECT_EQ(send(kDropList, CB_GETCOUNT), 3);
  // Adding items selects none of them.
  EXPECT_EQ(send(kDropList, CB_GETCURSEL), CB_ERR);
  // A start index of -1 searches from the top. The exact search ignores case but needs the whole
  // text, while CB_FINDSTRING accepts a prefix, so "Mono" is found by the one and not by the
  // other.
  EXPECT_EQ(send(kDropList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"color")), 1);
  EXPECT_EQ(send(kDropList, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Mono")), 2);
  EXPECT_EQ(send(kDropList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"Mono")), CB_ERR);
  send(kDropList, CB_SETITEMDATA, 2, 77);
  EXPECT_EQ(send(kDropList, CB_GETITEMDATA, 2), 77);
  rec.take();

  EXPECT_TRUE(k72::ui::select(item(kDropList), 2));
  EXPECT_EQ(send(kDropList, CB_GETCURSEL), 2);
  EXPECT_EQ(text(kDropList), "Monochrome");
  // One choice runs through four notifications: list opened (7), selection changed (1), choice
  // accepted (9), list closed (8).
  EXPECT_THAT(rec.take(), ElementsAre("command 120 7", "command 120 1", "command 120 9", "command 120 8"));
  // With three items the last index is 2, so 3 is refused.
  EXPECT_FALSE(k72::ui::select(item(kDropList), 3));
  // A drop-down list has no edit field to type in.
  EXPECT_FALSE(k72::ui::type_text(item(kDropList), u"x"));

  // Removing an item before the selection moves the selection with it.
  send(kDropList, CB_DELETESTRING, 0);
  // Index 2 becomes 1 and still means "Monochrome"; the text length returned below leaves out the
  // terminator.
  EXPECT_EQ(send(kDropList, CB_GETCURSEL), 1);
  WCHAR buf[32];
  EXPECT_EQ(send(kDropList, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf)), 10);
  EXPECT_EQ(std::u16string(buf), u"Monochrome");
  EXPECT_EQ(send(kDropList, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buf)), CB_ERR);
  // An index of -1 clears the selection and with it the text shown.
  send(kDropList, CB_SETCURSEL, static_cast<WPARAM>(-1));
  EXPECT_EQ(text(kDropList), "");

  // The editable combo box keeps typed text and tells of it.
  EXPECT_EQ(text(kEditCombo), "Current");
  add(kEditCombo, CB_ADDSTRING, u"Disc A");
  rec.take();
  // type_text replaces what was there, so "Current" becomes "N". The combo box announces the
  // update (6) before the change (5).
  EXPECT_TRUE(k72::ui::type_text(item(kEditCombo), u"N"));
  EXPECT_EQ(text(kEditCombo), "N");
  EXPECT_THAT(rec.take(), ElementsAre("command 121 6", "command 121 5"));
  // Choosing from the list overwrites the typed text.
  k72::ui::select(item(kEditCombo), 0);
  EXPECT_EQ(text(kEditCombo), "Disc A");

  for (const char16_t* s : {u"one", u"two"}) add(kList, LB_ADDSTRING, s);
  rec.take();
  EXPECT_TRUE(k72::ui::select(item(kList), 1));
  EXPECT_EQ(send(kList, LB_GETCURSEL), 1);
  EXPECT_THAT(rec.take(), ElementsAre("command 122 1"));
  EXPECT_THAT(k72::ui::view(item(kList)).items, ElementsAre(u"one", u"two"));
  send(kList, LB_RESETCONTENT);
  EXPECT_EQ(send(kList, LB_GETCURSEL), LB_ERR);
}

TEST_F(ControlsDialog, TrackbarAndProgress) {
  ShowWindow(dlg, SW_SHOW);
  // The two limits are packed as 16-bit halves, so -20 must be read back as a signed value.
  send(kTrack, TBM_SETRANGE, TRUE, MAKELPARAM(-20, 20));
  send(kTrack, TBM_SETPOS, TRUE, 50);
  // A position beyond the range is pulled to the nearest limit: 50 becomes 20.
  EXPECT_EQ(send(kTrack, TBM_GETPOS), 20);
  EXPECT_TRUE(k72::ui::slide(item(kTrack), -5));
  EXPECT_EQ(send(kTrack, TBM_GETPOS), -5);
  // A slide reports tracking (5), the final position (4) and the end of the move (8); the last
  // carries no position.
  EXPECT_THAT(rec.take(), ElementsAre("hscroll 140 5 -5", "hscroll 140 4 -5", "hscroll 140 8 0"));
  k72::ui::slide(item(kTrack), -99);
  EXPECT_EQ(send(kTrack, TBM_GETPOS), -20);

  send(kProgress, PBM_SETRANGE32, 0, 30);
  // Setting and stepping both return the position before the change: 0 here, then 25 for the step.
  EXPECT_EQ(send(kProgress, PBM_SETPOS, 25), 0);
  send(kProgress, PBM_SETSTEP, 10);
  EXPECT_EQ(send(kProgress, PBM_STEPIT), 25);
  // 25 + 10 = 35 is past 30, and the excess of 5 becomes the new position.
  EXPECT_EQ(send(kProgress, PBM_GETPOS), 5);  // past the end it starts again
  PBRANGE range{};
  send(kProgress, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iHigh, 30);
}

TEST_F(ControlsDialog, UpDownWithBuddy) {
  ShowWindow(dlg, SW_SHOW);
  HWND spin = item(kSpin);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), item(kSpinEdit));
  send(kSpin, UDM_SETRANGE32, static_cast<WPARAM>(-2), 2);
  rec.take();
  // Three presses up from 0 reach 1 and 2, and the third has nowhere to go. Each position reached
  // is reported to the parent exactly once.
  EXPECT_TRUE(k72::ui::spin(spin, 3));
  EXPECT_EQ(send(kSpin, UDM_GETPOS32), 2);  // stops at the upper limit
  EXPECT_EQ(text(kSpinEdit), "2");
  auto events = rec.take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "vscroll 151 4 1"), 1) << ::testing::PrintToString(events);
  EXPECT_EQ(std::count(events.begin(), events.end(), "vscroll 151 4 2"), 1);

  // A number typed into the buddy is where the next press starts.
  k72::ui::type_text(item(kSpinEdit), u"-1");
  // One step down from the typed -1 gives -2; starting from the stored 2 it would have given 1.
  k72::ui::spin(spin, -1);
  EXPECT_EQ(text(kSpinEdit), "-2");

  // The parent may refuse a press through UDN_DELTAPOS.
  rec.notify_answer = TRUE;
  // The position stays at -2 although the range has room above it.
  k72::ui::spin(spin, 1);
  EXPECT_EQ(send(kSpin, UDM_GETPOS32), -2);
  // Must be reset, or the dialog would go on refusing later changes.
  rec.notify_answer = FALSE;

  // Without UDS_SETBUDDYINT the page writes the buddy itself.
  send(kPlainSpin, UDM_SETRANGE, 0, MAKELPARAM(120, 0));
  k72::ui::spin(item(kPlainSpin), 2);
  // The low word of the answer holds the position. In the range, the low word is the upper limit
  // and the high word the lower.
  EXPECT_EQ(LOWORD(send(kPlainSpin, UDM_GETPOS)), 2);
  EXPECT_EQ(HIWORD(send(kPlainSpin, UDM_GETRANGE)), 0);
  // The position moved to 2, yet the text did not follow, as nothing wrote it.
  EXPECT_EQ(text(kPlainEdit), "0");

  // The default range runs from 100 down to 0: the up arrow counts down.
  Recorder r2;
  // A fresh dialog is needed because the range of this control was changed above.
  HWND d2 = open_controls_dialog(r2);
  ShowWindow(d2, SW_SHOW);
  SendDlgItemMessageW(d2, kPlainSpin, UDM_SETPOS32, 0, 50);
  k72::ui::spin(GetDlgItem(d2, kPlainSpin), 1);
  EXPECT_EQ(SendDlgItemMessageW(d2, kPlainSpin, UDM_GETPOS32, 0, 0), 49);
  DestroyWindow(d2);
}

TEST_F(ControlsDialog, ListViewReportWithCheckBoxes) {
  ShowWindow(dlg, SW_SHOW);
  HWND lv = item(kListView);
  ListView_SetExtendedListViewStyle(lv, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  const char16_t* heads[] = {u"Package", u"Hue"};
  // Columns come before rows, because the second cell of each row belongs to column 1.
  for (int c = 0; c < 2; ++c) {
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(heads[c]);
    col.cx = 80;
    ListView_InsertColumn(lv, c, &col);
  }
  const char16_t* names[] = {u"20070417B00", u"20080101C01"};
  for (int i = 0; i < 2; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = const_cast<LPWSTR>(names[i]);
    // A private value per row, 100 for the first and 101 for the second, read back further down.
    it.lParam = 100 + i;
    EXPECT_EQ(ListView_InsertItem(lv, &it), i);
    ListView_SetItemText(lv, i, 1, i ? u"Vivid" : u"Natural");
  }
  EXPECT_EQ(ListView_GetItemCount(lv), 2);
  EXPECT_FALSE(ListView_GetCheckState(lv, 0));
  // Discards the notifications caused by filling the list.
  rec.take();

  EXPECT_TRUE(k72::ui::set_check(lv, 1, true));
  EXPECT_TRUE(ListView_GetCheckState(lv, 1));
  // The notification codes are negative numbers; the cast to int gives them the signed text
  // compared with the log.
  const std::string changing = "notify 130 " + std::to_string(static_cast<int>(LVN_ITEMCHANGING));
  const std::string changed = "notify 130 " + std::to_string(static_cast<int>(LVN_ITEMCHANGED));
  // The parent is asked before the change and told after it, in that order.
  EXPECT_THAT(rec.take(), ElementsAre(changing, changed));

  // A TRUE answer to LVN_ITEMCHANGING keeps the old state.
  rec.notify_answer = TRUE;
  k72::ui::set_check(lv, 0, true);
  EXPECT_FALSE(ListView_GetCheckState(lv, 0));
  // Without this the selections below would be refused as well.
  rec.notify_answer = FALSE;

  EXPECT_TRUE(k72::ui::select(lv, 0));
  EXPECT_TRUE(k72::ui::select(lv, 1));
  // The list allows one selected row, so selecting row 1 released row 0.
  EXPECT_EQ(ListView_GetSelectedCount(lv), 1u);
  // A start of -1 includes the first row in the search.
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 1);
  LVITEMW got{};
  got.mask = LVIF_PARAM;
  got.iItem = 1;
  ListView_GetItem(lv, &got);
  EXPECT_EQ(got.lParam, 101);
  WCHAR buf[16];
  ListView_GetItemText(lv, 0, 1, buf, 16);
  EXPECT_EQ(std::u16string(buf), u"Natural");

  // Takes the whole list at once, so headings, cells, check marks and selection must agree with
  // the values set by message above.
  k72::ui::View v = k72::ui::view(lv);
  EXPECT_THAT(v.columns, ElementsAre(u"Package", u"Hue"));
  ASSERT_EQ(v.rows.size(), 2u);
  EXPECT_THAT(v.rows[1].cells, ElementsAre(u"20080101C01", u"Vivid"));
  EXPECT_TRUE(v.rows[1].checked);
  EXPECT_TRUE(v.rows[1].selected);
  EXPECT_EQ(v.selection, 1);
  ListView_DeleteAllItems(lv);
  EXPECT_THAT(k72::ui::view(lv).rows, IsEmpty());
}

TEST_F(ControlsDialog, WindowWordsAndDestruction) {
  SetWindowLongPtrW(dlg, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrW(dlg, GWLP_USERDATA), 1234);
  // The dialog's own word holds the recorder and is separate from the user data word set above.
  EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), reinterpret_cast<LONG_PTR>(&rec));
  LONG_PTR style = GetWindowLongPtrW(item(kReadOnly), GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  // The control's own visibility bit; the hidden dialog hides it from view.
  EXPECT_TRUE(style & WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(item(kReadOnly)));

  // Fetched now, since the control cannot be looked up through a destroyed dialog.
  HWND push = item(kPush);
  EXPECT_TRUE(DestroyWindow(dlg));
  EXPECT_THAT(rec.take(), ElementsAre("destroy"));
  EXPECT_FALSE(IsWindow(dlg));
  // Destroying the dialog also destroys its controls, so their old handles are dead.
  EXPECT_FALSE(IsWindow(push));
  EXPECT_FALSE(k72::ui::click(push));
  // Zero is also the answer of an unchecked button; the last error is what shows that the window
  // is gone.
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
