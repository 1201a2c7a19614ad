// The list view control in report form: columns, rows with sub-item
// texts, selection and check boxes (state image 1 unchecked, 2 checked).
#include <algorithm>

#include "model.h"

namespace k72::ui::detail {
namespace {

// Keeps the columns and rows of a list view in its Window and answers the LVM_ messages that read
// or change them. listview_proc picks the message, the small helpers do the work on w.columns and
// w.rows, and what it does not know goes on to common_proc. Row state is changed through
// listview_set_state, which asks and tells the parent, except where a row is inserted or check
// boxes are turned on. A handler of those notifications may delete rows or the control itself, so
// indices and references must be checked again after each one.
bool bad_row(const Window& w, WPARAM i) { return static_cast<size_t>(i) >= w.rows.size(); }

std::u16string wstr(LPCWSTR p) { return p ? std::u16string(p) : std::u16string(); }

// cch counts the terminator, so at most cch - 1 characters are copied: with cch 5, "abcdefg" gives
// "abcd" and a zero. The result is always terminated unless there is no buffer at all.
void copy_text(const std::u16string& s, LPWSTR out, int cch) {
  if (!out || cch <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(cch - 1));
  std::copy_n(s.data(), n, out);
  out[n] = 0;
}

// Rows may hold fewer cells than there are columns, so reading a missing cell also grows the row
// with empty texts. The reference lasts only until the row's cells change.
std::u16string& cell(LvRow& r, int sub) {
  if (sub < 0) sub = 0;
  if (r.cells.size() <= static_cast<size_t>(sub)) r.cells.resize(sub + 1);
  return r.cells[sub];
}

// Makes a new row, so only sub-item 0 is accepted; the other texts are set afterwards. Returns the
// index the row really got, or -1.
LRESULT insert_row(Window& w, const LVITEMW* item) {
  if (!item || item->iSubItem != 0) return -1;
  LvRow row;
  row.cells.resize(std::max<size_t>(1, w.columns.size()));
  if (item->mask & LVIF_TEXT) row.cells[0] = wstr(item->pszText);
  if (item->mask & LVIF_PARAM) row.param = item->lParam;
  if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
  // A row without a state image starts unchecked; a caller who passed an image of its own keeps
  // it.
  if ((w.lv_ex & LVS_EX_CHECKBOXES) && !(row.state & LVIS_STATEIMAGEMASK)) row.state |= INDEXTOSTATEIMAGEMASK(1);
  // With three rows, index 99 appends at 3 and a negative index inserts at 0.
  int at = std::clamp(item->iItem, 0, static_cast<int>(w.rows.size()));
  w.rows.insert(w.rows.begin() + at, std::move(row));
  return at;
}

LRESULT set_item(Window& w, const LVITEMW* item) {
  if (!item || bad_row(w, item->iItem)) return FALSE;
  LvRow& r = w.rows[item->iItem];
  if (item->mask & LVIF_TEXT) cell(r, item->iSubItem) = wstr(item->pszText);
  if (item->iSubItem == 0 && (item->mask & LVIF_PARAM)) r.param = item->lParam;
  // State goes last: its notifications run the parent's code, which may insert or delete rows and
  // leave r dangling.
  if (item->iSubItem == 0 && (item->mask & LVIF_STATE)) listview_set_state(w, item->iItem, item->state, item->stateMask);
  return TRUE;
}

LRESULT get_item(Window& w, LVITEMW* item) {
  if (!item || bad_row(w, item->iItem)) return FALSE;
  LvRow& r = w.rows[item->iItem];
  if (item->mask & LVIF_TEXT) copy_text(cell(r, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_PARAM) item->lParam = r.param;
  // Only the bits asked for in stateMask are returned; the others read as 0.
  if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
  return TRUE;
}

// The search begins after start, so -1 begins at row 0. Flags add up: a row must meet each one
// given, and with neither flag the next row is the answer.
LRESULT next_item(const Window& w, int start, UINT flags) {
  for (int i = start + 1; i < static_cast<int>(w.rows.size()); ++i) {
    UINT s = w.rows[i].state;
    if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

}  // namespace

// Changes a row's state with LVN_ITEMCHANGING (a TRUE answer keeps the old
// state) and LVN_ITEMCHANGED, as the control does for every change.
void listview_set_state(Window& lv, int row, UINT state, UINT mask) {
  if (row < 0 || static_cast<size_t>(row) >= lv.rows.size()) return;
  // Single selection clears the other selected rows first, each with its own notifications. The
  // nested calls pass state 0, so they do not enter this branch again.
  if ((lv.style & LVS_SINGLESEL) && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) {
    for (int i = 0; i < static_cast<int>(lv.rows.size()); ++i)
      if (i != row && (lv.rows[i].state & LVIS_SELECTED)) listview_set_state(lv, i, 0, LVIS_SELECTED);
  }
  // The handlers just called may have deleted rows, so the index is checked a second time.
  if (static_cast<size_t>(row) >= lv.rows.size()) return;
  UINT old = lv.rows[row].state;
  // Only bits in mask change. Checking a selected row: old 0x1002, state 0x2000 and mask 0xF000
  // give 0x2002, so the selection stays. An equal result sends nothing.
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return;
  NMLISTVIEW nm{};
  nm.iItem = row;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = lv.rows[row].param;
  // The handle is copied because lv may be gone once the parent has answered; the window is then
  // looked up again by it, and still keeps it alive through the second notification.
  HWND self = lv.hwnd;
  if (notify(lv, nm.hdr, LVN_ITEMCHANGING)) return;
  WindowPtr still = find(self);
  if (!still || static_cast<size_t>(row) >= still->rows.size()) return;
  still->rows[row].state = now;
  // Filled anew, since the handler of LVN_ITEMCHANGING could write to the structure.
  nm = NMLISTVIEW{};
  nm.iItem = row;
  nm.uNewState = now;
  nm.uOldState = old;
  nm.uChanged = LVIF_STATE;
  nm.lParam = still->rows[row].param;
  notify(*still, nm.hdr, LVN_ITEMCHANGED);
}

LRESULT listview_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case LVM_GETITEMCOUNT:
      return static_cast<LRESULT>(w.rows.size());
    case LVM_INSERTCOLUMNW: {
      auto* c = reinterpret_cast<const LVCOLUMNW*>(lp);
      if (!c) return -1;
      LvColumn col;
      if (c->mask & LVCF_TEXT) col.text = wstr(c->pszText);
      if (c->mask & LVCF_WIDTH) col.width = c->cx;
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      int at = std::clamp(static_cast<int>(wp), 0, static_cast<int>(w.columns.size()));
      w.columns.insert(w.columns.begin() + at, std::move(col));
      // Texts move along with their columns: cells a, b, c with a column inserted at 1 become a,
      // empty, b, c. Shorter rows need nothing, as cell() pads them on demand.
      for (LvRow& r : w.rows)
        if (r.cells.size() > static_cast<size_t>(at) && at > 0) r.cells.insert(r.cells.begin() + at, u"");
      return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      if (wp >= w.columns.size()) return FALSE;
      auto* c = reinterpret_cast<LVCOLUMNW*>(lp);
      if (!c) return FALSE;
      LvColumn& col = w.columns[wp];
      if (msg == LVM_SETCOLUMNW) {
        if (c->mask & LVCF_TEXT) col.text = wstr(c->pszText);
        if (c->mask & LVCF_WIDTH) col.width = c->cx;
        if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      } else {
        if (c->mask & LVCF_TEXT) copy_text(col.text, c->pszText, c->cchTextMax);
        if (c->mask & LVCF_WIDTH) c->cx = col.width;
        if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      }
      return TRUE;
    }
    case LVM_DELETECOLUMN:
      if (wp >= w.columns.size()) return FALSE;
      w.columns.erase(w.columns.begin() + static_cast<ptrdiff_t>(wp));
      // The cell goes with its column, or the later texts would show one column too far right.
      for (LvRow& r : w.rows)
        if (r.cells.size() > wp) r.cells.erase(r.cells.begin() + static_cast<ptrdiff_t>(wp));
      return TRUE;
    case LVM_SETCOLUMNWIDTH:
      if (wp >= w.columns.size()) return FALSE;
      // The low word is read as signed, so 0xFFFF is stored as -1 and not as 65535.
      w.columns[wp].width = static_cast<SHORT>(LOWORD(lp));
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return wp < w.columns.size() ? w.columns[wp].width : 0;
    case LVM_INSERTITEMW:
      return insert_row(w, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_SETITEMW:
      return set_item(w, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_GETITEMW:
      return get_item(w, reinterpret_cast<LVITEMW*>(lp));
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      if (!item || bad_row(w, wp)) return FALSE;
      // The row comes from wParam; iItem and mask of the structure are not looked at.
      cell(w.rows[wp], item->iSubItem) = wstr(item->pszText);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lp);
      if (!item || bad_row(w, wp)) return 0;
      const std::u16string& s = cell(w.rows[wp], item->iSubItem);
      copy_text(s, item->pszText, item->cchTextMax);
      // The length copied, without the terminator: ten characters into a buffer of five return 4,
      // and a size of 0 returns 0.
      return static_cast<LRESULT>(std::min(s.size(), static_cast<size_t>(std::max(item->cchTextMax - 1, 0))));
    }
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMW*>(lp);
      if (!item) return FALSE;
      // Index -1 means every row. The count is read again on each pass because handlers may delete
      // rows.
      if (static_cast<int>(wp) == -1) {
        for (int i = 0; i < static_cast<int>(w.rows.size()); ++i) listview_set_state(w, i, item->state, item->stateMask);
        return TRUE;
      }
      if (bad_row(w, wp)) return FALSE;
      listview_set_state(w, static_cast<int>(wp), item->state, item->stateMask);
      // TRUE says the row was there, not that its state changed; the parent may have refused.
      return TRUE;
    }
    case LVM_GETITEMSTATE:
      return bad_row(w, wp) ? 0 : (w.rows[wp].state & static_cast<UINT>(lp));
    case LVM_GETNEXTITEM:
      return next_item(w, static_cast<int>(wp), LOWORD(lp));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(w.rows.begin(), w.rows.end(), [](const LvRow& r) { return (r.state & LVIS_SELECTED) != 0; });
    case LVM_DELETEITEM:
      if (bad_row(w, wp)) return FALSE;
      // Later rows move up by one, so indices held by the caller past this one are stale.
      w.rows.erase(w.rows.begin() + static_cast<ptrdiff_t>(wp));
      return TRUE;
    case LVM_DELETEALLITEMS:
      w.rows.clear();
      return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = w.lv_ex;
      // A zero mask means that all style bits are replaced by lParam.
      DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
      w.lv_ex = (w.lv_ex & ~mask) | (static_cast<DWORD>(lp) & mask);
      // Only the change from off to on gives rows their unchecked image, written directly and
      // without notifications. Turning the style off leaves the images in place.
      if ((w.lv_ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (LvRow& r : w.rows)
          if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return w.lv_ex;
    case LVM_ENSUREVISIBLE:
      // Nothing is scrolled; the answer only tells whether the row exists.
      return bad_row(w, wp) ? FALSE : TRUE;
  }
  return common_proc(w, msg, wp, lp);
}

}  // namespace k72::ui::detail
