/*
 * Supplies the dialogs and strings that the window layer tests load from the executable, and a
 * dialog procedure that writes down what it receives. Item tables feed the templates, and
 * templates and strings are joined in one resource object that is registered for the module. A
 * test passes the address of a Recorder as init parameter; the procedure keeps it in DWLP_USER and
 * adds later messages to its events as text. The Recorder must therefore live until the dialog is
 * destroyed.
 */
#include "ui_fixture.h"

#include <string>

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;

namespace uitest {
namespace {

// Order matters here. WS_GROUP splits the radio buttons into A with B, and C alone, and
// UDS_AUTOBUDDY ties each up-down control to the item just before it.
const DialogItem kControlsEn[] = {
    {kLabel, Kind::Static, 7, 7, 80, 8, u"&Name:"},
    {kGroup, Kind::GroupBox, 7, 20, 120, 60, u"Options"},
    {kPush, Kind::Button, 140, 7, 50, 14, u"Print"},
    {kDisabledPush, Kind::Button, 140, 24, 50, 14, u"Eject", WS_DISABLED},
    {kCheck, Kind::CheckBox, 14, 32, 100, 10, u"Monotone"},
    {kRadioA, Kind::RadioButton, 14, 44, 50, 10, u"Photo", WS_GROUP},
    {kRadioB, Kind::RadioButton, 14, 56, 50, 10, u"Color"},
    {kRadioC, Kind::RadioButton, 70, 44, 50, 10, u"Left", WS_GROUP},
    {kEdit, Kind::Edit, 7, 86, 80, 12, u"start"},
    {kNumber, Kind::Edit, 90, 86, 30, 12, u"", ES_NUMBER},
    {kReadOnly, Kind::Edit, 125, 86, 60, 12, u"12cm disc", ES_READONLY},
    {kHidden, Kind::Edit, 190, 86, 10, 12, u"", 0, true},
    {kDropList, Kind::ComboBox, 7, 104, 80, 60, u"", CBS_DROPDOWNLIST},
    {kEditCombo, Kind::ComboBox, 90, 104, 80, 60, u"Current", CBS_DROPDOWN},
    {kList, Kind::ListBox, 7, 122, 80, 40},
    {kListView, Kind::ListView, 90, 122, 150, 60, u"", LVS_REPORT | LVS_SINGLESEL},
    {kTrack, Kind::Trackbar, 7, 186, 100, 15},
    {kSpinEdit, Kind::Edit, 110, 186, 40, 12, u"0"},
    {kSpin, Kind::UpDown, 0, 0, 10, 12, u"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT},
    {kPlainEdit, Kind::Edit, 155, 186, 40, 12, u"0"},
    {kPlainSpin, Kind::UpDown, 0, 0, 10, 12, u"", UDS_AUTOBUDDY | UDS_ALIGNRIGHT},
    {kProgress, Kind::Progress, 7, 204, 180, 10},
    {kOk, Kind::Button, 140, 220, 50, 14, u"OK", BS_DEFPUSHBUTTON},
    {kCancel, Kind::Button, 194, 220, 50, 14, u"Cancel"},
};

// Only these three controls exist in Japanese, so GetDlgItem finds none of the others in that
// dialog.
const DialogItem kControlsJa[] = {
    {kLabel, Kind::Static, 7, 7, 80, 8, u"名前(&N):"},
    {kOk, Kind::Button, 140, 220, 50, 14, u"OK", BS_DEFPUSHBUTTON},
    {kCancel, Kind::Button, 194, 220, 50, 14, u"キャンセル"},
};

const DialogItem kSmallEn[] = {
    {kLabel, Kind::Static, 7, 7, 120, 8, u"30"},
    {kOk, Kind::Button, 40, 24, 50, 14, u"OK", BS_DEFPUSHBUTTON},
};

// A template has either a name or a number, and the same name appears once for each language.
const DialogTemplate kDialogs[] = {
    {u"CONTROLS", 0, k72::ui::kEnglish, 252, 240, u"Controls", kControlsEn},
    {u"CONTROLS", 0, k72::ui::kJapanese, 252, 240, u"コントロール", kControlsJa},
    {nullptr, 200, k72::ui::kEnglish, 130, 45, u"Count-down", kSmallEn, u"MS Shell Dlg", 9},
};

// The language test relies on the last string having no Japanese row.
const k72::ui::StringEntry kStrings[] = {
    {kStringCaption, k72::ui::kEnglish, u"Medium setting"},
    {kStringCaption, k72::ui::kJapanese, u"メディア設定"},
    {kStringEnglishOnly, k72::ui::kEnglish, u"Communication error"},
};

const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

std::string id_text(WPARAM wp) { return std::to_string(LOWORD(wp)); }

}  // namespace

INT_PTR CALLBACK recording_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // This is not yet set when WM_INITDIALOG arrives, so that case works from lp, and WM_DESTROY
  // checks for null.
  auto* r = reinterpret_cast<Recorder*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      reinterpret_cast<Recorder*>(lp)->init_param = lp;
      reinterpret_cast<Recorder*>(lp)->events.push_back("init");
      return TRUE;
    case WM_COMMAND:
      r->events.push_back("command " + id_text(wp) + " " + std::to_string(HIWORD(wp)));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // Notification codes are negative numbers held in a UINT; without the cast, -101 would read
      // 4294967195.
      r->events.push_back("notify " + std::to_string(hdr->idFrom) + " " + std::to_string(static_cast<int>(hdr->code)));
      // The test chooses the answer beforehand through notify_answer.
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, r->notify_answer);
      return TRUE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The position is the signed high word, so 0xFFFB is recorded as -5.
      r->events.push_back(std::string(msg == WM_HSCROLL ? "hscroll " : "vscroll ") +
                          std::to_string(GetDlgCtrlID(reinterpret_cast<HWND>(lp))) + " " + std::to_string(LOWORD(wp)) +
                          " " + std::to_string(static_cast<SHORT>(HIWORD(wp))));
      return TRUE;
    case WM_DESTROY:
      if (r) r->events.push_back("destroy");
      return TRUE;
  }
  return FALSE;
}

// The dialog is modeless and starts hidden or shown as its template says; the caller must destroy
// it.
HWND open_controls_dialog(Recorder& r) {
  return CreateDialogParamW(nullptr, u"CONTROLS", nullptr, recording_proc, reinterpret_cast<LPARAM>(&r));
}

}  // namespace uitest
