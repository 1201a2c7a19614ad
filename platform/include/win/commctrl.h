// Common controls: list view, trackbar, up-down, progress bar, tab control.
#pragma once

#include "winuser.h"

// Defines the message numbers, styles, notification codes and structures through which a program
// works the common controls. A call on a list view goes from a ListView_ macro to an inline
// function, which packs its arguments into wParam and lParam, sends the message with SendMessageW
// and casts the answer back to the expected type. Nothing is stored here: rows, columns and check
// marks live in the control behind the window handle. News travels the other way as notification
// codes, with structures that begin with an NMHDR.
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// Shared notification codes.
#define NM_FIRST 0U
// The base is unsigned, so the subtraction wraps: NM_CLICK is 0xFFFFFFFE, not a signed -2. Compare
// it with an unsigned code.
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// List view.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view type is a two-bit number, not a set of flags: LVS_LIST (3) contains the bits of both
// LVS_REPORT and LVS_SMALLICON. Mask the style with this and compare for equality; LVS_ICON is 0
// and cannot be found with a bit test.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_NOSORTHEADER 0x8000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
// Bits 12 to 15 of an item's state hold a small number, the one-based state image index, while the
// bits below are separate flags such as focused and selected.
#define LVIS_STATEIMAGEMASK 0xF000
// Shifts an index into the state image bits: 1 gives 0x1000 and 2 gives 0x2000. An index above 15
// would spill past LVIS_STATEIMAGEMASK.
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
// The two automatic widths are negative markers, not sizes, so code handling a width must keep its
// sign.
#define LVSCW_AUTOSIZE (-1)
#define LVSCW_AUTOSIZE_USEHEADER (-2)

// Used in both directions: mask names the fields that count in a get, set or insert, and stateMask
// names the state bits that do. For reading text, the caller supplies the pszText buffer and gives
// its size in cchTextMax.
typedef struct tagLVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
} LVITEMW, *LPLVITEMW;
typedef LVITEMW LVITEM;

typedef struct tagLVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
} LVCOLUMNW, *LPLVCOLUMNW;
typedef LVCOLUMNW LVCOLUMN;

// hdr must stay first: a handler receives a pointer to the NMHDR, looks at its code, and only then
// casts the same pointer to this larger type.
typedef struct tagNMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

typedef struct tagNMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_GETITEM LVM_GETITEMW
#define LVM_SETITEM LVM_SETITEMW
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_GETCOLUMN LVM_GETCOLUMNW
#define LVM_SETCOLUMN LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW

// Wraps like NM_FIRST, to 0xFFFFFF9C, and the codes count downwards from there: LVN_ITEMCHANGED is
// 0xFFFFFF9B.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)

