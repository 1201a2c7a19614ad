// The Standard page: the medium and its sizes, the ribbon, the colour
// package, colour correction, hue, transfer speed and the printer options.
// Its Apply saves every page of the sheet.
#include <initializer_list>

#include "colorini.h"
#include "oplog.h"
#include "pages.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "trace.h"
#include "units.h"
#include "von.h"

namespace {

// The page is built from the printer's stored settings, and the user's changes are gathered in
// controls and Uidata until PSN_APPLY saves them. init_page works in a fixed order: ribbon
// controls, lists, stored settings, media, visibility, then the speed and hue lists. Those two
// lists depend on ribbon_code, fw_number and colour_package, so getTRSpeeding and set_hue_strings
// run after these are known and again when the ribbon changes. In PRN file mode the ribbon comes
// from a list instead of the printer. This flag tells on_command that a text change comes from the
// page start.
int f_initialising = 0;

// Upper ends of the outside diameter spin, in millimetres.
#define OUTSIDE_MAX_12CM 120
#define OUTSIDE_MAX_OTHER 80
#define MONOTONE_BYTE 31
#define MONOTONE_BIT 0x01
#define TRSPEED_MAX 5
#define TRSPEED_BASIC 3  // speeds offered for every ribbon
#define FW_SPEED_CHOICE 5999  // above it the transfer speed list is shown

// The order must follow the ribbon codes: in PRN file mode the list index itself is taken as
// ribbon_code.
const UINT kRibbonNames[] = {IDS_PHOTO, IDS_COLOR, IDS_MONOCHROME, IDS_COLORP};
// The stored intent is selected by its index, so the order here is part of the meaning of the
// stored value.
const UINT kIntentNames[] = {IDS_INTENT_PERCEPTUAL, IDS_INTENT_RELATIVE, IDS_INTENT_SATURATION, IDS_INTENT_NONE};

void set_spin_range(HWND hDlg, int id, int low, int high) {
  SendDlgItemMessageW(hDlg, id, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

// Step 2 of the page start, and the ribbon list's change in PRN file mode.
void ribbon_dependent_controls(HWND hDlg, Uidata* p, int prn) {
  int code;
  if (prn) {
    code = combo_selection(hDlg, IDC_STD_RIBBON_LIST);
    p->ribbon_type = code;
    p->ribbon_code = code;
    // Index 0 is the one entry that gives kind 0.
    p->ribbon_kind = code != 0 ? 1 : 0;
  } else {
    code = GetRibbonType(p->ribbon_type, p->ribbon_kind);
  }
  enable_item(hDlg, IDC_STD_INTENT, code != RIBBON_MONO);
  enable_item(hDlg, IDC_STD_HUE, code != RIBBON_MONO);
  // Two conditions are needed: a photo ribbon and a nonzero strong black switch.
  show_item(hDlg, IDC_STD_BLACK, code == RIBBON_PHOTO && read_switch_file(SW_IF_STRONG_BLACK) != 0);
}

void fill_lists(HWND hDlg, Uidata* p, int prn, HANDLE printer) {
  // The current medium is entry 0, which is why on_command subtracts 1 from the selection: entry 0
  // gives -1, entry 1 gives 0.
  combo_add(hDlg, IDC_STD_MEDIUM, ui_string(IDS_CURRENT));
  combo_add(hDlg, IDC_STD_BLACK, ui_string(IDS_NOT_PRINT_K));
  combo_add(hDlg, IDC_STD_BLACK, ui_string(IDS_PRINT_K1));
  // The third choice needs the switch to hold exactly STRONG_BLACK_K2; another nonzero value shows
  // the list with two entries.
  if (read_switch_file(SW_IF_STRONG_BLACK) == STRONG_BLACK_K2) combo_add(hDlg, IDC_STD_BLACK, ui_string(IDS_PRINT_K2));
  show_item(hDlg, IDC_STD_UNUSED_LIST, FALSE);
  // A reported medium that is neither a 12 cm disc nor a card is shown as an 8 cm disc.
  UINT medium = p->media_reported == MEDIA_DISC_12CM ? IDS_DISC_12CM
                : p->media_reported == MEDIA_CARD    ? IDS_CARD
                                                     : IDS_DISC_8CM;
  SetDlgItemTextW(hDlg, IDC_STD_MEDIA_TYPE, ui_string(medium));
  int outsideMax = p->media_reported == MEDIA_DISC_12CM ? OUTSIDE_MAX_12CM : OUTSIDE_MAX_OTHER;
  if (prn) {
    show_item(hDlg, IDC_STD_RIBBON, FALSE);
    show_item(hDlg, IDC_STD_RIBBON_LIST, TRUE);
    for (UINT id : kRibbonNames) combo_add(hDlg, IDC_STD_RIBBON_LIST, ui_string(id));
    // When the printer could not be opened, entry 0 is selected instead of a stored ribbon.
    p->ribbon_code = static_cast<int>(printer ? get_printer_dword(printer, SV_RIBBON_KIND, RIBBON_PHOTO) : 0);
    SendDlgItemMessageW(hDlg, IDC_STD_RIBBON_LIST, CB_SETCURSEL, static_cast<WPARAM>(p->ribbon_code), 0);
  } else {
    show_item(hDlg, IDC_STD_RIBBON_LIST, FALSE);
    p->ribbon_code = GetRibbonType(p->ribbon_type, p->ribbon_kind);
    UINT name = ribbon_name_id(p->ribbon_code);
    // Dashes stand in when the ribbon code has no name.
    SetDlgItemTextW(hDlg, IDC_STD_RIBBON, name ? ui_string(name) : u"-----");
  }
  set_spin_range(hDlg, IDC_STD_OUTSIDE_SPIN, 1, outsideMax);
  set_spin_range(hDlg, IDC_STD_INSIDE_SPIN, 0, 50);
  set_spin_range(hDlg, IDC_STD_WIDTH_SPIN, 1, 100);
  set_spin_range(hDlg, IDC_STD_HEIGHT_SPIN, 1, 80);
  WCHAR digit[2] = {0, 0};
  // getTRSpeeding replaces these entries later, but it returns early when the printer cannot be
  // opened, and then this list remains.
  for (int s = 1; s <= TRSPEED_MAX; ++s) {
    digit[0] = static_cast<WCHAR>(u'0' + s);
    combo_add(hDlg, IDC_STD_SPEED, digit);
  }
  // The last node only ends the chain and is not added. CI_FirstPackage must therefore give a node
  // even when there are no packages.
  for (ColoriniNode* n = CI_FirstPackage(); n->next; n = n->next) combo_add(hDlg, IDC_STD_PACKAGE, n->ci.pkgName);
  for (UINT id : kIntentNames) combo_add(hDlg, IDC_STD_INTENT, ui_string(id));
}

void select_index(HWND hDlg, int id, DWORD value) {
  // The step through int keeps the sign: 0xFFFFFFFF becomes -1, which clears the selection, also
  // where WPARAM has 64 bits.
  SendDlgItemMessageW(hDlg, id, CB_SETCURSEL, static_cast<WPARAM>(static_cast<int>(value)), 0);
}

void check(HWND hDlg, int id, BOOL on) { CheckDlgButton(hDlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// "ColorPackage" into colour_package, by the package choice rule. Returns
// 1 when the hue is to start at 0 (the preferred package stood in).
int choose_colour_package(HWND hDlg, Uidata* p, HANDLE printer) {
  WCHAR stored[16];
  get_printer_package_name(printer, stored);
  WCHAR chosen[16] = {};
  CiChoice choice = CI_ChoosePackage(stored, chosen);
  lstrcpynW(p->colour_package, chosen, 16);
  SendDlgItemMessageW(hDlg, IDC_STD_PACKAGE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(chosen));
  // The choice replaces the stored name only in this case; otherwise the store stays as it was
  // until Apply.
  if (choice == CI_CHOICE_GREATEST) {
    // The buffer starts at zero because its full length goes to the store, not only the name.
    WCHAR value[SD_COLOR_PACKAGE_BYTES / sizeof(WCHAR)] = {};
    lstrcpynW(value, chosen, 16);
    SetPrinterDataW(printer, const_cast<LPWSTR>(SV_COLOR_PACKAGE), REG_SZ, reinterpret_cast<LPBYTE>(value),
                    SD_COLOR_PACKAGE_BYTES);
  }
  return choice == CI_CHOICE_DEFAULT;
}

// Step 4: the settings from the store. Returns the hue to select.
DWORD load_settings(HWND hDlg, Uidata* p, int prn, HANDLE printer) {
  // In PRN file mode the firmware number comes from the store and the monotone state is not
  // loaded.
  if (prn) {
    p->fw_number = static_cast<int>(get_printer_dword(printer, SV_FWVER, 0));
  } else {
    // Keeps the starting state, because a click on the box changes the byte in _mecha_data itself.
    p->f_monotone_org = p->_mecha_data[MONOTONE_BYTE] & MONOTONE_BIT;
    check(hDlg, IDC_STD_MONOTONE, p->f_monotone_org);
  }
  p->adjust_cyan = static_cast<int>(get_printer_dword(printer, SV_ADJUST_CYAN, SD_ADJUST));
  p->adjust_magenta = static_cast<int>(get_printer_dword(printer, SV_ADJUST_MAGENTA, SD_ADJUST));
  p->adjust_yellow = static_cast<int>(get_printer_dword(printer, SV_ADJUST_YELLOW, SD_ADJUST));
  p->adjust_black = static_cast<int>(get_printer_dword(printer, SV_ADJUST_BLACK, SD_ADJUST));
  // The stored sizes are used only while no medium is selected. They are kept in dots, while the
  // fields and cur_media hold millimetres.
  if (combo_selection(hDlg, IDC_STD_MEDIUM) < 0) {
    p->cur_media.outsideDiameter = dots_to_mm(static_cast<int>(get_printer_dword(printer, SV_OUTSIDE_DIAMETER, SD_OUTSIDE_DIAMETER)));
    p->cur_media.outsideDiameter80 =
        dots_to_mm(static_cast<int>(get_printer_dword(printer, SV_OUTSIDE_DIAMETER80, SD_OUTSIDE_DIAMETER80)));
    p->cur_media.insideDiameter = dots_to_mm(static_cast<int>(get_printer_dword(printer, SV_INSIDE_DIAMETER, SD_INSIDE_DIAMETER)));
    p->cur_media.diskWidth = dots_to_mm(static_cast<int>(get_printer_dword(printer, SV_DISK_WIDTH, SD_DISK_WIDTH)));
    p->cur_media.diskHeight = dots_to_mm(static_cast<int>(get_printer_dword(printer, SV_DISK_HEIGHT, SD_DISK_HEIGHT)));
    // Setting the text raises EN_CHANGE; unless f_media_selecting is set, numeric_field_check then
    // moves the spin to a value within its range.
    SetDlgItemInt(hDlg, IDC_STD_INSIDE, static_cast<UINT>(p->cur_media.insideDiameter), TRUE);
    SetDlgItemInt(hDlg, IDC_STD_WIDTH, static_cast<UINT>(p->cur_media.diskWidth), TRUE);
    SetDlgItemInt(hDlg, IDC_STD_HEIGHT, static_cast<UINT>(p->cur_media.diskHeight), TRUE);
  }
  DWORD hue = get_printer_dword(printer, SV_ICC_HUE, 0);
  // The stored hue is an index into one package's list, so it means nothing once another package
  // has stood in.
  if (choose_colour_package(hDlg, p, printer)) hue = 0;
  select_index(hDlg, IDC_STD_INTENT, get_printer_dword(printer, SV_ICM_INTENT, ICM_PERCEPTUAL));
  select_index(hDlg, IDC_STD_BLACK, get_printer_dword(printer, SV_STRONG_BLACK, STRONG_BLACK_NONE));
  check(hDlg, IDC_STD_ROBOTICS, get_printer_dword(printer, SV_NO_AUTOLOAD, 0) != 0);
  check(hDlg, IDC_STD_DISABLE_FILEOUT, get_printer_dword(printer, SV_DISABLE_FILEOUT, 0) != 0);
  check(hDlg, IDC_STD_NO_TRANSFER, get_printer_dword(printer, SV_NO_TRANSFER_COMMAND, 0) != 0);
  // With f_72Tmode set the option is forced on and locked, whatever the store says.
  if (f_72Tmode != 0) {
    check(hDlg, IDC_STD_NO_TRANSFER, TRUE);
    enable_item(hDlg, IDC_STD_NO_TRANSFER, FALSE);
  }
  // Returned and not selected here, because the hue list is filled only later, by set_hue_strings.
  return hue;
}

void option_visibility(HWND hDlg, Uidata* p, int prn) {
  for (int id : {IDC_STD_OUTSIDE_LABEL, IDC_STD_OUTSIDE, IDC_STD_OUTSIDE_SPIN}) show_item(hDlg, id, TRUE);
  for (int id : {IDC_STD_WIDTH_LABEL, IDC_STD_WIDTH, IDC_STD_WIDTH_SPIN, IDC_STD_HEIGHT_LABEL, IDC_STD_HEIGHT,
                 IDC_STD_HEIGHT_SPIN})
    enable_item(hDlg, id, FALSE);
  show_item(hDlg, IDC_STD_ROBOTICS, read_switch_file(SW_ENABLE_ROBOTICS) != 0);
  // The monotone box needs a printer outside PRN file mode, a monochrome ribbon and firmware from
  // UI_FW_COUNTERS on.
  show_item(hDlg, IDC_STD_MONOTONE, !prn && p->ribbon_code == RIBBON_MONO && p->fw_number >= UI_FW_COUNTERS);
}

void init_page(HWND hDlg, LPCWSTR name) {
  page_keep_name(hDlg, IDC_STD_NAME, name);
  Uidata* p = UID_GetNodeAddress(name);
  if (p == nullptr) {
    log_line(0, K72_LOG_TAG, u"Standard page: no printer name");
    return;
  }
  // The fields filled below raise EN_CHANGE like typed text; on_command passes FALSE to
  // update_media_buttons while this is set.
  f_initialising = 1;
  int prn = prn_file_mode();
  // In PRN file mode the ribbon list is still empty at this point, so the real choice is taken by
  // the second call, after fill_lists.
  ribbon_dependent_controls(hDlg, p, prn);
  HANDLE printer = nullptr;
  // The page is built even when this fails: the lists are filled, load_settings is skipped and the
  // hue stays 0.
  int opened = open_printer_full(p->devName, &printer, TRUE);
  fill_lists(hDlg, p, prn, printer);
  // The ribbon chosen in PRN file mode sets the ribbon-dependent controls
  // too, as when the user chooses it.
  if (prn) ribbon_dependent_controls(hDlg, p, prn);
  DWORD hue = 0;
  if (opened) {
    hue = load_settings(hDlg, p, prn, printer);
    ClosePrinter(printer);
  }
  load_media_list(hDlg, p);
  option_visibility(hDlg, p, prn);
  // Needs the ribbon_code from fill_lists and, in PRN file mode, the fw_number from load_settings.
  // It opens the printer for itself, so the handle above is already closed.
  getTRSpeeding(hDlg, p);
  set_hue_strings(hDlg, p);
  // Must follow set_hue_strings, which empties the list and selects entry 0.
  select_index(hDlg, IDC_STD_HUE, hue);
  f_initialising = 0;
  // StandardPageProc copies this name back into cur_media on sheet notices other than PSN_APPLY.
  lstrcpynW(p->media_name_at_start, p->cur_media.name, UI_NAME_CHARS);
  // f_iro already set means that memo changes still wait to be written, so the sheet is marked as
  // changed from the start. The message is posted, so it is handled after the page start has
  // returned.
  if (p->f_iro) PostMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
}

void on_command(HWND hDlg, Uidata* p, int id, int code) {
  switch (id) {
    case IDC_STD_SAVE:
      if (code == BN_CLICKED) add_media_size(hDlg, p);
      return;
    case IDC_STD_DELETE:
      if (code == BN_CLICKED) delete_media_size(hDlg, p);
      return;
    case IDC_STD_ROBOTICS:
    case IDC_STD_DISABLE_FILEOUT:
    case IDC_STD_NO_TRANSFER:
      if (code == BN_CLICKED) page_changed(hDlg);
      return;
    case IDC_STD_MONOTONE:
      if (code == BN_CLICKED) {
        p->_mecha_data[MONOTONE_BYTE] = IsDlgButtonChecked(hDlg, IDC_STD_MONOTONE) == BST_CHECKED ? 1 : 0;
        page_changed(hDlg);
      }
      return;
    case IDC_STD_MEDIUM:
      if (code == CBN_SELCHANGE) {
        // The old value is restored below, and not simply 0, so that a selection made inside
        // another one does not end the outer one's protection.
        int was = f_media_selecting;
        // set_media_size may change the size fields; with the flag set, their EN_CHANGE is not
        // taken for typing.
        f_media_selecting = 1;
        set_media_size(hDlg, p, combo_selection(hDlg, IDC_STD_MEDIUM) - 1);
        update_media_buttons(hDlg, p, FALSE);
        f_media_selecting = was;
        enable_item(hDlg, IDC_STD_SAVE, FALSE);
      } else if (code == CBN_EDITCHANGE && !f_media_selecting) {
        // The typed name goes into cur_media at once, before anything is saved.
        GetDlgItemTextW(hDlg, IDC_STD_MEDIUM, p->cur_media.name, UI_NAME_CHARS);
        update_media_buttons(hDlg, p, FALSE);
        page_changed(hDlg);
      }
      return;
    case IDC_STD_RIBBON_LIST:
      if (code == CBN_SELCHANGE && prn_file_mode()) {
        // Comes first because it updates ribbon_code, from which the next two calls build their
        // lists.
        ribbon_dependent_controls(hDlg, p, TRUE);
        getTRSpeeding(hDlg, p);
        set_hue_strings(hDlg, p);
        page_changed(hDlg);
      }
      return;
    case IDC_STD_PACKAGE:
      if (code == CBN_SELCHANGE) {
        int sel = combo_selection(hDlg, IDC_STD_PACKAGE);
        WCHAR name[64] = {};
        // Without a selection the name stays empty, and so does colour_package.
        if (sel >= 0) SendDlgItemMessageW(hDlg, IDC_STD_PACKAGE, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(name));
        lstrcpynW(p->colour_package, name, 16);
        // Each package has its own hues, so the list is rebuilt and its first entry selected.
        set_hue_strings(hDlg, p);
        page_changed(hDlg);
      }
      return;
    case IDC_STD_INTENT:
      if (code == CBN_SELCHANGE) {
        getTRSpeeding(hDlg, p);
        page_changed(hDlg);
      }
      return;
    case IDC_STD_HUE:
    case IDC_STD_SPEED:
    case IDC_STD_BLACK:
      if (code == CBN_SELCHANGE) page_changed(hDlg);
      return;
    case IDC_STD_OUTSIDE:
    case IDC_STD_INSIDE:
    case IDC_STD_WIDTH:
    case IDC_STD_HEIGHT:
      if (code == EN_CHANGE && !f_media_selecting) {
        // Runs before the buttons are updated, so that they follow the text that was accepted and
        // not a refused character.
        numeric_field_check(hDlg, id);
        update_media_buttons(hDlg, p, f_initialising ? FALSE : TRUE);
      }
      return;
    default:
      return;
  }
}

// Sheet notices count down from PSN_FIRST, so the range is the hundred codes from there:
// PSN_APPLY, PSN_FIRST - 2, is inside. The codes are unsigned values near the top of the range,
// and the comparison holds without a cast.
bool is_sheet_notice(UINT code) { return code <= PSN_FIRST && code > PSN_FIRST - 100; }

}  // namespace

// The switch is read at each call, so a change of mode is seen while the sheet is open.
int prn_file_mode() { return read_switch_file(SW_PRINT_TO_FILE) != 0; }

// Rebuilds the speed list from the stored speed, the ribbon and the firmware, and decides whether
// it is shown. When the printer cannot be opened, the list and its visibility stay as they were.
void getTRSpeeding(HWND hDlg, Uidata* p) {
  HANDLE printer = nullptr;
  if (!open_printer_full(p->devName, &printer, TRUE)) return;
  show_item(hDlg, IDC_STD_SPEED, TRUE);
  show_item(hDlg, IDC_STD_SPEED_LABEL, TRUE);
  DWORD value = get_trspeed(printer, p->ribbon_code, static_cast<DWORD>(p->fw_number));
  ClosePrinter(printer);
  int speeding = read_switch_file(SW_TRSPEEDING) != 0;
  SendDlgItemMessageW(hDlg, IDC_STD_SPEED, CB_RESETCONTENT, 0, 0);
  // RIBBON_COLOR_P or the switch offers speeds 1 to 5, otherwise 1 to 3.
  int offered = (p->ribbon_code == RIBBON_COLOR_P || speeding) ? TRSPEED_MAX : TRSPEED_BASIC;
  WCHAR digit[2] = {0, 0};
  for (int s = 1; s <= offered; ++s) {
    digit[0] = static_cast<WCHAR>(u'0' + s);
    combo_add(hDlg, IDC_STD_SPEED, digit);
  }
  // Speeds count from 1 and list entries from 0: speed 3 selects entry 2.
  select_index(hDlg, IDC_STD_SPEED, value - 1);
  // Outside PRN file mode, firmware 6000 shows the list and 5999 does not, unless the switch is
  // set or the ribbon is RIBBON_COLOR_P. Without a ribbon it is hidden in each case.
  BOOL shown;
  if (prn_file_mode())
    shown = FALSE;  // the ribbon is chosen when the PRN file is made
  else
    shown = (p->fw_number > FW_SPEED_CHOICE || speeding || p->ribbon_code == RIBBON_COLOR_P) &&
            p->ribbon_code != RIBBON_NONE;
  show_item(hDlg, IDC_STD_SPEED, shown);
  show_item(hDlg, IDC_STD_SPEED_LABEL, shown);
}

// Fills the hue list for the current package and ribbon. An unknown package or a ribbon code
// outside the range leaves it empty.
void set_hue_strings(HWND hDlg, Uidata* p) {
  SendDlgItemMessageW(hDlg, IDC_STD_HUE, CB_RESETCONTENT, 0, 0);
  const colorini* ci = CI_FindPackage(p->colour_package);
  // ribbon_code indexes rbn, so its range is tested before the access.
  if (p->ribbon_code >= RIBBON_PHOTO && p->ribbon_code <= RIBBON_COLOR_P && ci != nullptr) {
    const auto& ribbon = ci->rbn[p->ribbon_code];
    // The count comes from the package data and is held to 0..6 before it drives the loop: -1
    // gives 0 and 9 gives 6.
    int count = ribbon.nOfIcc < 0 ? 0 : ribbon.nOfIcc > 6 ? 6 : static_cast<int>(ribbon.nOfIcc);
    for (int i = 0; i < count; ++i) {
      // One char longer than the field, so a hue name that fills the field without a closing zero
      // is still copied whole and terminated.
      char hue[sizeof(ribbon.icc[i].hue) + 1] = {};
      lstrcpynA(hue, ribbon.icc[i].hue, sizeof(hue));
      WCHAR wide[33] = {};
      MultiByteToWideChar(CP_ACP, 0, hue, -1, wide, 33);
      // A conversion that runs out of room may leave no closing zero, so the last place is set in
      // any case.
      wide[32] = 0;
      combo_add(hDlg, IDC_STD_HUE, wide);
    }
  }
  // A start value only: init_page selects the stored hue afterwards.
  SendDlgItemMessageW(hDlg, IDC_STD_HUE, CB_SETCURSEL, 0, 0);
}

INT_PTR CALLBACK StandardPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    init_page(hDlg, psp ? reinterpret_cast<LPCWSTR>(psp->lParam) : nullptr);
    return TRUE;
  }
  if (msg != WM_COMMAND && msg != WM_NOTIFY && msg != WM_VSCROLL) return FALSE;
  Uidata* p = page_record(hDlg, IDC_STD_NAME);
  if (p == nullptr) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      on_command(hDlg, p, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL: {
      int spin = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // The size spins must keep consecutive ids, from the outside diameter to the height.
      if (spin < IDC_STD_OUTSIDE_SPIN || spin > IDC_STD_HEIGHT_SPIN) return FALSE;
      update_media_buttons(hDlg, p, FALSE);
      int pos = static_cast<int>(SendDlgItemMessageW(hDlg, spin, UDM_GETPOS32, 0, 0));
      // The new text raises EN_CHANGE, so on_command handles a spin step as it does typed text.
      SetDlgItemInt(hDlg, spin - NUMERIC_SPIN_OFFSET, static_cast<UINT>(pos), TRUE);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr == nullptr || !is_sheet_notice(hdr->code)) return FALSE;
      if (hdr->code == PSN_APPLY) {
        // The maintenance values are saved only after the standard settings were.
        if (save_standard_data(hDlg, p)) save_maintenance_data(p, hDlg);
      } else {
        lstrcpynW(p->cur_media.name, p->media_name_at_start, UI_NAME_CHARS);
      }
      // A dialog procedure hands the notice's result over in DWLP_MSGRESULT; the TRUE returned
      // only says that the message was handled.
      SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
      return TRUE;
    }
  }
  return FALSE;
}
