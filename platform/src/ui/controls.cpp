// Window procedures of the standard controls: static, buttons, edit,
// combo box, list box, trackbar, up-down, progress bar and tab.
#include <algorithm>
#include <climits>

#include "k72/strings.h"
#include "model.h"
#include "win/winbase.h"

namespace k72::ui::detail {
namespace {

// Keeps the state of the standard controls in Window records and answers the Win32 messages that
// read or change it. control_proc picks a handler by the window's kind; combo and list boxes first
// offer the message to list_proc, and what a handler does not claim falls through to common_proc,
// which covers the text messages. Fields such as items, sel, lo, hi and pos are shared by several
// kinds, so their meaning depends on w.kind. Edit text changes go through set_text, which tells
// the parent by WM_COMMAND.
std::u16string wstr(LPARAM lp) {
  auto p = reinterpret_cast<const char16_t*>(lp);
  return p ? std::u16string(p) : std::u16string();
}

// WM_GETTEXT-style copy: at most cch - 1 characters and a NUL.
LRESULT copy_out(const std::u16string& s, LPWSTR out, size_t cch) {
  if (!out || cch == 0) return 0;
  // One place is kept for the NUL, which the returned count leaves out: "Hello" with cch 4 stores
  // "Hel" and returns 3.
  size_t n = std::min(s.size(), cch - 1);
  std::copy_n(s.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

// The low two style bits hold the combo type, so they are compared as a number and not tested as
// flags. In a drop-down list the text can only be that of an item.
bool is_editable_combo(const Window& w) { return (w.style & 3) != CBS_DROPDOWNLIST; }

// The unsigned comparison also rejects negative indexes: -1 arrives as a huge value and is past
// the end of any list.
bool bad_index(const Window& w, WPARAM i) { return static_cast<size_t>(i) >= w.items.size(); }

// Returns the index the item really got, which in a sorted list need not be the one asked for. A
// negative or too large position means append.
LRESULT insert_item(Window& w, int at, std::u16string text, LRESULT err) {
  bool sorted = (w.kind == Kind::ComboBox && (w.style & CBS_SORT)) || (w.kind == Kind::ListBox && (w.style & LBS_SORT));
  if (at < 0 || static_cast<size_t>(at) > w.items.size()) at = static_cast<int>(w.items.size());
  if (sorted) {
    // Stops at the first item that sorts after the new text, so equal texts keep their order of
    // arrival. "Beta" added to "Alpha", "Gamma" lands at index 1.
    auto it = std::find_if(w.items.begin(), w.items.end(),
                           [&](const Item& i) { return k72::compare_nocase(i.text, text) > 0; });
    at = static_cast<int>(it - w.items.begin());
  }
  (void)err;
  w.items.insert(w.items.begin() + at, Item{std::move(text), 0});
  // Keeps the selection on the same item when it moves down. With no selection sel is -1, which is
  // below every valid position, so it stays -1.
  if (w.sel >= at) ++w.sel;
  return at;
}

// Returns the number of items left. Removing the selected item clears the selection; removing one
// above it shifts the index, so with sel 3 and item 1 deleted sel becomes 2.
LRESULT delete_item(Window& w, WPARAM i, LRESULT err) {
  if (bad_index(w, i)) return err;
  w.items.erase(w.items.begin() + static_cast<ptrdiff_t>(i));
  if (w.sel == static_cast<int>(i)) w.sel = -1;
  else if (w.sel > static_cast<int>(i)) --w.sel;
  return static_cast<LRESULT>(w.items.size());
}

// Messages combo boxes and list boxes share; base is CB_ or LB_ numbering.
LRESULT list_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp, bool combo, bool& handled) {
  // CB_ERR and LB_ERR are both -1, so one value serves both kinds.
  const LRESULT err = -1;
  // Set up front and withdrawn only at the end. The caller needs this flag because 0 and -1 are
  // also genuine answers and cannot mean "not mine".
  handled = true;
  UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, ins = combo ? CB_INSERTSTRING : LB_INSERTSTRING,
       del = combo ? CB_DELETESTRING : LB_DELETESTRING, reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT,
       count = combo ? CB_GETCOUNT : LB_GETCOUNT, getsel = combo ? CB_GETCURSEL : LB_GETCURSEL,
       setsel = combo ? CB_SETCURSEL : LB_SETCURSEL, gettext = combo ? CB_GETLBTEXT : LB_GETTEXT,
       getlen = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, findp = combo ? CB_FINDSTRING : LB_FINDSTRING,
       finde = combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, selstr = combo ? CB_SELECTSTRING : LB_SELECTSTRING,
       getdata = combo ? CB_GETITEMDATA : LB_GETITEMDATA, setdata = combo ? CB_SETITEMDATA : LB_SETITEMDATA;
  if (msg == add) return insert_item(w, -1, wstr(lp), err);
  if (msg == ins) return insert_item(w, static_cast<int>(wp), wstr(lp), err);
  if (msg == del) return delete_item(w, wp, err);
  if (msg == reset) {
    w.items.clear();
    w.sel = -1;
    // A drop-down list shows the selected item's text, which has just gone; an editable combo
    // keeps what stands in its edit field.
    if (combo && !is_editable_combo(w)) w.text.clear();
    return combo ? CB_OKAY : LB_OKAY;
  }
  if (msg == count) return static_cast<LRESULT>(w.items.size());
  if (msg == getsel) return w.sel;
  if (msg == setsel) {
    int i = static_cast<int>(wp);
    // Index -1 is the usual way to clear the selection. It takes this path too, so the caller gets
    // the error value although the clearing was done.
    if (i < 0 || static_cast<size_t>(i) >= w.items.size()) {
      w.sel = -1;
      if (combo) w.text.clear();
      return err;
    }
    w.sel = i;
    // A combo's text has to follow its selection, since WM_GETTEXT reads text and not the item
    // list. No notification goes to the parent here.
    if (combo) w.text = w.items[i].text;
    return i;
  }
  if (msg == gettext) {
    if (bad_index(w, wp)) return err;
    const std::u16string& s = w.items[wp].text;
    auto out = reinterpret_cast<LPWSTR>(lp);
    if (!out) return err;
    // The message carries no buffer size, so the caller must provide room for the length given by
    // the get-length message plus the NUL.
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = 0;
    return static_cast<LRESULT>(s.size());
  }
  if (msg == getlen) return bad_index(w, wp) ? err : static_cast<LRESULT>(w.items[wp].text.size());
  if (msg == findp || msg == finde || msg == selstr) {
    // wp is the index to search after, with -1 for a search from the top. The select variant
    // matches by prefix, as the plain find does.
    int found = find_item(w, wstr(lp), static_cast<int>(wp), msg == finde);
    if (msg == selstr && found >= 0) {
      w.sel = found;
      if (combo) w.text = w.items[found].text;
    }
    return found;
  }
  if (msg == getdata) return bad_index(w, wp) ? err : w.items[wp].data;
  if (msg == setdata) {
    if (bad_index(w, wp)) return err;
    w.items[wp].data = lp;
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT button_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case BM_GETCHECK:
      return w.check;
    case BM_SETCHECK:
      w.check = static_cast<int>(wp) & 3;
      if (w.kind == Kind::RadioButton && w.check) w.style |= WS_TABSTOP;
      return 0;
    case BM_GETSTATE:
      return w.check;
    case BM_SETSTYLE:
      // Only the low word, which holds the control's own styles, is replaced. Window styles such
      // as WS_CHILD and WS_GROUP live in the high word and survive: 0x50010003 with 9 becomes
      // 0x50010009.
      w.style = (w.style & ~0xFFFFu) | (static_cast<DWORD>(wp) & 0xFFFF);
      return 0;
    case BM_CLICK:
      // Takes the same route as a simulated user click instead of just changing check.
      k72::ui::click(w.hwnd);
      return 0;
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT edit_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(w.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(w.sel_end);
      // The packed result has 16 bits for each end, so larger offsets are capped at 0xFFFF; the
      // two pointers above receive the full values.
      return MAKELONG(std::min(w.sel_start, 0xFFFF), std::min(w.sel_end, 0xFFFF));
    }
    case EM_SETSEL: {
      int n = static_cast<int>(w.text.size());
      int a = static_cast<int>(wp), b = static_cast<int>(lp);
      // A negative start drops the selection and puts the caret at the end of the text.
      if (a < 0) {
        w.sel_start = w.sel_end = n;
        return TRUE;
      }
      // A negative end means the end of the text, so 0 and -1 select everything. The ends are
      // ordered afterwards: in a text of 10 characters, 8 and 3 select 3 to 8.
      if (b < 0 || b > n) b = n;
      a = std::min(a, n);
      w.sel_start = std::min(a, b);
      w.sel_end = std::max(a, b);
      return TRUE;
    }
    case EM_REPLACESEL: {
      std::u16string t = w.text;
      t.replace(w.sel_start, w.sel_end - w.sel_start, wstr(lp));
      // The caret is worked out before set_text, which resets the selection to 0. Replacing 2 to 4
      // of "abcdef" by "XYZ" gives "abXYZef" with the caret at 5.
      int caret = w.sel_start + static_cast<int>(wstr(lp).size());
      set_text(w, t);
      w.sel_start = w.sel_end = caret;
      return 0;
    }
    case EM_LIMITTEXT:
      w.limit = static_cast<int>(wp);
      return 0;
    case EM_GETLIMITTEXT:
      // A limit of 0 stands for the default, not for "no characters".
      return w.limit ? w.limit : 30000;
    case EM_SETREADONLY:
      if (wp) w.style |= ES_READONLY;
      else w.style &= ~ES_READONLY;
      return TRUE;
    case EM_GETLINECOUNT:
      // Counts line feeds only, so empty text is one line and text ending in a line feed has an
      // empty last line.
      return 1 + std::count(w.text.begin(), w.text.end(), u'\n');
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT combo_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  bool handled = false;
  LRESULT r = list_proc(w, msg, wp, lp, true, handled);
  if (handled) return r;
  switch (msg) {
    case CB_LIMITTEXT:
      w.limit = static_cast<int>(wp);
      return TRUE;
    case CB_SHOWDROPDOWN:
      w.dropped = wp != 0;
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return w.dropped;
    case CB_GETEDITSEL:
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(w.sel_start);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(w.sel_end);
      return MAKELONG(w.sel_start, w.sel_end);
    case CB_SETEDITSEL:
      w.sel_start = static_cast<SHORT>(LOWORD(lp));
      w.sel_end = static_cast<SHORT>(HIWORD(lp));
      // An end of -1 in the high word selects up to the end of the text. The cast to SHORT above
      // is what makes 0xFFFF negative.
      if (w.sel_end < 0) w.sel_end = static_cast<int>(w.text.size());
      return TRUE;
    case WM_SETTEXT:
      if (!is_editable_combo(w)) {
        // A drop-down list accepts only text equal to one of its items, ignoring case. It then
        // takes the item's own spelling, and on a miss neither sel nor text changes.
        int i = find_item(w, wstr(lp), -1, true);
        if (i < 0) return CB_ERR;
        w.sel = i;
        w.text = w.items[i].text;
        return TRUE;
      }
      w.text = wstr(lp);
      return TRUE;
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT listbox_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  bool handled = false;
  LRESULT r = list_proc(w, msg, wp, lp, false, handled);
  if (handled) return r;
  switch (msg) {
    case LB_GETSEL:
      return bad_index(w, wp) ? LB_ERR : (w.sel == static_cast<int>(wp));
    case LB_GETTOPINDEX:
      // The model does not scroll: the top index reads as 0, and setting it only checks the index.
      return 0;
    case LB_SETTOPINDEX:
      return bad_index(w, wp) ? LB_ERR : LB_OKAY;
  }
  return common_proc(w, msg, wp, lp);
}

// std::clamp needs its lower bound first, but lo may exceed hi, as in an up-down running from 100
// to 0. Ordering the ends makes 150 give 100 there and -5 give 0.
int clamp_range(const Window& w, int v) { return std::clamp(v, std::min(w.lo, w.hi), std::max(w.lo, w.hi)); }

LRESULT trackbar_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TBM_GETPOS:
      return w.pos;
    case TBM_SETPOS:
      w.pos = clamp_range(w, static_cast<int>(lp));
      return 0;
    case TBM_SETRANGE:
      // The minimum is in the low word and the maximum in the high word, both signed, so negative
      // ranges work. The position is clamped again so that it cannot stay outside the new range.
      w.lo = static_cast<SHORT>(LOWORD(lp));
      w.hi = static_cast<SHORT>(HIWORD(lp));
      w.pos = clamp_range(w, w.pos);
      return 0;
    case TBM_SETRANGEMIN:
      w.lo = static_cast<int>(lp);
      w.pos = clamp_range(w, w.pos);
      return 0;
    case TBM_SETRANGEMAX:
      w.hi = static_cast<int>(lp);
      w.pos = clamp_range(w, w.pos);
      return 0;
    case TBM_GETRANGEMIN:
      return w.lo;
    case TBM_GETRANGEMAX:
      return w.hi;
    case TBM_SETTICFREQ:
      // The tick spacing is kept in step and is at least 1.
      w.step = std::max(1, static_cast<int>(wp));
      return 0;
    case TBM_SETTIC:
    case TBM_CLEARTICS:
      return TRUE;
    case TBM_SETPAGESIZE: {
      int old = w.page;
      w.page = static_cast<int>(lp);
      return old;
    }
    case TBM_GETPAGESIZE:
      return w.page;
    case TBM_SETLINESIZE: {
      int old = w.line;
      w.line = static_cast<int>(lp);
      return old;
    }
    case TBM_GETLINESIZE:
      return w.line;
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT updown_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case UDM_SETRANGE:
      // The order is the reverse of the trackbar's: the low word is the upper end. MAKELONG(100,
      // 0) gives hi 100 and lo 0.
      w.hi = static_cast<SHORT>(LOWORD(lp));
      w.lo = static_cast<SHORT>(HIWORD(lp));
      w.pos = clamp_range(w, w.pos);
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(w.hi), static_cast<WORD>(w.lo));
    case UDM_SETRANGE32:
      w.lo = static_cast<int>(wp);
      w.hi = static_cast<int>(lp);
      w.pos = clamp_range(w, w.pos);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = w.lo;
      if (lp) *reinterpret_cast<int*>(lp) = w.hi;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = w.pos;
      // The 16-bit message carries a signed position in the low word, while the 32-bit one uses
      // all of lp. Both are clamped and written to the buddy's text.
      updown_set_pos(w, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lp)) : static_cast<int>(lp));
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      // With a number buddy the position is read back from its text, as
      // the user may have typed there.
      bool ok = true;
      if ((w.style & UDS_SETBUDDYINT) && w.buddy) {
        BOOL tr = FALSE;
        int v = static_cast<int>(GetDlgItemInt(GetParent(w.buddy), GetDlgCtrlID(w.buddy), &tr, TRUE));
        // A typed number counts only if clamping leaves it unchanged. With a range of 0 to 100,
        // "150" keeps the last good position and reports an error through the flag below.
        if (tr && v == clamp_range(w, v)) w.pos = v;
        else ok = false;
      }
      if (msg == UDM_GETPOS32) {
        // The flag reports failure, so it is the opposite of ok.
        if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
        return w.pos;
      }
      return MAKELONG(static_cast<WORD>(w.pos), ok ? 0 : 1);
    }
    case UDM_SETBUDDY: {
      HWND old = w.buddy;
      // Only the link changes; the buddy's text stays as it is until the next position is set.
      w.buddy = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(w.buddy);
    case UDM_SETBASE: {
      int old = w.base;
      // Other bases are refused with 0 and the current one stays in force.
      if (wp != 10 && wp != 16) return 0;
      w.base = static_cast<int>(wp);
      return old;
    }
    case UDM_GETBASE:
      return w.base;
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT progress_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  // Packs the range as it was, so it has to be called before lo and hi are overwritten.
  auto old_range = [&] { return MAKELONG(static_cast<WORD>(w.lo), static_cast<WORD>(w.hi)); };
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = old_range();
      // The words are read as unsigned here, unlike in the trackbar, so an upper end of 40000
      // stays 40000.
      w.lo = LOWORD(lp);
      w.hi = HIWORD(lp);
      w.pos = clamp_range(w, w.pos);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = old_range();
      w.lo = static_cast<int>(wp);
      w.hi = static_cast<int>(lp);
      w.pos = clamp_range(w, w.pos);
      return old;
    }
    case PBM_GETRANGE:
      if (lp) {
        auto* r = reinterpret_cast<PBRANGE*>(lp);
        r->iLow = w.lo;
        r->iHigh = w.hi;
      }
      return wp ? w.lo : w.hi;
    case PBM_SETPOS: {
      int old = w.pos;
      w.pos = clamp_range(w, static_cast<int>(wp));
      return old;
    }
    case PBM_DELTAPOS: {
      int old = w.pos;
      // wp is read as a signed step, so the bar can go back. The result stops at the ends of the
      // range instead of wrapping as PBM_STEPIT does.
      w.pos = clamp_range(w, w.pos + static_cast<int>(wp));
      return old;
    }
    case PBM_SETSTEP: {
      int old = w.step;
      w.step = static_cast<int>(wp);
      return old;
    }
    case PBM_STEPIT: {
      // Stepping past the end wraps to the start, as a desktop bar does.
      int old = w.pos;
      int next = w.pos + w.step;
      // The overshoot is carried over: in a range of 0 to 100, position 95 with step 10 gives 105
      // and so 5. A negative step wraps the other way, from 5 to 95. The clamp below catches steps
      // longer than the range.
      if (next > w.hi) next = w.lo + (next - w.hi);
      if (next < w.lo) next = w.hi - (w.lo - next);
      w.pos = clamp_range(w, next);
      return old;
    }
    case PBM_GETPOS:
      return w.pos;
  }
  return common_proc(w, msg, wp, lp);
}