// The list view helpers as functions, so that an unused answer is no warning.
inline int k72_lv_count(HWND h) { return static_cast<int>(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0)); }
inline BOOL k72_lv_delete_all(HWND h) { return static_cast<BOOL>(SendMessageW(h, LVM_DELETEALLITEMS, 0, 0)); }
inline BOOL k72_lv_delete(HWND h, int i) { return static_cast<BOOL>(SendMessageW(h, LVM_DELETEITEM, static_cast<WPARAM>(i), 0)); }
// The wanted row travels in item->iItem, not in wParam. Use the returned index for later calls,
// since a sorting list may place the row elsewhere; -1 means failure.
inline int k72_lv_insert(HWND h, const LVITEMW* item) {
  return static_cast<int>(SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL k72_lv_set(HWND h, const LVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(h, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL k72_lv_get(HWND h, LVITEMW* item) {
  return static_cast<BOOL>(SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline int k72_lv_insert_column(HWND h, int i, const LVCOLUMNW* col) {
  return static_cast<int>(SendMessageW(h, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(col)));
}
// MAKELPARAM keeps only the low 16 bits of cx, so LVSCW_AUTOSIZE (-1) arrives as 0xFFFF and the
// receiver has to sign-extend that word to recognise it.
inline BOOL k72_lv_set_column_width(HWND h, int i, int cx) {
  return static_cast<BOOL>(SendMessageW(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(cx, 0)));
}
// The zero wParam is the style mask, and by the Windows convention zero means that all extended
// styles are replaced. To add one style, pass it together with those already set.
inline DWORD k72_lv_set_ex_style(HWND h, DWORD ex) {
  return static_cast<DWORD>(SendMessageW(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex)));
}
// The search starts after row i, so -1 begins at the top. Feeding each answer back in walks all
// matches until -1 comes back.
inline int k72_lv_next(HWND h, int i, UINT flags) {
  return static_cast<int>(SendMessageW(h, LVM_GETNEXTITEM, static_cast<WPARAM>(i), MAKELPARAM(flags, 0)));
}
inline UINT k72_lv_selected_count(HWND h) { return static_cast<UINT>(SendMessageW(h, LVM_GETSELECTEDCOUNT, 0, 0)); }
inline UINT k72_lv_get_state(HWND h, int i, UINT mask) {
  return static_cast<UINT>(SendMessageW(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), static_cast<LPARAM>(mask)));
}
// Only the bits in mask change; the others keep their value. The row goes in wParam, so the item's
// iItem stays zero.
inline void k72_lv_set_state(HWND h, int i, UINT data, UINT mask) {
  LVITEMW item{};
  item.stateMask = mask;
  item.state = data;
  SendMessageW(h, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
}
// The cast is needed because LVITEMW has one non-const text pointer for both reading and writing.
inline void k72_lv_set_text(HWND h, int i, int sub, LPCWSTR text) {
  LVITEMW item{};
  item.iSubItem = sub;
  item.pszText = const_cast<LPWSTR>(text);
  SendMessageW(h, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
}
inline void k72_lv_get_text(HWND h, int i, int sub, LPWSTR text, int cch) {
  LVITEMW item{};
  item.iSubItem = sub;
  item.pszText = text;
  item.cchTextMax = cch;
  SendMessageW(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
}
// State image 2 is the ticked box and 1 the empty one: 0x2000 >> 12 is 2, giving TRUE. A row
// without a box has index 0 and reads as unchecked.
inline BOOL k72_lv_get_check(HWND h, int i) {
  return ((k72_lv_get_state(h, i, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}
#define ListView_GetItemCount(h) k72_lv_count(h)
#define ListView_DeleteAllItems(h) k72_lv_delete_all(h)
#define ListView_DeleteItem(h, i) k72_lv_delete((h), (i))
#define ListView_InsertItem(h, pitem) k72_lv_insert((h), (pitem))
#define ListView_SetItem(h, pitem) k72_lv_set((h), (pitem))
#define ListView_GetItem(h, pitem) k72_lv_get((h), (pitem))
#define ListView_InsertColumn(h, i, pcol) k72_lv_insert_column((h), (i), (pcol))
#define ListView_SetColumnWidth(h, i, cx) k72_lv_set_column_width((h), (i), (cx))
#define ListView_SetExtendedListViewStyle(h, ex) k72_lv_set_ex_style((h), (ex))
#define ListView_GetNextItem(h, i, flags) k72_lv_next((h), (i), (flags))
#define ListView_GetSelectedCount(h) k72_lv_selected_count(h)
#define ListView_GetItemState(h, i, mask) k72_lv_get_state((h), (i), (mask))
#define ListView_SetItemState(h, i, data, mask) k72_lv_set_state((h), (i), (data), (mask))
#define ListView_SetItemText(h, i, sub, text) k72_lv_set_text((h), (i), (sub), (text))
#define ListView_GetItemText(h, i, sub, text, cch) k72_lv_get_text((h), (i), (sub), (text), (cch))
// Writes image 2 or 1, the pair that k72_lv_get_check reads. The mask confines the change to the
// image bits, so selection and focus survive.
#define ListView_SetCheckState(h, i, check) \
  k72_lv_set_state((h), (i), INDEXTOSTATEIMAGEMASK((check) ? 2 : 1), LVIS_STATEIMAGEMASK)
#define ListView_GetCheckState(h, i) k72_lv_get_check((h), (i))

// Trackbar.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
// Control messages start at WM_USER for each class, so numbers repeat between classes: WM_USER + 5
// is TBM_SETPOS here but PBM_STEPIT for a progress bar. Send them only to a window of the right
// class.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_CLEARTICS (WM_USER + 9)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
// These are not messages: they arrive in the low word of wParam with WM_HSCROLL or WM_VSCROLL when
// the user moves the trackbar.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Up-down (spin) control.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UD_MAXVAL 0x7fff
// The limits are -32767 and 32767, so both fit the 16-bit words that UDM_SETRANGE packs its range
// into. Wider ranges need UDM_SETRANGE32.
#define UD_MINVAL (-UD_MAXVAL)
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETBASE (WM_USER + 109)
#define UDM_GETBASE (WM_USER + 110)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

// Sent with UDN_DELTAPOS before the position changes: iPos is the current position and iDelta the
// proposed step. A nonzero answer from the handler stops the change.
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;

// Progress bar.
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

typedef struct {
  int iLow;
  int iHigh;
} PBRANGE, *PPBRANGE;

// Tab control (the page tabs of property sheets).
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCN_FIRST (0U - 550U)
#define TCN_SELCHANGE (TCN_FIRST - 1)
// Comes before the page switch and can refuse it by returning TRUE; TCN_SELCHANGE follows once the
// new tab is selected.
#define TCN_SELCHANGING (TCN_FIRST - 2)

extern "C" {
// The caller sets dwSize to the size of the structure and dwICC to the ICC_ bits of the wanted
// classes.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
void WINAPI InitCommonControls();
}
