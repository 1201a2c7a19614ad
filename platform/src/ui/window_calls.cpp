// Window and dialog item calls: texts, numbers, checks, enabling, showing
// and the window words. Calls from another thread run on the window's own.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "k72/strings.h"
#include "model.h"
#include "win/winbase.h"

using namespace k72::ui::detail;
using k72::ui::Kind;

namespace {

// Each thread has its own focus. The handle may outlive its window, which is why GetFocus checks
// it before returning it.
thread_local HWND t_focus = nullptr;

// Looks only at direct children, and the first with the id wins. The two failures set different
// errors: an unknown dialog is an invalid window, a known dialog without the item a missing
// control id.
HWND item_of(HWND dlg, int id) {
  WindowPtr d = find(dlg);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND found = nullptr;
  on_owner(dlg, [&](Window& w) {
    for (HWND h : w.children) {
      WindowPtr c = find(h);
      if (c && c->id == id) {
        found = h;
        return;
      }
    }
  });
  if (!found) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return found;
}

// Base units of the dialog font: what a person's desktop gives for "MS
// Shell Dlg" at the point size (8 pt: 6 x 13 pixels).
void base_units(const Window& d, int& bx, int& by) {
  by = static_cast<int>(d.point * 96.0 / 72.0 * 1.2 + 0.5);
  // The width follows from the already rounded height. At 10 points, by is 16 and 16 * 0.46 + 0.5
  // is 7.86, which is cut to 7.
  bx = static_cast<int>(by * 0.46 + 0.5);
}

}  // namespace

extern "C" {

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) { return item_of(hDlg, nIDDlgItem); }

