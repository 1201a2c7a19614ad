// The Color Adjust page: corrections of the low- and high-density colour
// adjust bytes of the operation memo record of the selected colour package
// and the loaded ribbon. The spins hold corrections relative to the stored
// values until the Standard page's Apply adds them (apply_colour_adjust).
#include <initializer_list>

#include "oplog.h"
#include "opmemo.h"
#include "pages.h"
#include "settings_store.h"
#include "von.h"

namespace {

// The page turns spin positions into changes of one operation memo record in memory. init_page
// starts every spin at 0 and registers the window in colour_adjust_page, through which
// apply_colour_adjust later reads the spins, adds them to the record and puts them back to 0.
// "Default" skips the spins and copies the factory bytes into the record at once. Both ways find
// the record with target_record and renew its CRC with opmemo_seal; f_iro then decides whether
// send_opmemo_user_settings writes the memo.
#define INKS 4
// Black is the last ink, so the loops over the colours run from 0 to INK_BLACK - 1.
#define INK_BLACK 3
// Each ink has two neighbouring bytes, low then high, at 2 * ink and 2 * ink + 1: black, ink 3,
// has 6 and 7, and the colours fill 0 to 5.
#define ADJUST_BLACK_LOW 6  // index of black's low byte in colorAdjust

// Set while the "Default" question is open. The message box has no owner window, so the sheet
// stays usable and the button could be clicked again.
int f_default_asked = 0;

int ribbon_code_of(const Uidata* p) { return GetRibbonType(p->ribbon_type, p->ribbon_kind); }

// The four controls of an ink lie at the same offset from their base ids, so the ids of each group
// must stay consecutive in ink order.
void enable_ink(HWND hDlg, int ink, BOOL on) {
  for (int base : {IDC_CA_LOW_EDIT, IDC_CA_LOW_SPIN, IDC_CA_HIGH_EDIT, IDC_CA_HIGH_SPIN}) enable_item(hDlg, base + ink, on);
}

void zero_spins(HWND hDlg, int firstInk, int lastInk) {
  for (int ink = firstInk; ink <= lastInk; ++ink) {
    SendDlgItemMessageW(hDlg, IDC_CA_LOW_SPIN + ink, UDM_SETPOS32, 0, 0);
    SendDlgItemMessageW(hDlg, IDC_CA_HIGH_SPIN + ink, UDM_SETPOS32, 0, 0);
  }
}

// The record the page edits: read from the printer and intact, or none (a
// record never read, or damaged, is never changed here).
opmemo* target_record(Uidata* p, opmemo** factory) {
  int record = colour_adjust_record(p->colour_package, ribbon_code_of(p));
  // The sign is tested first because the number indexes both record arrays.
  if (record < 0 || !p->record_read[record] || !CheckOpmemoProperOrNot(&p->user_area[record])) return nullptr;
  if (factory) *factory = &p->factory_area[record];
  return &p->user_area[record];
}

void init_page(HWND hDlg, LPCWSTR name) {
  page_keep_name(hDlg, IDC_CA_NAME, name);
  Uidata* p = UID_GetNodeAddress(name);
  if (p == nullptr) {
    log_line(0, K72_LOG_TAG, u"Color Adjust page: no printer name");
    return;
  }
  // apply_colour_adjust reaches the spins through this handle; WM_DESTROY takes it back.
  p->colour_adjust_page = hDlg;
  int code = ribbon_code_of(p);
  for (int ink = 0; ink < INKS; ++ink)
    for (int spin : {IDC_CA_LOW_SPIN + ink, IDC_CA_HIGH_SPIN + ink}) {
      // The range is signed on both sides, so a correction can lower a stored value as well as
      // raise it.
      SendDlgItemMessageW(hDlg, spin, UDM_SETRANGE32, static_cast<WPARAM>(-COLOUR_ADJUST_STEP_LIMIT),
                          COLOUR_ADJUST_STEP_LIMIT);
      SendDlgItemMessageW(hDlg, spin, UDM_SETPOS32, 0, 0);
    }
  UINT ribbon = ribbon_name_id(code);
  SetDlgItemTextW(hDlg, IDC_CA_RIBBON, ribbon ? ui_string(ribbon) : u"");
  SetDlgItemTextW(hDlg, IDC_CA_PACKAGE, p->colour_package);
  // Only the inks the ribbon carries stay enabled. A ribbon without a case here keeps all four.
  switch (code) {
    case RIBBON_PHOTO:
    case RIBBON_COLOR_P:
      enable_ink(hDlg, INK_BLACK, FALSE);
      break;
    case RIBBON_NONE:
      for (int ink = 0; ink < INKS; ++ink) enable_ink(hDlg, ink, FALSE);
      break;
    case RIBBON_MONO:
      for (int ink = 0; ink < INK_BLACK; ++ink) enable_ink(hDlg, ink, FALSE);
      break;
    default:
      break;
  }
}

// "Default": the factory values of the inks the loaded ribbon prints.
void back_to_default(HWND hDlg, Uidata* p) {
  if (f_default_asked) return;
  f_default_asked = 1;
  WCHAR text[128], caption[128];
  // Both texts are copied, so the box does not depend on two ui_string results staying valid
  // together.
  lstrcpynW(text, ui_string(IDS_ARE_YOU_SURE), 128);
  lstrcpynW(caption, ui_string(IDS_BACK_TO_DEFAULT), 128);
  opmemo* factory = nullptr;
  opmemo* target = target_record(p, &factory);
  if (MessageBoxW(nullptr, text, caption, MB_OKCANCEL) == IDOK && target != nullptr) {
    // A RIBBON_COLOR ribbon passes this test and the next one, so all eight bytes go back;
    // RIBBON_MONO passes only this one and restores bytes 6 and 7.
    if (p->ribbon_type == RIBBON_COLOR || p->ribbon_type == RIBBON_MONO) {
      for (int b = ADJUST_BLACK_LOW; b < ADJUST_BLACK_LOW + 2; ++b) target->colorAdjust[b] = factory->colorAdjust[b];
      // A correction still on the spin would otherwise be added to the factory value at the next
      // Apply.
      zero_spins(hDlg, INK_BLACK, INK_BLACK);
    }
    if (p->ribbon_type != RIBBON_MONO) {
      for (int b = 0; b < ADJUST_BLACK_LOW; ++b) target->colorAdjust[b] = factory->colorAdjust[b];
      zero_spins(hDlg, 0, INK_BLACK - 1);
    }
    // Without a new CRC the changed record would fail CheckOpmemoProperOrNot, and target_record
    // would no longer return it.
    opmemo_seal(target);
    page_changed(hDlg);
    // send_opmemo_user_settings returns at once while this is 0.
    p->f_iro = 1;
  }
  f_default_asked = 0;
}

}  // namespace

