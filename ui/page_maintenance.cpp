// The Maintenance page: the pattern and mechanical buttons, the six
// corrections with their spins.
#include "maintenance.h"
#include "oplog.h"
#include "trace.h"
#include "von.h"

// The page ties six numeric edits to their spins and passes its buttons to print_pattern. This
// table gives each edit's id and range, and the spin's id is the edit's plus NUMERIC_SPIN_OFFSET.
// Typing raises EN_CHANGE, which runs numeric_field_check and marks the sheet; a spin move writes
// the edit's text and so takes the same path. The window is registered in maintenance_page until
// it is destroyed.
const MechanicalField kMechanicalFields[6] = {
    {IDC_MT_VERTICAL, -120, 168}, {IDC_MT_HORIZONTAL, -120, 168}, {IDC_MT_CYAN, -32, 32},
    {IDC_MT_MAGENTA, -32, 32},    {IDC_MT_YELLOW, -32, 32},       {IDC_MT_PRINT_LENGTH, -80, 80},
};

namespace {

// These buttons are hidden unless f_72Tmode is set.
const int kTestModeButtons[] = {IDC_MT_EJECT,       IDC_MT_LOAD,        IDC_MT_DOOR_OPEN,
                                IDC_MT_PLATEN_ROTATE, IDC_MT_PLATEN_STOP, IDC_MT_TRANSFER};

// Set while the page fills its own fields, so they do not mark the sheet.
int f_filling = 0;

// Both tests take a whole range of ids, so the ids of the buttons and of the fields must stay
// consecutive, with these names at the ends.
bool is_button(int id) { return id >= IDC_MT_PRINT_POSITION && id <= IDC_MT_DOOR_OPEN; }
bool is_field(int id) { return id >= IDC_MT_VERTICAL && id <= IDC_MT_PRINT_LENGTH; }

void init_page(HWND hDlg, LPCWSTR name) {
  page_keep_name(hDlg, IDC_MT_NAME, name);
  Uidata* p = name ? UID_GetNodeAddress(name) : nullptr;
  if (p == nullptr) return;
  p->maintenance_page = hDlg;
  for (const MechanicalField& f : kMechanicalFields)
    SendDlgItemMessageW(hDlg, f.edit + NUMERIC_SPIN_OFFSET, UDM_SETRANGE32, static_cast<WPARAM>(f.low),
                        static_cast<LPARAM>(f.high));
  reset_mechanical_fields(hDlg);
  // This ribbon leaves the cyan correction unavailable, so its edit and spin are disabled
  // together.
  if (GetRibbonType(p->ribbon_type, p->ribbon_kind) == RIBBON_COLOR_P) {
    enable_item(hDlg, IDC_MT_CYAN, FALSE);
    enable_item(hDlg, IDC_MT_CYAN + NUMERIC_SPIN_OFFSET, FALSE);
  }
  if (f_72Tmode == 0)
    for (int id : kTestModeButtons) show_item(hDlg, id, FALSE);
}

}  // namespace

void reset_mechanical_fields(HWND page) {
  // SetDlgItemInt raises EN_CHANGE before it returns, so the flag covers each change made in the
  // loop.
  f_filling = 1;
  for (const MechanicalField& f : kMechanicalFields) {
    SendDlgItemMessageW(page, f.edit + NUMERIC_SPIN_OFFSET, UDM_SETPOS32, 0, 0);
    SetDlgItemInt(page, f.edit, 0, TRUE);
  }
  f_filling = 0;
}

INT_PTR CALLBACK MaintenancePageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      init_page(hDlg, psp ? reinterpret_cast<LPCWSTR>(psp->lParam) : nullptr);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (is_button(id) && code == BN_CLICKED) {
        LPCWSTR name = page_name(hDlg, IDC_MT_NAME);
        Uidata* p = name ? UID_GetNodeAddress(name) : nullptr;
        if (p == nullptr) {
          MessageBoxW(hDlg, u"INTERNAL ERROR 0080", u"ERROR", MB_OK);
          return TRUE;
        }
        print_pattern(id, name, p);
        return TRUE;
      }
      if (is_field(id) && code == EN_CHANGE && !f_filling) {
        // The check comes first: it puts back the old text when the typed character is refused.
        numeric_field_check(hDlg, id);
        page_changed(hDlg);
        return TRUE;
      }
      return FALSE;
    }
    case WM_VSCROLL: {
      int spin = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // Subtracting the offset turns the spin's id into its edit's id, so scroll messages from
      // other controls drop out here.
      if (!is_field(spin - NUMERIC_SPIN_OFFSET)) return FALSE;
      int pos = static_cast<int>(SendDlgItemMessageW(hDlg, spin, UDM_GETPOS32, 0, 0));
      // The spin already holds this value, so numeric_field_check finds no difference, and the
      // EN_CHANGE branch goes on to mark the sheet.
      SetDlgItemInt(hDlg, spin - NUMERIC_SPIN_OFFSET, static_cast<UINT>(pos), TRUE);
      return TRUE;
    }
    case WM_DESTROY: {
      LPCWSTR name = page_name(hDlg, IDC_MT_NAME);
      Uidata* p = name ? UID_GetNodeAddress(name) : nullptr;
      if (p == nullptr) {
        MessageBoxW(hDlg, u"INTERNAL ERROR 0081", u"ERROR", MB_OK);
        return FALSE;
      }
      // Another window may have registered for the same printer since; its handle must stay.
      if (p->maintenance_page == hDlg) p->maintenance_page = nullptr;
      return FALSE;
    }
  }
  return FALSE;
}