int WINAPI GetDlgCtrlID(HWND hWnd) {
  WindowPtr w = find(hWnd);
  return w ? w->id : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  // On failure item_of has already set the last error, so the item calls below only return their
  // zero value.
  HWND c = item_of(hDlg, nIDDlgItem);
  return c ? SendMessageW(c, Msg, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND c = item_of(hDlg, nIDDlgItem);
  return c ? SetWindowTextW(c, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND c = item_of(hDlg, nIDDlgItem);
  if (!c) {
    // Leaves the caller with an empty string when the item is missing, not with whatever the
    // buffer held before.
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c, lpString, cchMax));
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295" when
  // not.
  std::u16string s = bSigned ? k72::format16(u"%d", static_cast<int>(uValue)) : k72::format16(u"%u", uValue);
  return SetDlgItemTextW(hDlg, nIDDlgItem, s.c_str());
}

// Leading and trailing blanks are allowed, a minus sign only when signed;
// anything else, or a value out of range, is not a number.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  // Set to FALSE up front so that each early return reports failure. The flag is needed because 0
  // is also a valid number.
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR buf[64];
  if (!item_of(hDlg, nIDDlgItem)) return 0;
  GetDlgItemTextW(hDlg, nIDDlgItem, buf, 64);
  std::u16string_view s(buf);
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  bool negative = false;
  // Without bSigned the minus stays in the text and fails the digit test below.
  if (!s.empty() && s.front() == u'-' && bSigned) {
    negative = true;
    s.remove_prefix(1);
  }
  // Catches blank text as well as a lone minus sign.
  if (s.empty()) return 0;
  long long v = 0;
  for (char16_t ch : s) {
    if (ch < u'0' || ch > u'9') return 0;
    v = v * 10 + (ch - u'0');
    // Tested after each digit, so v stays far below the limit of long long however many digits
    // follow.
    if (v > 0xFFFFFFFFLL) return 0;
  }
  if (negative) v = -v;
  // The sign is applied first, so -2147483648 is accepted while 2147483648 is refused.
  if (bSigned && (v < INT_MIN || v > INT_MAX)) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  // A negative result comes back as its bit pattern: -1 is returned as 4294967295, and the caller
  // casts it to int.
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND c = item_of(hDlg, nIDButton);
  if (!c) return FALSE;
  SendMessageW(c, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND c = item_of(hDlg, nIDButton);
  return c ? static_cast<UINT>(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

// Checks one button and clears the others in the id range, both ends included. An nIDCheckButton
// outside the range clears them all. The result says whether a suitable button was found, not
// whether one is now checked.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  bool any = false;
  on_owner(hDlg, [&](Window& d) {
    for (HWND h : d.children) {
      WindowPtr c = find(h);
      if (!c || c->id < nIDFirstButton || c->id > nIDLastButton) continue;
      if (c->kind != Kind::RadioButton && c->kind != Kind::CheckBox) continue;
      // The state is written directly, so no click notifications are sent; dirty is set by hand
      // for the same reason.
      c->check = c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED;
      c->dirty = true;
      any = true;
    }
  });
  return any ? TRUE : FALSE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return find(hWnd) ? TRUE : FALSE; }

HWND WINAPI GetParent(HWND hWnd) {
  WindowPtr w = find(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child gives its parent, a top-level window its owner. Null for a window with neither is a
  // normal answer and sets no error.
  return w->parent ? w->parent : w->owner;
}

// Returns whether the window was disabled before, not whether the call succeeded: enabling a
// disabled window gives TRUE, disabling an enabled one FALSE.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  bool was_disabled = false;
  bool changed = false;
  if (!on_owner(hWnd, [&](Window& w) {
        was_disabled = !w.enabled;
        changed = w.enabled != (bEnable != FALSE);
        w.enabled = bEnable != FALSE;
        // The style bit is kept in step with the flag, so code testing either gets the same
        // answer.
        if (w.enabled) w.style &= ~WS_DISABLED;
        else w.style |= WS_DISABLED;
      }))
    return FALSE;
  // Sent only on a real change and after the state is stored, so a handler sees the new state and
  // repeated calls stay quiet.
  if (changed) SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

// A window menu's handle is its window's handle.
HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  bool ok = false;
  on_owner(hWnd, [&](Window& w) {
    // Only a top-level window with WS_SYSMENU has a window menu.
    if (w.parent != nullptr || !(w.style & WS_SYSMENU)) return;
    if (bRevert) w.sysmenu.clear();
    ok = true;
  });
  // Reverting drops the added items and returns null even on success, so null is not a failure in
  // that case.
  if (!ok || bRevert) return nullptr;
  return reinterpret_cast<HMENU>(hWnd);
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  bool separator = (uFlags & MF_SEPARATOR) != 0;
  // MF_STRING is zero, so comparing the whole value refuses any extra flag, such as a grayed or
  // checked item, instead of silently ignoring it.
  if (!separator && (lpNewItem == nullptr || uFlags != MF_STRING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string text = separator ? std::u16string() : std::u16string(lpNewItem);
  bool ok = false;
  on_owner(reinterpret_cast<HWND>(hMenu), [&](Window& w) {
    if (w.parent != nullptr || !(w.style & WS_SYSMENU)) return;
    // A separator is stored with empty text and id 0, whatever id was passed; choose_system_menu
    // relies on this to skip it.
    w.sysmenu.push_back(Item{text, separator ? 0 : static_cast<LPARAM>(uIDNewItem)});
    ok = true;
  });
  if (!ok) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return ok ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  bool enabled = false;
  on_owner(hWnd, [&](Window& w) { enabled = w.enabled; });
  return enabled ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  bool was = false;
  bool changed = false;
  // Any command but SW_HIDE counts as showing; minimized and maximized are not told apart. The
  // return value is the earlier visibility.
  bool show = nCmdShow != SW_HIDE;
  if (!on_owner(hWnd, [&](Window& w) {
        was = w.visible;
        changed = w.visible != show;
        w.visible = show;
        if (show) w.style |= WS_VISIBLE;
        else w.style &= ~WS_VISIBLE;
      }))
    return FALSE;
  if (changed) SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  return was ? TRUE : FALSE;
}

// Takes the ancestors into account: a visible control in a hidden dialog gives FALSE.
BOOL WINAPI IsWindowVisible(HWND hWnd) { return find(hWnd) && k72::ui::visible(hWnd) ? TRUE : FALSE; }

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (!find(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const char16_t* s = lpString ? lpString : u"";
  // Null text is sent as an empty string. Only an answer of CB_ERR counts as failure.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s)) == CB_ERR ? FALSE : TRUE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (!lpString || nMaxCount <= 0) return 0;
  // Terminated first, so the buffer holds a valid string even if the message writes nothing.
  lpString[0] = 0;
  return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd) { return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0)); }

// Returns the previous value. Since that may itself be 0, a zero result does not prove failure; an
// index that matches nothing sets the last error.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  LONG_PTR old = 0;
  bool ok = false;
  on_owner(hWnd, [&](Window& w) {
    ok = true;
    switch (nIndex) {
      case GWLP_USERDATA:
        old = w.userdata;
        w.userdata = dwNewLong;
        return;
      case GWL_STYLE:
        old = static_cast<LONG_PTR>(w.style);
        w.style = static_cast<DWORD>(dwNewLong);
        // The flags are derived again from the new style bits. Unlike ShowWindow and EnableWindow,
        // this path sends no message about the change.
        w.visible = (w.style & WS_VISIBLE) != 0;
        w.enabled = !(w.style & WS_DISABLED);
        return;
      case GWLP_ID:
        old = w.id;
        w.id = static_cast<int>(dwNewLong);
        return;
    }
    // The dialog words exist only on dialogs; on another kind of window these indices fall through
    // to the failure below.
    if (w.kind == Kind::Dialog) {
      if (nIndex == DWLP_MSGRESULT) {
        old = w.msg_result;
        w.msg_result = dwNewLong;
        return;
      }
      if (nIndex == DWLP_USER) {
        old = w.dlg_user;
        w.dlg_user = dwNewLong;
        return;
      }
      if (nIndex == DWLP_DLGPROC) {
        old = reinterpret_cast<LONG_PTR>(w.dlgproc);
        w.dlgproc = reinterpret_cast<DLGPROC>(dwNewLong);
        return;
      }
    }
    ok = false;
  });
  if (!ok) SetLastError(ERROR_INVALID_PARAMETER);
  return old;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  LONG_PTR v = 0;
  bool ok = false;
  on_owner(hWnd, [&](Window& w) {
    ok = true;
    switch (nIndex) {
      case GWLP_USERDATA:
        v = w.userdata;
        return;
      case GWL_STYLE:
        // Visibility and enabling are taken from the flags and not from the stored bits, so the
        // style reported is current even if only a flag was changed.
        v = static_cast<LONG_PTR>((w.style & ~(WS_VISIBLE | WS_DISABLED)) | (w.visible ? WS_VISIBLE : 0) |
                                  (w.enabled ? 0 : WS_DISABLED));
        return;
      case GWLP_ID:
        v = w.id;
        return;
      // The parent and the module can be read here, but SetWindowLongPtrW has no case for them.
      case GWLP_HWNDPARENT:
        v = reinterpret_cast<LONG_PTR>(w.parent ? w.parent : w.owner);
        return;
      case GWLP_HINSTANCE:
        v = reinterpret_cast<LONG_PTR>(w.module);
        return;
    }
    if (w.kind == Kind::Dialog) {
      if (nIndex == DWLP_MSGRESULT) {
        v = w.msg_result;
        return;
      }
      if (nIndex == DWLP_USER) {
        v = w.dlg_user;
        return;
      }
      if (nIndex == DWLP_DLGPROC) {
        v = reinterpret_cast<LONG_PTR>(w.dlgproc);
        return;
      }
    }
    ok = false;
  });
  if (!ok && find(hWnd)) SetLastError(ERROR_INVALID_PARAMETER);
  return v;
}

// Values pass through 32 bits, so pointers such as a dialog procedure need the LongPtr calls.
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) { return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex)); }