LRESULT tab_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(w.items.size());
    case TCM_GETCURSEL:
      return w.sel;
    case TCM_SETCURSEL: {
      int old = w.sel;
      if (bad_index(w, wp)) return -1;
      // Only the index changes. The parent gets no notification, so code that switches tabs this
      // way has to switch the page itself.
      w.sel = static_cast<int>(wp);
      return old;
    }
  }
  return common_proc(w, msg, wp, lp);
}

}  // namespace

// The control's id goes in the low word of wParam and the code in the high word: id 1001 with
// EN_CHANGE (0x0300) gives 0x030003E9. A control without a parent sends nothing and yields 0.
LRESULT notify_command(const Window& ctl, WORD code) {
  if (!ctl.parent) return 0;
  return send(ctl.parent, WM_COMMAND, MAKEWPARAM(ctl.id, code), reinterpret_cast<LPARAM>(ctl.hwnd));
}

// hdr may be the first member of a larger notification structure, whose remaining fields the
// caller fills in beforehand. The parent gets a pointer to the caller's own object, so changes it
// makes there are visible on return.
LRESULT notify(const Window& ctl, NMHDR& hdr, UINT code) {
  hdr.hwndFrom = ctl.hwnd;
  hdr.idFrom = static_cast<UINT_PTR>(ctl.id);
  hdr.code = code;
  if (!ctl.parent) return 0;
  return send(ctl.parent, WM_NOTIFY, static_cast<WPARAM>(ctl.id), reinterpret_cast<LPARAM>(&hdr));
}

