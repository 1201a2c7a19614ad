// The Standard page's Apply: the medium, the colour settings and options
// of the page and the colour balance of the sheet into the printer data.
#include "oplog.h"
#include "pages.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "units.h"
#include "von.h"

namespace {

// Stores the Standard page when it is applied. save_standard_data first brings the record up to
// date from the reported medium and the page's fields, derives the paper size and saves the media
// list. It then has set_register_standard_data write the record and the page's controls to the
// printer data, and last stores the ribbon kind or the speed. Each of the two opens and closes its
// own printer handle, and returns 0 before changing anything when that open fails.
bool checked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) == BST_CHECKED; }

// A list's selection, or the value's default when nothing is selected.
DWORD selection_or(HWND hDlg, int id, DWORD none) {
  int sel = combo_selection(hDlg, id);
  return sel < 0 ? none : static_cast<DWORD>(sel);
}

}  // namespace

int set_register_standard_data(HWND hDlg, Uidata* p) {
  HANDLE printer = nullptr;
  if (!open_printer_full(p->devName, &printer, FALSE)) return 0;
  const MediaEntryUI& m = p->cur_media;
  // The record keeps these sizes in millimetres, the printer data in dots.
  set_printer_dword(printer, SV_OUTSIDE_DIAMETER, static_cast<DWORD>(mm_to_dots(m.outsideDiameter)));
  set_printer_dword(printer, SV_OUTSIDE_DIAMETER80, static_cast<DWORD>(mm_to_dots(m.outsideDiameter80)));
  set_printer_dword(printer, SV_INSIDE_DIAMETER, static_cast<DWORD>(mm_to_dots(m.insideDiameter)));
  set_printer_dword(printer, SV_DISK_WIDTH, static_cast<DWORD>(mm_to_dots(m.diskWidth)));
  set_printer_dword(printer, SV_DISK_HEIGHT, static_cast<DWORD>(mm_to_dots(m.diskHeight)));
  set_printer_dword(printer, SV_CARD_BARRELED, static_cast<DWORD>(m.cardBarreled));
  set_printer_dword(printer, SV_MEDIA_TYPE, static_cast<DWORD>(m.mediaType));
  // The name's characters alone; readers clear their buffer first.
  SetPrinterDataW(printer, const_cast<LPWSTR>(SV_COLOR_PACKAGE), REG_EXPAND_SZ,
                  reinterpret_cast<LPBYTE>(p->colour_package),
                  static_cast<DWORD>(lstrlenW(p->colour_package) * sizeof(WCHAR)));
  // The list index is stored as it is, so the order of the list's entries is part of the stored
  // format.
  set_printer_dword(printer, SV_ICM_INTENT, selection_or(hDlg, IDC_STD_INTENT, ICM_PERCEPTUAL));
  // No default is put in here: a missing selection reaches icc_hue_to_store as a negative number.
  set_printer_dword(printer, SV_ICC_HUE, icc_hue_to_store(combo_selection(hDlg, IDC_STD_HUE)));
  set_printer_dword(printer, SV_STRONG_BLACK, selection_or(hDlg, IDC_STD_BLACK, STRONG_BLACK_NONE));
  set_printer_dword(printer, SV_NO_AUTOLOAD, checked(hDlg, IDC_STD_ROBOTICS) ? 1 : 0);
  // The colour balance comes from the record, not from controls of this dialog.
  set_printer_dword(printer, SV_ADJUST_YELLOW, static_cast<DWORD>(p->adjust_yellow));
  set_printer_dword(printer, SV_ADJUST_MAGENTA, static_cast<DWORD>(p->adjust_magenta));
  set_printer_dword(printer, SV_ADJUST_CYAN, static_cast<DWORD>(p->adjust_cyan));
  set_printer_dword(printer, SV_ADJUST_BLACK, static_cast<DWORD>(p->adjust_black));
  set_printer_dword(printer, SV_DISABLE_FILEOUT, checked(hDlg, IDC_STD_DISABLE_FILEOUT) ? 1 : 0);
  set_printer_dword(printer, SV_NO_TRANSFER_COMMAND, checked(hDlg, IDC_STD_NO_TRANSFER) ? 1 : 0);
  ClosePrinter(printer);
  return 1;
}

int save_standard_data(HWND hDlg, Uidata* p) {
  HANDLE printer = nullptr;
  if (!open_printer_full(p->devName, &printer, TRUE)) return 0;
  // Must come before the switch below, which picks the paper size by this type.
  p->cur_media.mediaType = p->media_reported;
  // The fields first, so the paper size answered later is the one applied.
  read_media_fields(hDlg, p);
  switch (p->cur_media.mediaType) {
    case MEDIA_DISC_12CM:
      // A disc gets square paper: an outsideDiameter of 120 makes it 120 by 120.
      p->paper_x = p->paper_y = p->cur_media.outsideDiameter;
      break;
    case MEDIA_DISC_8CM:
      p->paper_x = p->paper_y = p->cur_media.outsideDiameter80;
      break;
    default:
      p->paper_x = p->cur_media.diskWidth;
      p->paper_y = p->cur_media.diskHeight;
      break;
  }
  save_media_list(p);
  // Writes cur_media, so it has to follow the media type and the fields taken over above.
  set_register_standard_data(hDlg, p);
  if (prn_file_mode()) {
    set_printer_dword(printer, SV_RIBBON_KIND, selection_or(hDlg, IDC_STD_RIBBON_LIST, RIBBON_PHOTO));
  } else {
    int code = GetRibbonType(p->ribbon_type, p->ribbon_kind);
    // Without a ribbon there is no value name to write under, so no speed is stored.
    if (code != RIBBON_NONE) {
      int sel = combo_selection(hDlg, IDC_STD_SPEED);
      // List positions count from 0 and stored speeds from 1: the second entry, sel 1, is stored
      // as 2. With nothing selected the default depends on the firmware number.
      DWORD speed = sel < 0 ? trspeed_default(static_cast<DWORD>(p->fw_number)) : static_cast<DWORD>(sel + 1);
      set_printer_dword(printer, trspeed_value_name(code), speed);
    }
  }
  ClosePrinter(printer);
  return 1;
}
