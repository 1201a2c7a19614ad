// The hidden main dialog and the file-out options dialog.
#include "k72msgr.h"
#include "ribbon.h"

// Shows the file-out options for one request at a time and turns the user's choices into the reply
// values. The pipe thread parses a request into g_state, runs FileoutDlgProc modally and formats
// the reply from g_state once the dialog ends, so init_fileout only reads that state and
// accept_fileout writes it. The lists depend on each other: printer type decides the packages, and
// package plus ribbon decide the hues, so they are filled in that order. MainDlgProc belongs to
// the hidden window, which builds the package list, starts the pipe thread and ends the message
// loop.
FILEOUT_STATE g_state = {};
HWND g_hMainDlg = nullptr;

namespace {

int g_countdown = 0;
BOOL g_counting = FALSE;

LRESULT item_message(HWND hDlg, int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(hDlg, id, msg, wParam, lParam);
}

void fill_strings(HWND hDlg, int id, UINT first, UINT count) {
  item_message(hDlg, id, CB_RESETCONTENT);
  for (UINT i = 0; i < count; ++i) {
    WCHAR text[128] = {};
    LoadStringW(nullptr, first + i, text, 128);
    item_message(hDlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
}

// Selects bits 0-2 of value in the list; a set bit 3 locks the list. A
// value beyond the list selects nothing (the state keeps it).
void select_field(HWND hDlg, int id, int value) {
  item_message(hDlg, id, CB_SETCURSEL, static_cast<WPARAM>(value & 7));
  EnableWindow(GetDlgItem(hDlg, id), (value & 8) ? FALSE : TRUE);
}

int selection(HWND hDlg, int id) { return static_cast<int>(item_message(hDlg, id, CB_GETCURSEL)); }

// The package of the selected printer type whose name is the text
// selected in the package list; null when there is none.
const MSGR_PACKAGE* selected_package(HWND hDlg) {
  char tag = package_tag_of(selection(hDlg, IDC_PRINTER_TYPE));
  int sel = selection(hDlg, IDC_PACKAGE);
  // Without a chosen printer type the selection is -1, and -1 & 7 is 7, for which package_tag_of
  // gives 0.
  if (!tag || sel < 0) return nullptr;
  WCHAR name[64] = {};
  if (item_message(hDlg, IDC_PACKAGE, CB_GETLBTEXTLEN, sel) >= 64) return nullptr;
  item_message(hDlg, IDC_PACKAGE, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(name));
  for (const MSGR_PACKAGE* p = first_package(); p; p = p->next)
    if (p->tag == tag && lstrcmpW(p->ci.pkgName, name) == 0) return p;
  return nullptr;
}

void fill_hues(HWND hDlg) {
  int previous = selection(hDlg, IDC_HUE);
  item_message(hDlg, IDC_HUE, CB_RESETCONTENT);
  const MSGR_PACKAGE* p = selected_package(hDlg);
  int ribbon = selection(hDlg, IDC_RIBBON);
  if (!p || ribbon < RIBBON_PHOTO || ribbon > RIBBON_COLOR_P) return;
  const ci_ribbon_ui& rb = p->ci.rbn[ribbon];
  // Clamps the record's own count to 0-6 before it bounds the loop over icc.
  LONG count = rb.nOfIcc < 0 ? 0 : (rb.nOfIcc > 6 ? 6 : rb.nOfIcc);
  for (LONG i = 0; i < count; ++i) {
    WCHAR hue[17] = {};
    // At most 16 bytes are taken, so a hue that fills its field needs no terminator; the zeroed
    // 17th element ends the converted text.
    MultiByteToWideChar(CP_ACP, 0, rb.icc[i].hue, static_cast<int>(strnlen(rb.icc[i].hue, 16)), hue, 16);
    item_message(hDlg, IDC_HUE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(hue));
  }
  // Position 2 survives if the new list has three hues and falls back to 0 if it has one. In an
  // empty list nothing gets selected, and accept_fileout then keeps the request's hue.
  item_message(hDlg, IDC_HUE, CB_SETCURSEL, previous >= 0 && previous < count ? previous : 0);
}

// Selecting an entry by message raises no CBN_SELCHANGE, so callers must run fill_hues themselves
// afterwards.
void fill_packages(HWND hDlg) {
  item_message(hDlg, IDC_PACKAGE, CB_RESETCONTENT);
  char tag = package_tag_of(selection(hDlg, IDC_PRINTER_TYPE));
  if (tag) {
    for (const MSGR_PACKAGE* p = first_package(); p; p = p->next)
      if (p->tag == tag) item_message(hDlg, IDC_PACKAGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p->ci.pkgName));
  }
  item_message(hDlg, IDC_PACKAGE, CB_SETCURSEL, 0);
}

void stop_countdown(HWND hDlg) {
  if (!g_counting) return;
  KillTimer(hDlg, MSGR_TIMER_COUNTDOWN);
  g_counting = FALSE;
  ShowWindow(GetDlgItem(hDlg, IDC_COUNTDOWN), SW_HIDE);
}

void show_countdown(HWND hDlg) {
  WCHAR text[16];
  wsprintfW(text, u"%d", g_countdown);
  SetDlgItemTextW(hDlg, IDC_COUNTDOWN, text);
}

void init_fileout(HWND hDlg) {
  fill_strings(hDlg, IDC_RIBBON, IDS_PHOTO, 4);
  fill_strings(hDlg, IDC_TRANSFER, IDS_NORMAL, 2);
  fill_strings(hDlg, IDC_PRINTER_TYPE, IDS_K72B, 2);
  select_field(hDlg, IDC_RIBBON, g_state.ribbon);
  select_field(hDlg, IDC_TRANSFER, g_state.transfer);
  select_field(hDlg, IDC_PRINTER_TYPE, g_state.printerType);
  fill_packages(hDlg);

  WCHAR name[128] = {};
  MultiByteToWideChar(CP_ACP, 0, g_state.printer, static_cast<int>(strnlen(g_state.printer, 127)), name, 127);
  SetDlgItemTextW(hDlg, IDC_PRINTER_NAME, name);

  WCHAR package[17] = {};
  MultiByteToWideChar(CP_ACP, 0, g_state.package, static_cast<int>(strnlen(g_state.package, 15)), package, 16);
  // Start index -1 searches from the top. Without a match the first entry, selected by
  // fill_packages, stays.
  LRESULT found = item_message(hDlg, IDC_PACKAGE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(package));
  if (found >= 0) item_message(hDlg, IDC_PACKAGE, CB_SETCURSEL, static_cast<WPARAM>(found));
  EnableWindow(GetDlgItem(hDlg, IDC_PACKAGE), (g_state.flags & 8) ? FALSE : TRUE);

  fill_hues(hDlg);
  int hues = static_cast<int>(item_message(hDlg, IDC_HUE, CB_GETCOUNT));
  // fill_hues has already chosen entry 0, which remains when the requested position is outside the
  // list.
  if (g_state.hue >= 0 && g_state.hue < hues) item_message(hDlg, IDC_HUE, CB_SETCURSEL, g_state.hue);
  CheckDlgButton(hDlg, IDC_NEVER, g_state.never ? BST_CHECKED : BST_UNCHECKED);

  g_counting = FALSE;
  if (g_state.flags & 1) {
    g_countdown = MSGR_COUNTDOWN_SECONDS;
    show_countdown(hDlg);
    g_counting = SetTimer(hDlg, MSGR_TIMER_COUNTDOWN, 1000, nullptr) != 0;
  }
  ShowWindow(GetDlgItem(hDlg, IDC_COUNTDOWN), g_counting ? SW_SHOW : SW_HIDE);
  // Posted, not sent: the main dialog belongs to another thread, and this one goes on without
  // waiting for it.
  if (g_hMainDlg) PostMessageW(g_hMainDlg, WM_USER, reinterpret_cast<WPARAM>(hDlg), 0);
  start_scripted_input(hDlg);
}

// Takes the choices into the dialog state. A list without a selection
// keeps the value that came with the request; the flags go back unchanged.
void accept_fileout(HWND hDlg) {
  stop_countdown(hDlg);
  int sel;
  // The bare list position is stored, so a lock bit is dropped: a request's 8 comes back as 0.
  if ((sel = selection(hDlg, IDC_RIBBON)) >= 0) g_state.ribbon = sel;
  if ((sel = selection(hDlg, IDC_TRANSFER)) >= 0) g_state.transfer = sel;
  if ((sel = selection(hDlg, IDC_PRINTER_TYPE)) >= 0) g_state.printerType = sel;
  if ((sel = selection(hDlg, IDC_PACKAGE)) >= 0 && item_message(hDlg, IDC_PACKAGE, CB_GETLBTEXTLEN, sel) < 64) {
    WCHAR name[64] = {};
    item_message(hDlg, IDC_PACKAGE, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(name));
    char narrow[16] = {};
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, sizeof(narrow), nullptr, nullptr);
    // The conversion returns 0 when name and terminator need more than 16 bytes; the request's
    // package then stays.
    if (n > 0) {
      narrow[sizeof(narrow) - 1] = 0;
      lstrcpynA(g_state.package, narrow, sizeof(g_state.package));
    }
  }
  if ((sel = selection(hDlg, IDC_HUE)) >= 0) g_state.hue = sel;
  g_state.never = IsDlgButtonChecked(hDlg, IDC_NEVER) == BST_CHECKED ? 1 : 0;
  EndDialog(hDlg, IDOK);
}

}  // namespace