// The text is stored before the notifications go out, so a handler that reads the control sees the
// new value. Other kinds change silently.
void set_text(Window& w, std::u16string text) {
  w.text = std::move(text);
  w.sel_start = w.sel_end = 0;
  if (w.kind == Kind::Edit) {
    notify_command(w, EN_UPDATE);
    notify_command(w, EN_CHANGE);
  }
}

// Searches in a circle starting after start, which is itself tried last: with 5 items and start 3
// the order is 4, 0, 1, 2, 3. An invalid start begins at 0. Without exact, a prefix is enough, and
// an empty one matches the first item tried. Case is ignored.
int find_item(const Window& w, std::u16string_view text, int start, bool exact) {
  int n = static_cast<int>(w.items.size());
  if (n == 0) return -1;
  int first = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    const std::u16string& s = w.items[i].text;
    bool hit = exact ? k72::equal_nocase(s, text)
                     : s.size() >= text.size() && k72::equal_nocase(std::u16string_view(s).substr(0, text.size()), text);
    if (hit) return i;
  }
  return -1;
}

// Tells whether the window could take input now. Every window up the parent chain must exist, be
// enabled and be visible, so a control on a hidden page is refused even if its own flags are set.
bool usable(const Window& w) {
  if (!w.enabled || !w.visible) return false;
  for (HWND p = w.parent; p;) {
    WindowPtr pw = find(p);
    if (!pw) return false;
    if (!pw->enabled) return false;  // a dialog disabled under a modal one takes no input
    if (!pw->visible) return false;
    p = pw->parent;
  }
  return true;
}

