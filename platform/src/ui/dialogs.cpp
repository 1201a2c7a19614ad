// Dialogs from templates: creation, the dialog procedure wrapper, modal
// and modeless dialogs, ending and destroying them.
#include <algorithm>
#include <cstdio>

#include "k72/strings.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui::detail {
namespace {

// Builds dialogs and their controls from templates, routes their messages and takes them down
// again. create_dialog makes the window and its controls, then sends WM_INITDIALOG; later messages
// pass through dialog_proc to the frame hook, the program's procedure and default_dialog in turn.
// A modal dialog runs between create_dialog and destroy in DialogBoxParamW, and end_dialog only
// marks it as finished. Program code can destroy the dialog during a message, so handles are
// looked up again after such calls.
DWORD default_style(Kind kind, DWORD style) {
  switch (kind) {
    case Kind::Button:
      return style & BS_TYPEMASK ? style : style | BS_PUSHBUTTON;
    case Kind::CheckBox:
      return (style & BS_TYPEMASK) ? style : style | BS_AUTOCHECKBOX;
    case Kind::RadioButton:
      return (style & BS_TYPEMASK) ? style : style | BS_AUTORADIOBUTTON;
    case Kind::GroupBox:
      return style | BS_GROUPBOX;
    case Kind::ComboBox:
      return (style & 3) ? style : style | CBS_DROPDOWNLIST;
    case Kind::ListBox:
      return style | LBS_NOTIFY;
    case Kind::ListView:
      return (style & LVS_TYPEMASK) ? style : style | LVS_REPORT;
    default:
      return style;
  }
}

WindowPtr create_control(const WindowPtr& dialog, const DialogItem& item) {
  WindowPtr c = create_window(item.kind, dialog->hwnd);
  c->module = dialog->module;
  c->id = item.id;
  c->text = item.text ? item.text : u"";
  c->style = default_style(item.kind, item.style) | WS_CHILD;
  c->x = item.x;
  c->y = item.y;
  c->cx = item.cx;
  c->cy = item.cy;
  c->visible = !item.hidden;
  c->enabled = !(item.style & WS_DISABLED);
  if (item.kind == Kind::UpDown) {
    c->lo = 100;  // the control's own default range runs from 100 down to 0
    c->hi = 0;
  }
  if (item.kind == Kind::Trackbar) {
    c->lo = 0;
    c->hi = 100;
    c->page = 20;
  }
  // Template text survives only in a combo whose own style asks for CBS_DROPDOWN; the test uses
  // the template's style, before defaults were added.
  if (item.kind == Kind::ComboBox || item.kind == Kind::ListBox) c->text = (item.style & 3) == CBS_DROPDOWN ? c->text : u"";
  // Needed besides the line above, because LBS_SORT has the same value as CBS_DROPDOWN and a
  // sorted list box would keep its text.
  if (item.kind == Kind::ListBox) c->text.clear();
  // The children stay in template order, which first_tab_stop and the radio groups rely on.
  dialog->children.push_back(c->hwnd);
  return c;
}

// An up-down with UDS_AUTOBUDDY takes the control before it as its buddy;
// with UDS_ALIGNRIGHT/LEFT it sits inside the buddy's edge, which shrinks.
void attach_buddy(Window& ud, const WindowPtr& previous) {
  if (!(ud.style & UDS_AUTOBUDDY) || !previous) return;
  ud.buddy = previous->hwnd;
  if (ud.style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    short width = ud.cx > 0 ? ud.cx : 10;
    // Shrinking comes first because the right-hand position is computed from the new width. A
    // buddy at x 50 with width 40 and an up-down of 10 becomes 30 wide, with the up-down at 80.
    previous->cx = static_cast<short>(std::max(0, previous->cx - width));
    ud.x = (ud.style & UDS_ALIGNRIGHT) ? static_cast<short>(previous->x + previous->cx) : previous->x;
    // Moved only after the up-down has taken the old x. In the same example the up-down sits at 50
    // and the buddy starts at 60.
    if (ud.style & UDS_ALIGNLEFT) previous->x = static_cast<short>(previous->x + width);
    ud.y = previous->y;
    ud.cx = width;
    ud.cy = previous->cy;
  }
  // Set quietly: the dialog procedure has not started yet.
  if (ud.style & UDS_SETBUDDYINT) previous->text = k72::format16(u"%d", ud.pos);
}

// Picks the control offered as initial focus in WM_INITDIALOG: the first visible, enabled one that
// is not a label, group box or icon. Failing that it is the first child, or null for a dialog
// without controls.
HWND first_tab_stop(const Window& d) {
  for (HWND h : d.children) {
    WindowPtr c = find(h);
    if (c && c->visible && c->enabled && c->kind != Kind::Static && c->kind != Kind::GroupBox && c->kind != Kind::Icon)
      return h;
  }
  return d.children.empty() ? nullptr : d.children.front();
}

// Messages whose answer is the dialog procedure's own return value rather
// than DWLP_MSGRESULT.
bool direct_result(UINT msg) {
  return msg == WM_INITDIALOG || msg == WM_CTLCOLORSTATIC || (msg >= 0x0132 && msg <= 0x0138);
}

LRESULT default_dialog(Window& d, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: {
      // Closing is the Cancel button, unless that button is there and disabled.
      HWND cancel = GetDlgItem(d.hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      // The dialog is not destroyed here. The program's procedure receives an ordinary Cancel
      // command and decides whether to end; lParam is null if there is no such button.
      SendMessageW(d.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_SETTEXT:
      d.text = lp ? reinterpret_cast<LPCWSTR>(lp) : u"";
      d.set_caption(d.text);
      return TRUE;
  }
  return common_proc(d, msg, wp, lp);
}

}  // namespace

// A nonzero return from the program's procedure means "handled", and zero hands the message on to
// default_dialog. The frame hook comes first and can keep a message from the program altogether.
LRESULT dialog_proc(const WindowPtr& w, UINT msg, WPARAM wp, LPARAM lp) {
  if (w->frame) {
    bool handled = false;
    LRESULT r = w->frame(*w, msg, wp, lp, handled);
    if (handled) return r;
  }
  if (w->dlgproc) {
    INT_PTR r = w->dlgproc(w->hwnd, msg, wp, lp);
    if (r) {
      if (direct_result(msg)) return r;
      // The procedure may have destroyed the dialog while handling the message; the stored result
      // is then no longer available and 0 is returned.
      WindowPtr still = find(w->hwnd);
      return still ? still->msg_result : 0;
    }
    // Keeps default handling away from a dialog that has just been destroyed.
    if (!find(w->hwnd)) return 0;
  }
  return default_dialog(*w, msg, wp, lp);
}

const DialogTemplate* find_template(HINSTANCE module, LPCWSTR name) {
  const DialogTemplate* t = lookup_template(module, name, ui_language());
  if (!t) {
    // A name can be a small integer in pointer form, which must not be read as a string: id 101 is
    // printed as "101".
    std::string n = IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : k72::to_utf8(name);
    std::fprintf(stderr, "k72 ui: no dialog template \"%s\" in the module\n", n.c_str());
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  }
  return t;
}

// A child dialog gets a parent and joins its children list; any other gets an owner, the top-level
// window of the given parent. Returns null if the dialog was destroyed during WM_INITDIALOG.
WindowPtr create_dialog(HINSTANCE module, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                        bool child, bool modal, FrameProc frame) {
  WindowPtr d = create_window(Kind::Dialog, child ? parent : nullptr);
  d->module = module;
  d->owner = child ? nullptr : (parent ? top_level_of(parent) : nullptr);
  d->text = t.caption ? t.caption : u"";
  d->set_caption(d->text);
  d->style = t.style | (child ? WS_CHILD : 0);
  d->cx = t.cx;
  d->cy = t.cy;
  d->font = t.font ? t.font : u"MS Shell Dlg";
  d->point = t.point ? t.point : 8;
  d->lang = t.lang;
  d->modal = modal;
  d->dlgproc = proc;
  d->frame = std::move(frame);
  d->enabled = !(t.style & WS_DISABLED);
  if (child) d->style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU);
  if (child)
    if (WindowPtr p = find(parent)) p->children.push_back(d->hwnd);
  WindowPtr previous;
  for (const DialogItem& item : t.items) {
    WindowPtr c = create_control(d, item);
    if (item.kind == Kind::UpDown) attach_buddy(*c, previous);
    // Recorded for every kind of control, so an up-down's buddy is whatever stands directly before
    // it in the template.
    previous = c;
  }
  HWND hwnd = d->hwnd;
  // Sent once all controls exist, so the procedure can reach any of them by id.
  dispatch(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(first_tab_stop(*d)), param);
  WindowPtr still = find(hwnd);
  if (!still) return nullptr;
  // Shown only after initialisation. A modal dialog appears even without WS_VISIBLE, but not if
  // the procedure already called EndDialog in WM_INITDIALOG.
  if (!child && (modal || (t.style & WS_VISIBLE)) && !still->ended) still->visible = true;
  return still;
}

// Leaves the window and its controls in place, so the rest of the running handler can still use
// them. DialogBoxParamW destroys them once its loop has returned.
void end_dialog(Window& w, INT_PTR result) {
  w.ended = true;
  w.end_result = result;
  w.visible = false;
  post_to(w.hwnd, WM_NULL, 0, 0);  // wakes the dialog's loop
}

void destroy(HWND hwnd) {
  WindowPtr w = find(hwnd);
  // The flag stops a second pass when a WM_DESTROY handler calls DestroyWindow on the same window.
  if (!w || w->destroying) return;
  w->destroying = true;
  // Owned top-level windows go first, then the window, then its children.
  for (const WindowPtr& o : all_windows())
    if (o->owner == hwnd && o->thread == w->thread) destroy(o->hwnd);
  w->visible = false;
  kill_timers_of(hwnd);
  dispatch(w, WM_DESTROY, 0, 0);
  // Works on a copy, because each destroyed child removes itself from this list.
  for (HWND c : std::vector<HWND>(w->children)) destroy(c);
  dispatch(w, WM_NCDESTROY, 0, 0);
  if (w->parent)
    if (WindowPtr p = find(w->parent)) std::erase(p->children, hwnd);
  // Comes after both messages, so handlers can still find the window by its handle.
  forget_window(hwnd);
  backend_destroyed(hwnd);
}

}  // namespace k72::ui::detail