INT_PTR CALLBACK FileoutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      init_fileout(hDlg);
      return TRUE;
    case WM_TIMER:
      // KillTimer leaves ticks already queued, so g_counting is what turns away a late one.
      if (wParam != MSGR_TIMER_COUNTDOWN || !g_counting) return FALSE;
      // From 30, the thirtieth tick reaches 0 and accepts the dialog as if OK were pressed.
      if (--g_countdown <= 0) {
        g_countdown = 0;
        show_countdown(hDlg);
        accept_fileout(hDlg);
      } else {
        show_countdown(hDlg);
      }
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        accept_fileout(hDlg);
        return TRUE;
      }
      // The count-down field's own text changes are not the user's doing.
      if (id == IDC_COUNTDOWN) return FALSE;
      // Any other command, IDCANCEL included, ends the count-down but leaves the dialog open.
      stop_countdown(hDlg);
      if (code == CBN_SELCHANGE && id == IDC_PRINTER_TYPE) {
        fill_packages(hDlg);
        fill_hues(hDlg);
      } else if (code == CBN_SELCHANGE && id == IDC_PACKAGE) {
        fill_hues(hDlg);
      }
      return TRUE;
    }
    case WM_DESTROY:
      stop_countdown(hDlg);
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (msg) {
    case WM_INITDIALOG: {
      g_hMainDlg = hDlg;
      WCHAR programFiles[MAX_PATH] = {};
      DWORD n = GetEnvironmentVariableW(u"ProgramFiles", programFiles, MAX_PATH);
      // The call returns 0 for a missing variable and the needed size for one too long; both leave
      // an empty prefix.
      if (n == 0 || n >= MAX_PATH) programFiles[0] = 0;
      WCHAR dirC[MAX_PATH * 2], dirB[MAX_PATH * 2];
      wsprintfW(dirC, u"%s\\Vorn\\K-72C Color Package\\", programFiles);
      wsprintfW(dirB, u"%s\\Vorn\\K-72B Color Package\\", programFiles);
      // Must finish before the thread starts, because the file-out dialog walks the list on that
      // thread without a lock.
      build_package_list(dirC, dirB);
      HANDLE thread = CreateThread(nullptr, 0, PipeThread, nullptr, 0, nullptr);
      if (thread) CloseHandle(thread);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == 1 || LOWORD(wParam) == 2) {
        DestroyWindow(hDlg);
        return TRUE;
      }
      return FALSE;
    case WM_USER: {
      // Brings the file-out dialog to the front by way of the hidden window.
      ShowWindow(hDlg, SW_SHOW);
      SetForegroundWindow(hDlg);
      SetForegroundWindow(reinterpret_cast<HWND>(wParam));
      ShowWindow(hDlg, SW_HIDE);
      return TRUE;
    }
    case WM_DESTROY:
      // Cleared so that the null checks before posting see that the window is gone.
      g_hMainDlg = nullptr;
      PostQuitMessage(0);
      return FALSE;
  }
  return FALSE;
}