void check_radio_in_group(Window& button) {
  WindowPtr parent = find(button.parent);
  if (!parent) return;
  const auto& sib = parent->children;
  auto self = std::find(sib.begin(), sib.end(), button.hwnd);
  if (self == sib.end()) return;
  // The group runs from the closest WS_GROUP control at or before the
  // button up to the next WS_GROUP control.
  auto begin = self;
  // If no WS_GROUP control is found, the group starts at the parent's first child.
  while (begin != sib.begin()) {
    WindowPtr c = find(*begin);
    if (c && (c->style & WS_GROUP)) break;
    --begin;
  }
  for (auto it = begin; it != sib.end(); ++it) {
    WindowPtr c = find(*it);
    if (!c) continue;
    // The first control of the group normally has WS_GROUP itself, hence the test against begin.
    // With A (group), B, C, D (group), choosing C clears A and B, checks C and stops at D.
    if (it != begin && (c->style & WS_GROUP)) break;
    if (c->kind == Kind::RadioButton) {
      c->check = c->hwnd == button.hwnd ? BST_CHECKED : BST_UNCHECKED;
      // Siblings change without receiving a message of their own, so they are marked here for
      // sync_backend to push.
      c->dirty = true;
    }
  }
}

// Clamps first, so the buddy never shows a number outside the range. In base 16 the position 255
// is written as "0x00FF".
void updown_set_pos(Window& ud, int pos) {
  ud.pos = clamp_range(ud, pos);
  if ((ud.style & UDS_SETBUDDYINT) && ud.buddy) {
    char16_t buf[32];
    std::u16string s = ud.base == 16 ? k72::format16(u"0x%04X", ud.pos) : k72::format16(u"%d", ud.pos);
    std::copy(s.begin(), s.end(), buf);
    buf[s.size()] = 0;
    // Sent as a message so that an edit buddy goes through set_text and its parent hears EN_UPDATE
    // and EN_CHANGE.
    SendMessageW(ud.buddy, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buf));
  }
}

