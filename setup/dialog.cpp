// The setup dialog: the list, the checks of the action button, the worker
// with its busy indicator, the about box.
#include <atomic>
#include <cstdio>

#include "k72/paths.h"
#include "k72/strings.h"
#include "k72_setup.h"
#include "win/shellapi.h"

namespace {

// Drives one dialog through either installing or uninstalling. setup_main finds the program's own
// path, setup_run parses the command line into g_setup, and WM_INITDIALOG fills the list from that
// state. A press of the action button goes through on_action, which checks the choice, stores it
// in g_setup and starts work on a second thread. That thread runs the steps between kStartBusy and
// kStopBusy, so the timer and the busy band stay with the dialog's thread. The flags working and
// done decide what a press means: start, nothing, or restart after an uninstall.
constexpr UINT_PTR kBusyTimer = 1;
constexpr UINT kBusyTickMs = 10;
constexpr UINT kStartBusy = WM_APP + 1;
constexpr UINT kStopBusy = WM_APP + 2;

std::atomic<bool> initialised{false}, working{false}, done{false};
HANDLE worker = nullptr;
BusyBand band;

bool contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }

std::u16string lower(std::u16string s) {
  CharLowerW(s.data());
  return s;
}

int message(HWND dlg, UINT id, UINT type = MB_OK) {
  return MessageBoxW(dlg, load_string(id).c_str(), load_string(IDS_CAPTION).c_str(), type);
}

std::u16string row_text(HWND list, int row, int col) {
  WCHAR buf[512] = {};
  k72_lv_get_text(list, row, col, buf, 512);
  return buf;
}

std::u16string current_directory() {
  WCHAR buf[4096];
  DWORD n = GetCurrentDirectoryW(4096, buf);
  return n > 0 && n < 4096 ? std::u16string(buf, n) : std::u16string();
}

void add_column(HWND list, int index, UINT text_id, int width) {
  std::u16string text = load_string(text_id);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = width;
  col.pszText = text.data();
  ListView_InsertColumn(list, index, &col);
}

int insert_row(HWND list, int at, const std::u16string& text) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = at;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  return ListView_InsertItem(list, &item);
}