HWND WINAPI SetFocus(HWND hWnd) {
  HWND old = t_focus;
  if (hWnd && find(hWnd)) t_focus = hWnd;
  return old;
}
HWND WINAPI GetFocus() { return find(t_focus) ? t_focus : nullptr; }
BOOL WINAPI SetForegroundWindow(HWND hWnd) { return find(hWnd) ? TRUE : FALSE; }
BOOL WINAPI BringWindowToTop(HWND hWnd) { return find(hWnd) ? TRUE : FALSE; }

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  WindowPtr w = find(hWnd);
  if (!w) return 0;
  if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
  return w->thread;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT*, BOOL) { return !hWnd || find(hWnd) ? TRUE : FALSE; }
BOOL WINAPI UpdateWindow(HWND hWnd) { return find(hWnd) ? TRUE : FALSE; }

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  // The font is that of the top-level window, so a nested page is measured like the dialog around
  // it.
  WindowPtr d = find(top_level_of(hDlg));
  if (!d || !lpRect) return FALSE;
  int bx = 0, by = 0;
  base_units(*d, bx, by);
  // Horizontal units are quarters of the base width, vertical ones eighths of the height. At 8
  // points, 40 x 16 units give 40 * 6 / 4 = 60 by 16 * 13 / 8 = 26 pixels. Multiplying first keeps
  // precision: 5 units give 7, not 6.
  lpRect->left = lpRect->left * bx / 4;
  lpRect->right = lpRect->right * bx / 4;
  lpRect->top = lpRect->top * by / 8;
  lpRect->bottom = lpRect->bottom * by / 8;
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

}  // extern "C"