// The fallback for the handlers above. A message it does not know returns 0.
LRESULT common_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
      set_text(w, wstr(lp));
      return TRUE;
    case WM_GETTEXT:
      return copy_out(w.text, reinterpret_cast<LPWSTR>(lp), wp);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w.text.size());
  }
  return 0;
}

LRESULT control_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (w.kind) {
    case Kind::Button:
    case Kind::CheckBox:
    case Kind::RadioButton:
      return button_proc(w, msg, wp, lp);
    case Kind::Edit:
      return edit_proc(w, msg, wp, lp);
    case Kind::ComboBox:
      return combo_proc(w, msg, wp, lp);
    case Kind::ListBox:
      return listbox_proc(w, msg, wp, lp);
    case Kind::Trackbar:
      return trackbar_proc(w, msg, wp, lp);
    case Kind::UpDown:
      return updown_proc(w, msg, wp, lp);
    case Kind::Progress:
      return progress_proc(w, msg, wp, lp);
    case Kind::Tab:
      return tab_proc(w, msg, wp, lp);
    default:
      return common_proc(w, msg, wp, lp);
  }
}

}  // namespace k72::ui::detail

extern "C" {
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  // The size check is all that happens. No classes need registering, since control_proc selects
  // the behaviour by kind.
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
void WINAPI InitCommonControls() {}
}
