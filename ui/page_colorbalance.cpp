// The Color Balance page: the four per-ink balance values of the record
// (75-125, shown as -25..+25), each on a slider and a spin. The Standard
// page loads them at its start and writes them at Apply.
#include <initializer_list>

#include "oplog.h"
#include "pages.h"
#include "settings_store.h"
#include "von.h"

namespace {

#define BALANCE_MIN 75
#define BALANCE_MAX 125
#define BALANCE_NEUTRAL 100
#define BALANCE_TICK 5
#define INKS 4
#define INK_BLACK 3

// The record's value of ink i: cyan, magenta, yellow, black.
int* balance_of(Uidata* p, int ink) {
  switch (ink) {
    case 0:
      return &p->adjust_cyan;
    case 1:
      return &p->adjust_magenta;
    case 2:
      return &p->adjust_yellow;
    default:
      return &p->adjust_black;
  }
}

void enable_ink(HWND hDlg, int ink, BOOL on) {
  for (int base : {IDC_CB_SLIDER, IDC_CB_EDIT, IDC_CB_SPIN}) enable_item(hDlg, base + ink, on);
}

// A monochrome ribbon prints black only; the others colour only.
void enable_by_ribbon(HWND hDlg, const Uidata* p) {
  BOOL mono = p->ribbon_type == RIBBON_MONO;
  for (int ink = 0; ink < INK_BLACK; ++ink) enable_ink(hDlg, ink, !mono);
  enable_ink(hDlg, INK_BLACK, mono);
}

void show_value(HWND hDlg, int ink, int value) {
  SendDlgItemMessageW(hDlg, IDC_CB_SPIN + ink, UDM_SETPOS32, 0, value - BALANCE_NEUTRAL);
  SetDlgItemInt(hDlg, IDC_CB_EDIT + ink, static_cast<UINT>(value - BALANCE_NEUTRAL), TRUE);
}

void init_page(HWND hDlg, LPCWSTR name) {
  page_keep_name(hDlg, IDC_CB_NAME, name);
  Uidata* p = UID_GetNodeAddress(name);
  if (p == nullptr) {
    log_line(0, K72_LOG_TAG, u"Color Balance page: no printer name");
    return;
  }
  for (int ink = 0; ink < INKS; ++ink) {
    // A stored value beyond the slider's range is shown, and kept, at its end.
    int value = *balance_of(p, ink);
    if (value < BALANCE_MIN) value = BALANCE_MIN;
    if (value > BALANCE_MAX) value = BALANCE_MAX;
    *balance_of(p, ink) = value;
    SendDlgItemMessageW(hDlg, IDC_CB_SPIN + ink, UDM_SETRANGE32, static_cast<WPARAM>(BALANCE_MIN - BALANCE_NEUTRAL),
                        BALANCE_MAX - BALANCE_NEUTRAL);
    show_value(hDlg, ink, value);
    HWND slider = GetDlgItem(hDlg, IDC_CB_SLIDER + ink);
    SendMessageW(slider, TBM_SETRANGEMAX, FALSE, BALANCE_MAX);
    SendMessageW(slider, TBM_SETRANGEMIN, FALSE, BALANCE_MIN);
    SendMessageW(slider, TBM_SETTICFREQ, BALANCE_TICK, 0);
    SendMessageW(slider, TBM_SETPOS, TRUE, value);
  }
  enable_by_ribbon(hDlg, p);
}

}  // namespace

INT_PTR CALLBACK ColorBalancePageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    init_page(hDlg, psp ? reinterpret_cast<LPCWSTR>(psp->lParam) : nullptr);
    return TRUE;
  }
  if (msg != WM_HSCROLL && msg != WM_VSCROLL && msg != WM_NOTIFY) return FALSE;
  Uidata* p = page_record(hDlg, IDC_CB_NAME);
  if (p == nullptr) return FALSE;
  if (msg == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr == nullptr || hdr->code != PSN_SETACTIVE) return FALSE;
    // In PRN file mode the ribbon follows the Standard page's choice.
    if (prn_file_mode()) enable_by_ribbon(hDlg, p);
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
  if (msg == WM_HSCROLL && LOWORD(wParam) == TB_ENDTRACK && id >= IDC_CB_SLIDER && id < IDC_CB_SLIDER + INKS) {
    int ink = id - IDC_CB_SLIDER;
    int value = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0));
    *balance_of(p, ink) = value;
    show_value(hDlg, ink, value);
    page_changed(hDlg);
    return TRUE;
  }
  if (msg == WM_VSCROLL && LOWORD(wParam) == SB_ENDSCROLL && id >= IDC_CB_SPIN && id < IDC_CB_SPIN + INKS) {
    int ink = id - IDC_CB_SPIN;
    int value = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0)) + BALANCE_NEUTRAL;
    SendDlgItemMessageW(hDlg, IDC_CB_SLIDER + ink, TBM_SETPOS, TRUE, value);
    *balance_of(p, ink) = value;
    page_changed(hDlg);
    return TRUE;
  }
  return FALSE;
}
