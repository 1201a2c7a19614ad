// The settings pages of the printing preferences (Standard, Color Balance,
// Color Adjust), what they share, and the Apply path that sends the
// printer its adjustments and operation memo.
#pragma once

#include "settings_store.h"
#include "k72b_ui.h"

// ---- control ids -----------------------------------------------------------
// Standard page.
#define IDC_STD_SAVE 1000
#define IDC_STD_DELETE 1001
#define IDC_STD_SIZE_GROUP 1011
#define IDC_STD_MEDIUM 1020        // editable list of media names
#define IDC_STD_INTENT 1021        // colour correction
#define IDC_STD_HUE 1022
#define IDC_STD_RIBBON_LIST 1023   // ribbon choice in PRN file mode
#define IDC_STD_UNUSED_LIST 1024   // always hidden
#define IDC_STD_PACKAGE 1025
#define IDC_STD_MEDIA_TYPE 1030
#define IDC_STD_RIBBON 1031        // loaded ribbon (printer mode)
#define IDC_STD_OUTSIDE 1032
#define IDC_STD_INSIDE 1033
#define IDC_STD_WIDTH 1034
#define IDC_STD_HEIGHT 1035
#define IDC_STD_MEDIA_TYPE_LABEL 1040
#define IDC_STD_RIBBON_LABEL 1041
#define IDC_STD_INTENT_LABEL 1042
#define IDC_STD_HUE_LABEL 1043
#define IDC_STD_OUTSIDE_LABEL 1044
#define IDC_STD_INSIDE_LABEL 1045
#define IDC_STD_WIDTH_LABEL 1046
#define IDC_STD_HEIGHT_LABEL 1047
#define IDC_STD_MEDIUM_LABEL 1048
#define IDC_STD_OUTSIDE_SPIN 1052
#define IDC_STD_INSIDE_SPIN 1053
#define IDC_STD_WIDTH_SPIN 1054
#define IDC_STD_HEIGHT_SPIN 1055
#define IDC_STD_SPEED_LABEL 1080
#define IDC_STD_PACKAGE_LABEL 1084
#define IDC_STD_SPEED 1090
#define IDC_STD_BLACK 1091
#define IDC_STD_ROBOTICS 1328
#define IDC_STD_NAME 1330
#define IDC_STD_DISABLE_FILEOUT 1335
#define IDC_STD_NO_TRANSFER 1336
#define IDC_STD_PRN_GROUP 1337
#define IDC_STD_MONOTONE 1340

// Numeric fields: edit 1030 + k pairs with spin 1050 + k.
#define NUMERIC_EDIT_FIRST 1030
#define NUMERIC_SPIN_OFFSET 20

// Color Balance page: per ink (cyan, magenta, yellow, black) a group, a
// slider, a read-only edit, a spin and three scale texts.
#define IDC_CB_SLIDER 1300
#define IDC_CB_GROUP 1304
#define IDC_CB_EDIT 1308
#define IDC_CB_SPIN 1312
#define IDC_CB_SCALE 1316  // three per ink
#define IDC_CB_NAME 1332

// Color Adjust page.
#define IDC_CA_HIGH_EDIT 1351  // cyan, magenta, yellow, black
#define IDC_CA_LOW_EDIT 1355
#define IDC_CA_HIGH_SPIN 1359
#define IDC_CA_LOW_SPIN 1363
#define IDC_CA_RIBBON 1367
#define IDC_CA_PACKAGE 1368
#define IDC_CA_DEFAULT 1369
#define IDC_CA_RIBBON_LABEL 1370
#define IDC_CA_PACKAGE_LABEL 1371
#define IDC_CA_PRINT_PATTERN 1372
#define IDC_CA_GROUP 1373      // four groups
#define IDC_CA_LOW_LABEL 1377  // four labels
#define IDC_CA_HIGH_LABEL 1381 // four labels
#define IDC_CA_NAME 1334

// The "Printer status" box.
#define IDC_STATUS_DISP_TEXT 2070

// ---- string ids --------------------------------------------------------------
#define IDS_MECHANICAL_JOB 1934
#define IDS_CARD 1956
#define IDS_CURRENT 1981
#define IDS_DISC_12CM 1982
#define IDS_DISC_8CM 1983
#define IDS_INTENT_NONE 1989
#define IDS_INTENT_RELATIVE 1991
#define IDS_INTENT_PERCEPTUAL 1992
#define IDS_INTENT_SATURATION 1993
#define IDS_NOT_PRINT_K 2021
#define IDS_PRINT_K1 2022
#define IDS_PRINT_K2 2023
#define IDS_MEDIUM_SETTING 2024
#define IDS_ENTER_MEDIUM_NAME 2025
#define IDS_MEDIUM_DUPLICATED 2026
#define IDS_MAINTENANCE_CAPTION 2027
#define IDS_ADJUST_NOT_SENT 2028
#define IDS_ADJUST_CONFIRM 2029
#define IDS_SAVE_MEDIUM 2030
#define IDS_DELETE_MEDIUM 2031
#define IDS_TRANSFERRING 2060
#define IDS_WRITING_DATA 2062
#define IDS_ARE_YOU_SURE 2210
#define IDS_BACK_TO_DEFAULT 2211