// State image 1 is the empty box and 2 the ticked one; 0 would show no box at all.
void set_check(HWND list, int row, bool on) {
  ListView_SetItemState(list, row, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
}

constexpr int kListWidthDu = 280;  // the template's list width in dialog units

void fill_list(HWND dlg) {
  HWND list = GetDlgItem(dlg, IDC_LIST);
  RECT r{0, 0, kListWidthDu, 0};
  MapDialogRect(dlg, &r);
  const int kListWidth = r.right > 0 ? r.right : kListWidthDu;
  ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  if (!g_setup.uninstall_mode) {
    // One selection at a time: selecting another row deselects the old one, and keep_in_step then
    // clears its tick.
    SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) | LVS_SINGLESEL);
    add_column(list, 0, IDS_COL_MODEL, kListWidth / 3);
    // A twentieth of the width stays free: with 420 pixels the columns get 140 and 420 - 140 - 21
    // = 259.
    add_column(list, 1, IDS_COL_VERSION, kListWidth - kListWidth / 3 - kListWidth / 20);
    bool k72c_only = IniFileInt("SETTING", "DISPLAY_K72C_ONLY") != 0;
    for (const auto& row : package_rows(current_directory(), k72c_only)) {
      int at = insert_row(list, 0, row.model);  // at the top: the rows end in reverse order
      k72_lv_set_text(list, at, 1, row.version.c_str());
    }
    return;
  }
  add_column(list, 0, IDS_COL_MODEL, kListWidth);
  // The order matters: row i stands for bit 1 << i, and on_action rebuilds SelectedModels from the
  // row numbers alone.
  const std::pair<UINT, int> rows[] = {{IDS_ROW_EARLIER, MODEL_EARLIER}, {IDS_ROW_K72B, MODEL_K72B}, {IDS_ROW_K72C, MODEL_K72C}};
  for (int i = 0; i < 3; ++i) {
    insert_row(list, i, load_string(rows[i].first));
    if (g_setup.InstalledModels & rows[i].second) {
      set_check(list, i, true);
      ListView_SetItemState(list, i, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
}

void set_texts(HWND dlg, UINT title, UINT subtitle, UINT text) {
  SetDlgItemTextW(dlg, IDC_TITLE, title ? load_string(title).c_str() : u"");
  SetDlgItemTextW(dlg, IDC_SUBTITLE, subtitle ? load_string(subtitle).c_str() : u"");
  SetDlgItemTextW(dlg, IDC_MESSAGE, text ? load_string(text).c_str() : u"");
}

// Ticking selects and focuses the row, clearing deselects it; selecting
// ticks it. The list's own notifications bring both into step.
void keep_in_step(HWND list, const NMLISTVIEW& nm) {
  if (!(nm.uChanged & LVIF_STATE) || nm.iItem < 0) return;
  // Bits 12 to 15 of the state hold the checkbox image, so the shift gives 1 for clear, 2 for
  // ticked and 0 for none.
  UINT old_check = (nm.uOldState & LVIS_STATEIMAGEMASK) >> 12, new_check = (nm.uNewState & LVIS_STATEIMAGEMASK) >> 12;
  bool was_selected = nm.uOldState & LVIS_SELECTED, selected = nm.uNewState & LVIS_SELECTED;
  // A change made here raises another notification, and the chain has to end. Ticking goes from 1
  // to 2 and selects the row; the notification of that selection sets a tick that is already
  // there, so nothing changes any more.
  if (old_check != new_check && new_check) {
    bool on = new_check == 2;
    ListView_SetItemState(list, nm.iItem, on ? (LVIS_SELECTED | LVIS_FOCUSED) : 0, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (was_selected != selected) {
    set_check(list, nm.iItem, selected);
  }
}

void debug_result(const StepResult& s) {
  if (!g_setup.debug || s.result == 0) return;
  char text[256];
  // The code appears in decimal and hex: error 5 from install_exe_file reads
  // "install_exe_file:5:0x00000005".
  std::snprintf(text, sizeof text, "%s:%ld:0x%08x", s.name, static_cast<long>(s.result), static_cast<unsigned>(s.result));
  MessageBoxW(nullptr, k72::to_utf16(text).c_str(), load_string(IDS_CAPTION).c_str(), MB_OK);
}

DWORD WINAPI work(LPVOID param) {
  HWND dlg = static_cast<HWND>(param);
  bool uninstall = g_setup.uninstall_mode;
  // SendMessageW returns only after the dialog's thread has handled kStartBusy, so the timer is
  // created by the thread that owns the window.
  SendMessageW(dlg, kStartBusy, 0, 0);
  ShowWindow(GetDlgItem(dlg, IDC_LIST), SW_HIDE);
  ShowWindow(GetDlgItem(dlg, IDC_ACTION), SW_HIDE);
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  set_texts(dlg, uninstall ? IDS_UNINSTALLING : IDS_INSTALLING, 0, IDS_PLEASE_WAIT);
  if (uninstall) {
    run_uninstall_steps();  // shows its own debug results
  } else {
    for (const auto& s : run_install_steps()) debug_result(s);
  }
  if (uninstall) {
    set_texts(dlg, IDS_UNINSTALLED, 0, IDS_RESTART_TEXT);
    SetDlgItemTextW(dlg, IDC_ACTION, load_string(IDS_RESTART).c_str());
  } else {
    set_texts(dlg, IDS_INSTALLED, 0, IDS_CLICK_CLOSE);
  }
  SendMessageW(dlg, kStopBusy, 0, 0);
  // Done before the buttons come back, so that their first press counts.
  done = true;
  // Cleared after done is set: the other way round, a press in between would find both false and
  // could start a second worker.
  working = false;
  if (uninstall) ShowWindow(GetDlgItem(dlg, IDC_ACTION), SW_SHOW);
  SetDlgItemTextW(dlg, IDCANCEL, load_string(IDS_CLOSE).c_str());
  EnableWindow(GetDlgItem(dlg, IDCANCEL), TRUE);
  return 0;
}

void restart_now() {
  HANDLE token = nullptr;
  // The shutdown privilege is disabled by default and must be switched on before ExitWindowsEx. If
  // that fails, the restart is tried all the same.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES tp{};
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &tp.Privileges[0].Luid))
      AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  }
  ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}

// The install checks; false when a message ended them.
bool install_checks(HWND dlg) {
  HWND list = GetDlgItem(dlg, IDC_LIST);
  int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (row < 0) {
    message(dlg, IDS_SELECT_PRINTER);
    return false;
  }
  std::u16string model = row_text(list, row, 0), version = row_text(list, row, 1);
  if (g_setup.os_flag == OS_NT6) {
    size_t at = version.find(u"3.");
    if (at != std::u16string::npos && at > 2) {
      message(dlg, IDS_NOT_SUPPORTED);
      return false;
    }
  }
  // Both suffixes are five characters long, so "K-72B(1xx)" becomes "K-72B", the form the folder
  // name is built from.
  for (const char16_t* suffix : {u"(1xx)", u"(2xx)"})
    if (size_t at = model.find(suffix); at != std::u16string::npos) model.erase(at, 5);
  int installed = g_setup.InstalledModels;
  // Earlier and K-72B drivers block each other, K-72C only itself. The space in "K-72 " matters:
  // without it the test would match the B and C models too.
  if (((installed & (MODEL_EARLIER | MODEL_K72B)) && (contains(model, u"K-72B") || contains(model, u"K-72 "))) ||
      ((installed & MODEL_K72C) && contains(model, u"K-72C"))) {
    message(dlg, IDS_ALREADY_INSTALLED);
    if (IniFileInt("SETTING", "K72_UNINSTALL_START") != 0 && message(dlg, IDS_UNINSTALL_NOW, MB_YESNO) == IDYES)
      ShellExecuteW(dlg, u"open", u"..\\Support\\k72_uninstall.exe", nullptr, nullptr, SW_SHOWNORMAL);
    return false;
  }
  std::u16string plain = model;
  if (size_t at = plain.find(u'-'); at != std::u16string::npos) plain.erase(at, 1);
  std::u16string want = lower(plain + u"_" + version);
  std::u16string here = current_directory(), found;
  // An empty name part lists everything, here folders only and one level deep. There is no break,
  // so the last match wins.
  for (const auto& path : FindEntries(here, u"", false, false, true)) {
    size_t slash = path.find_last_of(u"\\/");
    if (contains(lower(path.substr(slash + 1)), want)) found = path;
  }
  if (found.empty()) {
    message(dlg, IDS_NO_FILES);
    return false;
  }
  g_setup.source_folder = found;
  return true;
}

void on_action(HWND dlg) {
  if (working) return;
  if (done) {
    if (g_setup.uninstall_mode) {
      restart_now();
      EndDialog(dlg, IDOK);
    }
    return;
  }
  if (!g_setup.uninstall_mode) {
    if (!install_checks(dlg)) return;
  } else {
    if (usb_printer_connected()) {
      message(dlg, IDS_DISCONNECT);
      return;
    }
    HWND list = GetDlgItem(dlg, IDC_LIST);
    // Rows 0 and 2 ticked give 1 | 4 = 5, that is MODEL_EARLIER and MODEL_K72C.
    g_setup.SelectedModels = 0;
    for (int i = 0; i < 3; ++i)
      if (k72_lv_get_check(list, i)) g_setup.SelectedModels |= 1 << i;
  }
  // Set before the thread exists: a fast worker could otherwise clear it first, and it would then
  // stay true for good. It is taken back if no thread starts, so that the button works again.
  working = true;
  worker = CreateThread(nullptr, 0, work, dlg, 0, nullptr);
  if (!worker) working = false;
}

INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// The band grows to 20, slides to the right edge and shrinks away. Tick 21 gives left 1, right 21;
// tick 100 gives 80 and 100; tick 120 brings left to 100 and starts over at 0, 0.
BusyBand busy_tick(BusyBand b) {
  if (b.right < 100) ++b.right;
  if (b.right > 20) ++b.left;
  if (b.left >= 100) b = BusyBand{};
  return b;
}

INT_PTR CALLBACK SetupDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Each opening starts afresh, as the flags outlive the dialog. initialised holds back
      // keep_in_step while the list is being filled.
      initialised = false;
      working = false;
      done = false;
      HMENU menu = GetSystemMenu(dlg, FALSE);
      if (menu) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, load_string(IDS_ABOUTBOX).c_str());
      }
      g_setup.os_flag = windows_generation();
      // Must come before fill_list, which ticks the rows from InstalledModels.
      g_setup.InstalledModels = compute_installed_models();
      fill_list(dlg);
      bool u = g_setup.uninstall_mode;
      set_texts(dlg, u ? IDS_TITLE_UNINSTALL : IDS_TITLE_INSTALL, u ? IDS_SUB_UNINSTALL : IDS_SUB_INSTALL,
                u ? IDS_MSG_UNINSTALL : IDS_MSG_INSTALL);
      SetDlgItemTextW(dlg, IDC_ACTION, load_string(u ? IDS_UNINSTALL : IDS_INSTALL).c_str());
      SetDlgItemTextW(dlg, IDCANCEL, load_string(IDS_CANCEL).c_str());
      SetWindowTextW(dlg, load_string(IDS_CAPTION).c_str());
      ShowWindow(GetDlgItem(dlg, IDC_BUSY), SW_HIDE);
      SendDlgItemMessageW(dlg, IDC_BUSY, PBM_SETRANGE32, 0, 100);
      if (u && g_setup.started_as_uninstaller)
        for (int i = 0; i < 3; ++i) set_check(GetDlgItem(dlg, IDC_LIST), i, true);
      initialised = true;
      start_scripted_input(dlg);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (initialised && hdr->idFrom == IDC_LIST && hdr->code == LVN_ITEMCHANGED)
        keep_in_step(hdr->hwndFrom, *reinterpret_cast<NMLISTVIEW*>(lp));
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_ACTION) {
        on_action(dlg);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        if (!working) EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND code itself, so they are masked off;
      // IDM_ABOUTBOX is 16 and has them clear.
      if ((wp & 0xFFF0) == IDM_ABOUTBOX) {
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUTBOX), dlg, AboutProc, 0);
        return TRUE;
      }
      return FALSE;
    case kStartBusy:
      band = BusyBand{};
      ShowWindow(GetDlgItem(dlg, IDC_BUSY), SW_SHOW);
      SetTimer(dlg, kBusyTimer, kBusyTickMs, nullptr);
      return TRUE;
    case kStopBusy:
      KillTimer(dlg, kBusyTimer);
      ShowWindow(GetDlgItem(dlg, IDC_BUSY), SW_HIDE);
      return TRUE;
    case WM_TIMER:
      if (wp == kBusyTimer) {
        band = busy_tick(band);
        SendDlgItemMessageW(dlg, IDC_BUSY, PBM_SETPOS, static_cast<WPARAM>(band.right), 0);
      }
      return TRUE;
    case WM_DESTROY:
      if (worker) {
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
      }
      return FALSE;
  }
  return FALSE;
}

int setup_run(const std::vector<std::u16string>& args, const std::u16string& own_path) {
  // Must come first: WM_INITDIALOG reads the mode from g_setup.
  parse_command_line(g_setup, args, own_path);
  DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_SETUP), nullptr, SetupDlgProc, 0);
  return 0;
}

int setup_main(const std::vector<std::u16string>& args) {
  WCHAR own[4096];
  DWORD n = GetModuleFileNameW(nullptr, own, 4096);
  std::u16string path = n > 0 && n < 4096 ? k72::shell::program_windows_path(k72::to_utf8(std::u16string(own, n)))
                                          : std::u16string();
  return setup_run(args, path);
}
