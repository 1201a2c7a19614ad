// What a person does to a dialog (clicks, typing, choosing from lists,
// spinning, sliding) and what a person sees, for tests and the display
// backend. Everything runs on the window's thread with the notifications
// real input gives.
#include <algorithm>
#include <map>
#include <mutex>

#include "backend.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui {
namespace detail {
namespace {

// Changes the state first and notifies afterwards, so a BN_CLICKED handler that reads the check
// sees the new value. Only the automatic styles change here; for the others the program sets the
// check in its handler.
bool click_button(Window& w) {
  if (!usable(w)) return false;
  DWORD type = w.style & BS_TYPEMASK;
  HWND hwnd = w.hwnd;
  switch (w.kind) {
    case Kind::CheckBox:
      if (type == BS_AUTOCHECKBOX) w.check = w.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
      if (type == BS_AUTO3STATE) w.check = (w.check + 1) % 3;
      break;
    case Kind::RadioButton:
      if (type == BS_AUTORADIOBUTTON) check_radio_in_group(w);
      break;
    case Kind::Button:
      break;
    default:
      return false;
  }
  notify_command(w, BN_CLICKED);
  (void)hwnd;
  return true;
}

// The low two style bits of a combo box hold its type, so they are compared as a value and not
// tested as flags. A drop-down list has no edit field to type in.
bool editable(const Window& w) {
  if (w.kind == Kind::Edit) return !(w.style & ES_READONLY);
  if (w.kind == Kind::ComboBox) return (w.style & 3) != CBS_DROPDOWNLIST;
  return false;
}

// Sends the update notification before the change one, and expects the new text to be stored
// already. Anything but an edit control is treated as a combo box.
void text_changed(Window& w) {
  if (w.kind == Kind::Edit) {
    notify_command(w, EN_UPDATE);
    notify_command(w, EN_CHANGE);
  } else {
    notify_command(w, CBN_EDITUPDATE);
    notify_command(w, CBN_EDITCHANGE);
  }
}

// One key: replaces the selection with ch, or erases before the caret.
bool type_char(const WindowPtr& w, char16_t ch) {
  // Checked for each key, because a handler run by the previous key may have disabled the control
  // or made it read-only.
  if (!usable(*w) || !editable(*w)) return false;
  // The selection is cut to the current length, since the text may have become shorter since the
  // selection was set.
  int a = std::min(w->sel_start, static_cast<int>(w->text.size()));
  int b = std::min(w->sel_end, static_cast<int>(w->text.size()));
  std::u16string t = w->text;
  if (ch == u'\b') {
    // Backspace at the very start is accepted but changes nothing, so no notification goes out.
    if (a == b && a == 0) return true;
    // Without a selection, the range is widened by one to the left. With "abc" and the caret at 2,
    // a becomes 1, "b" is erased, and the caret ends at 1 in "ac".
    if (a == b) --a;
    t.erase(a, b - a);
  } else {
    if (w->kind == Kind::Edit && (w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) return false;
    // The limit applies to the length after the selection is removed. With a limit of 5, five
    // characters and two of them selected, 3 remain and the key is accepted. A limit of 0 or less
    // means none.
    if (w->limit > 0 && static_cast<int>(t.size()) - (b - a) >= w->limit) return false;
    if (w->kind == Kind::Edit && (w->style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = ch - u'a' + u'A';
    t.replace(a, b - a, 1, ch);
    ++a;
  }
  // Text and caret are both in place before text_changed, because handlers may read or replace
  // them.
  w->text = std::move(t);
  w->sel_start = w->sel_end = a;
  text_changed(*w);
  return true;
}

// Succeeds only if the call ran on the window's thread and each character was accepted. Characters
// typed before a refusal stay in the control.
bool type_into(HWND hwnd, std::u16string_view t, bool select_all) {
  bool ok = true;
  bool ran = on_owner(hwnd, [&](Window&) {
    WindowPtr w = find(hwnd);
    if (!w || !usable(*w) || !editable(*w)) {
      ok = false;
      return;
    }
    if (select_all) {
      w->sel_start = 0;
      w->sel_end = static_cast<int>(w->text.size());
    }
    // Typing nothing over a full selection would leave the old text, so one backspace clears it.
    if (t.empty() && select_all && !w->text.empty()) ok = type_char(w, u'\b');
    for (char16_t ch : t) {
      // Each character sends notifications whose handlers may destroy the window, so it is looked
      // up again by handle before the next one.
      WindowPtr again = find(hwnd);
      if (!again || !type_char(again, ch)) {
        ok = false;
        return;
      }
    }
  });
  return ran && ok;
}

// Picks an entry as a user would. An index out of range is refused before any state changes or any
// notification is sent.
bool choose(Window& w, int index) {
  if (!usable(w)) return false;
  NMHDR hdr{};
  switch (w.kind) {
    case Kind::ComboBox:
      if (index < 0 || static_cast<size_t>(index) >= w.items.size()) return false;
      // The list is marked open around the selection, giving the order drop-down, selection
      // change, selection accepted, close-up. The text is set before CBN_SELCHANGE, so its handler
      // reads the new entry.
      w.dropped = true;
      notify_command(w, CBN_DROPDOWN);
      w.sel = index;
      w.text = w.items[index].text;
      w.sel_start = 0;
      w.sel_end = static_cast<int>(w.text.size());
      notify_command(w, CBN_SELCHANGE);
      notify_command(w, CBN_SELENDOK);
      w.dropped = false;
      notify_command(w, CBN_CLOSEUP);
      return true;
    case Kind::ListBox:
      if (index < 0 || static_cast<size_t>(index) >= w.items.size()) return false;
      w.sel = index;
      // A list box without LBS_NOTIFY still changes its selection, but silently.
      if (w.style & LBS_NOTIFY) notify_command(w, LBN_SELCHANGE);
      return true;
    case Kind::Tab:
      if (index < 0 || static_cast<size_t>(index) >= w.items.size()) return false;
      // Choosing the current tab succeeds without notifications, as there is no change to
      // announce.
      if (index == w.sel) return true;
      // A nonzero answer vetoes the switch. It must be asked before sel changes, so the handler
      // still sees the old page as current.
      if (notify(w, hdr, TCN_SELCHANGING)) return false;
      w.sel = index;
      notify(w, hdr, TCN_SELCHANGE);
      return true;
    case Kind::ListView: {
      if (index < 0 || static_cast<size_t>(index) >= w.rows.size()) return false;
      // The other rows lose selection and focus first, so a click leaves one selected row even in
      // a list that allows several.
      for (int i = 0; i < static_cast<int>(w.rows.size()); ++i)
        if (i != index) listview_set_state(w, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
      listview_set_state(w, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      NMITEMACTIVATE nm{};
      nm.iItem = index;
      notify(w, nm.hdr, NM_CLICK);
      return true;
    }
    default:
      return false;
  }
}

// Each step is carried out separately with its own notifications, so spinning by 3 can move the
// position and inform the parent three times.
bool do_spin(Window& ud, int steps) {
  if (!usable(ud) || steps == 0) return false;
  HWND hwnd = ud.hwnd;
  int dir = steps > 0 ? 1 : -1;
  for (int k = 0; k < std::abs(steps); ++k) {
    WindowPtr w = find(hwnd);
    if (!w) return false;
    // The answer is dropped; the message goes out before pos is read, so that a number typed into
    // the buddy can be taken over as the starting point.
    if ((w->style & UDS_SETBUDDYINT) && w->buddy) SendMessageW(hwnd, UDM_GETPOS32, 0, 0);
    // The up arrow moves towards the upper limit, whichever way the range runs.
    int delta = (w->hi >= w->lo ? 1 : -1) * dir;
    int lo = std::min(w->lo, w->hi), hi = std::max(w->lo, w->hi);
    // With lo 10 and hi 0, an upward step has a delta of -1, so 5 becomes 4. The bounds are sorted
    // separately, which lets the range check work for either direction.
    int next = w->pos + delta;
    if (next > hi || next < lo) {
      // At the end of the range a step is skipped unless the control wraps. With 0 to 10 and
      // wrapping, a step up from 10 gives 11, which becomes 0.
      if (!(w->style & UDS_WRAP)) continue;
      next = next > hi ? lo : hi;
    }
    NMUPDOWN nm{};
    nm.iPos = w->pos;
    nm.iDelta = delta;
    // A nonzero answer cancels this step only; the loop goes on with the next. The position is
    // still the old one while the handler runs.
    if (notify(*w, nm.hdr, UDN_DELTAPOS)) continue;
    // The handler may have destroyed the control, so the earlier lookup is not relied on.
    w = find(hwnd);
    if (!w) return false;
    updown_set_pos(*w, next);
    UINT msg = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    if (w->parent) {
      // The parent gets the new position first and the end of scrolling second. The message word
      // carries only the low 16 bits of the position.
      send(w->parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(w->pos)), reinterpret_cast<LPARAM>(hwnd));
      send(w->parent, msg, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(w->pos)), reinterpret_cast<LPARAM>(hwnd));
    }
  }
  return true;
}

// Stores the position before any message, so a handler that asks the control gets the new value. A
// position outside the range is clamped, not refused: 150 on a 0 to 100 slider becomes 100.
bool do_slide(Window& tb, int pos) {
  if (!usable(tb)) return false;
  tb.pos = std::clamp(pos, std::min(tb.lo, tb.hi), std::max(tb.lo, tb.hi));
  UINT msg = (tb.style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // Handle, position and parent are copied first, so nothing is read from tb once handlers have
  // started to run.
  LPARAM self = reinterpret_cast<LPARAM>(tb.hwnd);
  WORD p = static_cast<WORD>(tb.pos);
  HWND parent = tb.parent;
  send(parent, msg, MAKEWPARAM(TB_THUMBTRACK, p), self);
  send(parent, msg, MAKEWPARAM(TB_THUMBPOSITION, p), self);
  send(parent, msg, MAKEWPARAM(TB_ENDTRACK, 0), self);
  return true;
}

bool do_check(Window& lv, int row, bool on) {
  if (!usable(lv) || !(lv.lv_ex & LVS_EX_CHECKBOXES)) return false;
  if (row < 0 || static_cast<size_t>(row) >= lv.rows.size()) return false;
  // The check box is a state image in the row's state: image 2 is checked and image 1 unchecked.
  // The mask limits the change to those bits, so selection and focus stay as they are.
  listview_set_state(lv, row, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
  return true;
}

// Enter presses the default push button (IDOK when none is marked), Escape
// is Cancel; a disabled button does nothing.
bool do_key(Window& dlg, int vk) {
  HWND top = dlg.hwnd;
  int id = vk == VK_ESCAPE ? IDCANCEL : IDOK;
  HWND button = nullptr;
  // Works on a copy of the child list, not on the dialog's own vector.
  std::vector<HWND> kids = dlg.children;
  if (vk == VK_RETURN) {
    for (HWND h : kids)
      if (WindowPtr c = find(h); c && c->kind == Kind::Button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        // The loop does not stop at a match, so if several buttons carry the default style the
        // last one in child order is taken.
        id = c->id;
        button = h;
      }
  }
  // Used for Escape, and for Enter without a default button: looks for a push button with the
  // standard id. If there is none, the command is still sent, with a null control handle.
  if (!button)
    for (HWND h : kids)
      if (WindowPtr c = find(h); c && c->id == id && c->kind == Kind::Button) button = h;
  if (button) {
    WindowPtr b = find(button);
    if (!b || !usable(*b)) return false;
  }
  if (vk != VK_RETURN && vk != VK_ESCAPE) return false;
  send(top, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return true;
}

// Guards both the map and the key counter, as input may be posted from one thread and run on
// another.
std::mutex g_input_mutex;
// A message has room only for a number, so the input waits here and the message carries its key.
std::map<LPARAM, Input> g_inputs;
LPARAM g_next_input = 1;

}  // namespace

// Stores the input before posting, since the window's thread may handle the message at once. The
// lock is released before the post.
void post_input(HWND hwnd, Input input) {
  LPARAM key;
  {
    std::lock_guard lock(g_input_mutex);
    key = g_next_input++;
    g_inputs.emplace(key, std::move(input));
  }
  if (!PostMessageW(hwnd, kInputMessage, 0, key)) {
    // No message will come to collect the entry, so it is removed here instead of staying in the
    // map.
    std::lock_guard lock(g_input_mutex);
    g_inputs.erase(key);
  }
}

// Runs queued input on the window's thread (from common_proc).
void run_input(HWND hwnd, LPARAM key) {
  Input in{};
  {
    // The input is taken out under the lock but run after its release: handlers may post further
    // input, and locking this mutex twice on one thread would deadlock. Removal also means a key
    // runs at most once.
    std::lock_guard lock(g_input_mutex);
    auto it = g_inputs.find(key);
    if (it == g_inputs.end()) return;
    in = std::move(it->second);
    g_inputs.erase(it);
  }
  switch (in.type) {
    case Input::Click:
      click(hwnd);
      break;
    case Input::Text:
      on_owner(hwnd, [&](Window& w) {
        // The display's widget shows the refused text until the model's
        // next snapshot puts the control's own text back.
        if (!usable(w) || !editable(w) || w.text == in.text) return;
        // One character that is not a digit refuses the whole text, since the display sends the
        // complete contents and not single keys.
        if (w.kind == Kind::Edit && (w.style & ES_NUMBER) &&
            std::any_of(in.text.begin(), in.text.end(), [](char16_t c) { return c < u'0' || c > u'9'; }))
          return;
        if (w.limit > 0 && static_cast<int>(in.text.size()) > w.limit) return;
        w.text = in.text;
        // The caret position comes from the display and is clamped to the new text; no selection
        // is left.
        w.sel_start = w.sel_end = std::clamp(in.a, 0, static_cast<int>(w.text.size()));
        text_changed(w);
      });
      break;
    case Input::Select:
      select(hwnd, in.a);
      break;
    case Input::Check:
      set_check(hwnd, in.a, in.b != 0);
      break;
    case Input::Spin:
      spin(hwnd, in.a);
      break;
    case Input::Slide:
      slide(hwnd, in.a);
      break;
    case Input::Close:
      close(hwnd);
      break;
    case Input::Key:
      press_key(hwnd, in.a);
      break;
  }
}

}  // namespace detail

using namespace detail;

bool click(HWND control) {
  bool ok = false;
  on_owner(control, [&](Window& w) { ok = click_button(w); });
  return ok;
}

bool type_text(HWND edit, std::u16string_view t) { return type_into(edit, t, true); }
bool type_keys(HWND edit, std::u16string_view t) { return type_into(edit, t, false); }

bool select(HWND list, int index) {
  bool ok = false;
  on_owner(list, [&](Window& w) { ok = choose(w, index); });
  return ok;
}

bool set_check(HWND listview, int row, bool on) {
  bool ok = false;
  on_owner(listview, [&](Window& w) { ok = do_check(w, row, on); });
  return ok;
}

bool spin(HWND updown, int steps) {
  bool ok = false;
  // The kind is tested first, so another kind of control returns false without being touched.
  on_owner(updown, [&](Window& w) { ok = w.kind == Kind::UpDown && do_spin(w, steps); });
  return ok;
}

bool slide(HWND trackbar, int pos) {
  bool ok = false;
  on_owner(trackbar, [&](Window& w) { ok = w.kind == Kind::Trackbar && do_slide(w, pos); });
  return ok;
}

bool close(HWND window) {
  // Any window may be given; the close goes to its top-level window. A disabled one, such as the
  // owner of an open modal dialog, refuses. True means WM_CLOSE was sent, not that the window
  // closed.
  HWND top = top_level_of(window);
  if (!top) return false;
  bool ok = false;
  on_owner(top, [&](Window& w) {
    ok = w.enabled;
    if (ok) send(w.hwnd, WM_CLOSE, 0, 0);
  });
  return ok;
}

bool press_key(HWND dialog, int vk) {
  bool ok = false;
  on_owner(dialog, [&](Window& w) { ok = w.kind == Kind::Dialog && do_key(w, vk); });
  return ok;
}

// Copies the state on the window's own thread, so the result is consistent and can be kept after
// the window changes. If that code cannot run, the caller gets a default View.
View view(HWND window) {
  View v;
  on_owner(window, [&](Window& w) {
    v.exists = true;
    v.kind = w.kind;
    v.id = w.id;
    v.text = w.text;
    v.enabled = w.enabled;
    v.check = w.check;
    for (const Item& i : w.items) v.items.push_back(i.text);
    // A list view keeps its selection in the rows, so this starts at -1 and the row loop below
    // fills in the first selected row.
    v.selection = w.kind == Kind::ListView ? -1 : w.sel;
    v.pos = w.pos;
    // Sorted, so low never exceeds high even for a control whose range runs backwards.
    v.low = std::min(w.lo, w.hi);
    v.high = std::max(w.lo, w.hi);
    for (const LvColumn& c : w.columns) v.columns.push_back(c.text);
    for (size_t r = 0; r < w.rows.size(); ++r) {
      const LvRow& row = w.rows[r];
      // The state image index sits in bits 12 to 15: a state of 0x2000 shifted by 12 gives 2, the
      // checked image.
      v.rows.push_back(ListViewRow{row.cells, ((row.state & LVIS_STATEIMAGEMASK) >> 12) == 2,
                                   (row.state & LVIS_SELECTED) != 0});
      if ((row.state & LVIS_SELECTED) && v.selection < 0) v.selection = static_cast<int>(r);
    }
    for (const Item& i : w.sysmenu) v.system_menu.push_back(i.text);
    v.visible = w.visible;
    // A window is seen only if its ancestors are visible too. The walk stops at the first hidden
    // or vanished one.
    for (HWND p = w.parent; p && v.visible;) {
      WindowPtr pw = find(p);
      v.visible = pw && pw->visible;
      p = pw ? pw->parent : nullptr;
    }
  });
  return v;
}

bool choose_system_menu(HWND window, UINT id) {
  bool ok = false;
  on_owner(window, [&](Window& w) {
    if (!w.enabled || !w.visible || id == 0) return;
    // Separators are stored with empty text, so they cannot be chosen.
    for (const Item& i : w.sysmenu)
      if (static_cast<UINT>(i.data) == id && !i.text.empty()) ok = true;
  });
  // Posted and not sent, so the caller returns before the command is handled; a command that opens
  // a modal dialog does not block it.
  if (ok) post_to(window, WM_SYSCOMMAND, id, 0);
  return ok;
}

std::u16string text(HWND window) { return view(window).text; }
bool checked(HWND button) { return view(button).check == BST_CHECKED; }
bool enabled(HWND window) { return view(window).enabled; }
bool visible(HWND window) { return view(window).visible; }

// These read only what any thread may read, so that they never wait for a
// window's thread (which may be busy or blocked).
std::vector<HWND> top_windows() {
  std::vector<HWND> out;
  for (const WindowPtr& w : all_windows())
    if (!w->parent && w->visible && !w->destroying) out.push_back(w->hwnd);
  return out;
}

HWND find_window(std::u16string_view caption) {
  // The caption must match exactly, including case. If several visible dialogs share it, the first
  // in the window list is returned.
  for (const WindowPtr& w : all_windows())
    if (!w->parent && w->visible && w->kind == Kind::Dialog && w->caption() == caption) return w->hwnd;
  return nullptr;
}

std::vector<HWND> children(HWND window) {
  std::vector<HWND> out;
  on_owner(window, [&](Window& w) { out = w.children; });
  return out;
}

}  // namespace k72::ui
