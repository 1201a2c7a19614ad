// The Maintenance page's corrections at the sheet's Apply: added to the
// words of the printer's mechanical block, in 16-bit arithmetic with
// wrap-around. The block's other bytes go back as the printer gave them.
#include "maintenance.h"

namespace {

void add_to_word(BYTE* block, int at, int delta) {
  unsigned word = (static_cast<unsigned>(block[at]) << 8) | block[at + 1];
  word = (word + static_cast<unsigned>(delta)) & 0xFFFFu;
  block[at] = static_cast<BYTE>(word >> 8);
  block[at + 1] = static_cast<BYTE>(word & 0xFF);
}

}  // namespace

int take_mechanical_corrections(Uidata* p, BOOL* sendBlock) {
  HWND page = p->maintenance_page;
  if (page == nullptr) return 1;
  int value[6] = {};
  bool any = false;
  for (int i = 0; i < 6; ++i) {
    BOOL ok = FALSE;
    value[i] = static_cast<int>(GetDlgItemInt(page, kMechanicalFields[i].edit, &ok, TRUE));
    if (!ok) value[i] = 0;
    any = any || value[i] != 0;
  }
  if (spooler_job_count(p->devName, FALSE) != 0) {
    WCHAR text[256], caption[64];
    lstrcpynW(text, ui_string(IDS_JOB_IN_SPOOLER_CMD), 256);
    lstrcpynW(caption, ui_string(IDS_ERROR), 64);
    MessageBoxW(page, text, caption, MB_OK);
    return 0;
  }
  if (!any) return 1;
  *sendBlock = TRUE;
  WCHAR text[256], caption[64];
  lstrcpynW(text, ui_string(IDS_ADJUST_CONFIRM), 256);
  lstrcpynW(caption, ui_string(IDS_MAINTENANCE_CAPTION), 64);
  if (MessageBoxW(page, text, caption, MB_OKCANCEL) != IDOK) return 0;
  // Field order: vertical, horizontal, cyan, magenta, yellow, print length.
  add_to_word(p->_mecha_data, MECHA_VERTICAL, value[0]);
  add_to_word(p->_mecha_data, MECHA_HORIZONTAL, value[1]);
  add_to_word(p->_mecha_data, MECHA_CYAN, value[2]);
  add_to_word(p->_mecha_data, MECHA_MAGENTA, value[3]);
  add_to_word(p->_mecha_data, MECHA_YELLOW, value[4]);
  add_to_word(p->_mecha_data, MECHA_PRINT_LENGTH, PRINT_LENGTH_STEP * value[5]);
  reset_mechanical_fields(page);
  return 1;
}
