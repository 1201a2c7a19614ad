// The ArmModeTool dialog: two check boxes that act as one switch, Apply
// enabled exactly while the selection differs from the stored state.
#include <string>

#include "armmode.h"
#include "tool_language.h"

namespace {

// The state shared by the dialog procedure and its helpers. WM_INITDIALOG fills it before the
// first show_selection. There is one instance, so it serves one open dialog at a time. stored
// stays fixed while the dialog is open; clicks change only selection.
struct ArmModeState {
  int japanese;
  int stored;     // the switch file's state at start
  int selection;  // what the boxes show
};
ArmModeState g_arm;

void set_text(HWND dlg, int id, UINT englishId) {
  WCHAR text[512];
  // An id without a text empties the control; without this the uninitialised buffer would be
  // shown.
  if (LoadStringW(nullptr, armmode_text_id(englishId, g_arm.japanese), text, 512) == 0) text[0] = 0;
  SetDlgItemTextW(dlg, id, text);
}

// Redraws everything that depends on g_arm, so it has to follow each change of selection. Equal
// states pick the plain texts, different ones the TO texts: stored 0 with selection 1 shows
// IDS_ARM_TITLE_TO_ON and enables Apply.
void show_selection(HWND dlg) {
  CheckDlgButton(dlg, IDC_ARM_ON, g_arm.selection ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, IDC_ARM_OFF, g_arm.selection ? BST_UNCHECKED : BST_CHECKED);
  if (g_arm.selection == g_arm.stored) {
    set_text(dlg, IDC_ARM_TITLE, g_arm.stored ? IDS_ARM_TITLE_ON : IDS_ARM_TITLE_OFF);
    set_text(dlg, IDC_ARM_MESSAGE, g_arm.stored ? IDS_ARM_MESSAGE_ON : IDS_ARM_MESSAGE_OFF);
  } else {
    set_text(dlg, IDC_ARM_TITLE, g_arm.selection ? IDS_ARM_TITLE_TO_ON : IDS_ARM_TITLE_TO_OFF);
    set_text(dlg, IDC_ARM_MESSAGE, g_arm.selection ? IDS_ARM_MESSAGE_TO_ON : IDS_ARM_MESSAGE_TO_OFF);
  }
  EnableWindow(GetDlgItem(dlg, IDOK), g_arm.selection != g_arm.stored);
}

INT_PTR CALLBACK AboutDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void apply(HWND dlg) {
  int on = IsDlgButtonChecked(dlg, IDC_ARM_ON) == BST_CHECKED;
  // The result is not used: the message box appears and the dialog closes even when no file could
  // be written.
  write_robotics_switch(on);
  WCHAR text[512];
  UINT id = IsDlgButtonChecked(dlg, IDC_ARM_OFF) == BST_CHECKED ? IDS_ARM_RESULT_OFF : IDS_ARM_RESULT_ON;
  if (LoadStringW(nullptr, armmode_text_id(id, g_arm.japanese), text, 512) == 0) text[0] = 0;
  MessageBoxW(dlg, text, ARMMODE_RESULT_CAPTION, MB_OK | MB_ICONINFORMATION);
  EndDialog(dlg, IDOK);
}

}  // namespace

INT_PTR CALLBACK ArmModeDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_arm.japanese = tool_language_is_japanese();
      // FALSE asks for this window's own copy of the system menu, which may be changed. The
      // separator is added only once the entry's text is loaded, so it never stands alone.
      if (HMENU menu = GetSystemMenu(dlg, FALSE)) {
        WCHAR entry[128];
        if (LoadStringW(nullptr, IDS_ARM_ABOUT_MENU, entry, 128) != 0) {
          AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
          AppendMenuW(menu, MF_STRING, IDM_ARM_ABOUT, entry);
        }
      }
      g_arm.stored = read_robotics_switch();
      g_arm.selection = g_arm.stored;
      show_selection(dlg);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off. IDM_ARM_ABOUT is
      // 16 (0x10) and survives the mask; an id below 16 would not.
      if ((wParam & 0xFFF0) == IDM_ARM_ABOUT) {
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ARMMODE_ABOUT), dlg, AboutDlgProc, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_ARM_ON:
        case IDC_ARM_OFF:
          if (HIWORD(wParam) == BN_CLICKED) {
            // The boxes are plain BS_CHECKBOX controls that do not change their mark on a click.
            // Either box flips the selection, and show_selection then sets both marks.
            g_arm.selection = !g_arm.selection;
            show_selection(dlg);
          }
          return TRUE;
        case IDOK:
          apply(dlg);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

int armmode_main() {
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ARMMODE), nullptr, ArmModeDlgProc, 0);
  return 0;
}