// ---- what every page shares (page_support.cpp) -------------------------------
// Keeps the page's printer name (a pointer to the record's key) in its
// hidden edit as an unsigned number, and hides the edit.
void page_keep_name(HWND hDlg, int id, LPCWSTR name);
// The printer name kept by page_keep_name, or null.
LPCWSTR page_name(HWND hDlg, int id);
// The record of the page's printer, or null (logged).
Uidata* page_record(HWND hDlg, int id);
// Tells the sheet that the page changed: Apply lights up.
void page_changed(HWND hDlg);
void show_item(HWND hDlg, int id, BOOL show);
void enable_item(HWND hDlg, int id, BOOL enable);
int combo_selection(HWND hDlg, int id);
void combo_add(HWND hDlg, int id, LPCWSTR text);
// Opens the printer with full access. When that is refused and show is
// set, "Cannot Open Printer Handle." ("Error") is shown.
int open_printer_full(LPCWSTR name, HANDLE* phPrinter, BOOL show);
// A REG_DWORD printer-data value; a failed write is skipped.
void set_printer_dword(HANDLE hPrinter, LPCWSTR valueName, DWORD value);
// The string of a ribbon code's name (0 Photo ... 8 No Cartridge), or 0.
UINT ribbon_name_id(int code);
// The package's slot for a ribbon code: its photo identifier for code 0,
// the low 7 bits of its other identifier otherwise.
int package_slot(const colorini* ci, int ribbonCode);
// The user record of the named package and ribbon code, or -1.
int colour_adjust_record(LPCWSTR package, int ribbonCode);

// ---- numeric fields (numeric_field.cpp) ----------------------------------------
// Checks the new text of a size or adjustment edit against its spin: a
// character that keeps the value in range is taken, any other is refused
// and the edit shows the spin's value again.
void numeric_field_check(HWND hDlg, int editId);

// ---- the Standard page ----------------------------------------------------------
INT_PTR CALLBACK StandardPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Media list (media_list.cpp).
void load_media_list(HWND hDlg, Uidata* p);
int load_mediasize_registry(Uidata* p, MediaEntryUI* entry, HANDLE hPrinter);
void set_media_size(HWND hDlg, Uidata* p, int index);
void add_media_size(HWND hDlg, Uidata* p);
void delete_media_size(HWND hDlg, Uidata* p);
int save_media_list(Uidata* p);
int save_mediasize_registry(Uidata* p, const MediaEntryUI* entry);
void delete_stale_media_keys(Uidata* p);
void update_media_buttons(HWND hDlg, Uidata* p, BOOL toCurrent);
void read_media_fields(HWND hDlg, Uidata* p);
// Set while the page itself changes the medium selection.
extern int f_media_selecting;
// Transfer speeds and hues (page_standard.cpp).
void getTRSpeeding(HWND hDlg, Uidata* p);
void set_hue_strings(HWND hDlg, Uidata* p);
// Apply (standard_save.cpp).
int save_standard_data(HWND hDlg, Uidata* p);
int set_register_standard_data(HWND hDlg, Uidata* p);
// 1 in PRN file creation mode (switch file "PrintToFile").
int prn_file_mode();

// ---- the colour pages -----------------------------------------------------------
INT_PTR CALLBACK ColorBalancePageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ColorAdjustPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Adds the Color Adjust page's corrections to the target record and seals
// it; 1 when any correction was not 0.
int apply_colour_adjust(Uidata* p);
// Prints the colour adjust chart of the stored values for a ribbon code
// (pattern_print.cpp); 1 when the job was printed.
int print_colour_adjust_chart(Uidata* p, int ribbonCode);
// Limits of a stored colour adjust byte and of one correction.
#define COLOUR_ADJUST_LIMIT 25
#define COLOUR_ADJUST_STEP_LIMIT 8

// ---- the Apply path -----------------------------------------------------------
// After the Standard page's settings: monotone bit, mechanical corrections,
// colour adjust, then the job and the memo write (maintenance_save.cpp).
void save_maintenance_data(Uidata* p, HWND hOwner);
// The job with the mechanical block (when sendBlock), then the "Printer
// status" box until msg_thread is done (status_display.cpp).
int send_mechanical_adjustment(HANDLE hPrinter, Uidata* p, BOOL sendBlock, HWND hOwner);
DWORD WINAPI msg_thread(LPVOID record);
void close_status_display(LPCWSTR printerName);
INT_PTR CALLBACK StatusDispProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Longest wait of msg_thread for the printer to store what it was sent,
// platform milliseconds; then the write counts as failed.
#define STORE_WAIT_MAX_MS 600000

// ---- the operation memo write (opmemo_write.cpp) -----------------------------
int send_opmemo_user_settings(LPCWSTR printerName, Uidata* p);
// Longest wait for the printer to leave its storing state after one memo
// write, platform milliseconds.
#define MEMO_STORE_WAIT_MAX_MS 300000