// Adds the spin corrections to the record in memory and returns 1 when at least one spin was not
// at 0. It returns 0 when the page has no window or no intact record exists.
int apply_colour_adjust(Uidata* p) {
  HWND page = p->colour_adjust_page;
  opmemo* target = target_record(p, nullptr);
  if (page == nullptr) return 0;
  if (target == nullptr) {
    log_line(0, K72_LOG_TAG, u"colour adjust: no intact record read for the package and ribbon");
    return 0;
  }
  int changed = 0;
  for (int ink = 0; ink < INKS; ++ink) {
    const int spins[2] = {IDC_CA_LOW_SPIN + ink, IDC_CA_HIGH_SPIN + ink};
    for (int k = 0; k < 2; ++k) {
      int d = static_cast<int>(SendDlgItemMessageW(page, spins[k], UDM_GETPOS32, 0, 0));
      // The reference writes straight into the record: for ink 1, k = 1 it is byte 3. A stored 5
      // with a spin at -3 becomes 2.
      signed char& stored = target->colorAdjust[2 * ink + k];
      int sum = static_cast<signed char>(static_cast<BYTE>(stored + d));
      if (sum > COLOUR_ADJUST_LIMIT) sum = COLOUR_ADJUST_LIMIT;
      if (sum < -COLOUR_ADJUST_LIMIT) sum = -COLOUR_ADJUST_LIMIT;
      stored = static_cast<signed char>(sum);
      // The correction is now part of the stored value; left on the spin, it would be added again
      // at the next Apply.
      SendDlgItemMessageW(page, spins[k], UDM_SETPOS32, 0, 0);
      if (d != 0) changed = 1;
    }
  }
  // Sealed even when every spin was at 0, since the limits above may still have altered a stored
  // byte.
  opmemo_seal(target);
  return changed;
}

INT_PTR CALLBACK ColorAdjustPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // The property sheet passes the page's PROPSHEETPAGEW here, and its lParam carries the printer
    // name.
    auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    init_page(hDlg, psp ? reinterpret_cast<LPCWSTR>(psp->lParam) : nullptr);
    return TRUE;
  }
  // Windows sends a dialog messages before WM_INITDIALOG, when no name is kept yet; they leave
  // here before page_record looks for one.
  if (msg != WM_COMMAND && msg != WM_HSCROLL && msg != WM_VSCROLL && msg != WM_DESTROY) return FALSE;
  Uidata* p = page_record(hDlg, IDC_CA_NAME);
  if (p == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDC_CA_DEFAULT) {
        back_to_default(hDlg, p);
        return TRUE;
      }
      if (LOWORD(wParam) == IDC_CA_PRINT_PATTERN) {
        // The chart goes out only when the printer's queue is empty.
        if (count_queue_jobs(p->devName) != 0)
          ui_message(IDS_JOB_IN_SPOOLER_CMD, IDS_ERROR);
        else
          print_colour_adjust_chart(p, ribbon_code_of(p));
        return TRUE;
      }
      return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A spin reports each step and then SB_ENDSCROLL; only the end marks the sheet as changed.
      if (LOWORD(wParam) != SB_ENDSCROLL) return FALSE;
      f_default_asked = 0;
      page_changed(hDlg);
      return TRUE;
    case WM_DESTROY:
      // The handle is cleared only if it is still this window's, so a page that registered later
      // for the same printer keeps its own.
      if (p->colour_adjust_page == hDlg) p->colour_adjust_page = nullptr;
      return FALSE;
  }
  return FALSE;
}