using namespace k72::ui::detail;

extern "C" {

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  const k72::ui::DialogTemplate* t = find_template(hInstance, lpTemplateName);
  if (!t) return -1;
  // The owner is the top-level window of the given parent; it is disabled
  // while the dialog runs.
  HWND owner = hWndParent ? top_level_of(hWndParent) : nullptr;
  // Remembers whether this call is the one that disables the owner. An owner that was already
  // disabled, say by an outer modal dialog, stays so afterwards.
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  WindowPtr d = create_dialog(hInstance, *t, owner, lpDialogFunc, dwInitParam, false, true);
  // Stays -1 if the dialog disappears during WM_INITDIALOG; the owner is still enabled again
  // below.
  INT_PTR result = -1;
  if (d) {
    HWND hwnd = d->hwnd;
    result = run_modal(hwnd);
    destroy(hwnd);
  }
  if (reenable) EnableWindow(owner, TRUE);
  return result;
}

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  const k72::ui::DialogTemplate* t = find_template(hInstance, lpTemplateName);
  if (!t) return nullptr;
  // WS_CHILD without a parent window falls back to a top-level dialog.
  bool child = (t->style & WS_CHILD) && hWndParent;
  WindowPtr d = create_dialog(hInstance, *t, hWndParent, lpDialogFunc, dwInitParam, child, false);
  // The dialog lives until it is destroyed with DestroyWindow; EndDialog would only hide and mark
  // it.
  return d ? d->hwnd : nullptr;
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  return on_owner(hDlg, [&](Window& w) { end_dialog(w, nResult); }) ? TRUE : FALSE;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  return on_owner(hWnd, [&](Window& w) { destroy(w.hwnd); }) ? TRUE : FALSE;
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!hDlg || !lpMsg) return FALSE;
  // Messages for other windows are left to the caller's loop.
  if (lpMsg->hwnd != hDlg && !is_descendant(lpMsg->hwnd, hDlg)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN && (lpMsg->wParam == VK_RETURN || lpMsg->wParam == VK_ESCAPE)) {
    // Enter and Escape act on the dialog as a whole, whichever control the message was addressed
    // to.
    k72::ui::press_key(hDlg, static_cast<int>(lpMsg->wParam));
    return TRUE;
  }
  // TRUE means the message has been dispatched here already, so the caller must not dispatch it a
  // second time.
  DispatchMessageW(lpMsg);
  return TRUE;
}

// Goes straight to the default handling and skips the program's procedure, so that procedure can
// call this without recursing into itself. An unknown handle gives 0.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = find(hDlg);
  return w ? default_dialog(*w, Msg, wParam, lParam) : 0;
}

}  // extern "C"
