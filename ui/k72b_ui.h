// The user interface DLL's shared record and routines: the per-printer
// record every page and entry point works on, the printer information of one
// call, the printer access and the page list.
#pragma once

#include "colorini.h"
#include "devmode.h"
#include "opmemo.h"
#include "ribbon.h"
#include "win/windows.h"
#include "win/winddiui.h"

#define UI_NAME_CHARS 128     // printer names, media names: 127 and a terminator
#define UI_KEY_CHARS 130      // the record's key: 129 and a terminator
#define UI_MEDIA_MAX 256    // media list entries a record holds

// One medium as the pages use it: lengths in millimetres.
struct MediaEntryUI {
  WCHAR name[UI_NAME_CHARS];
  LONG outsideDiameter;
  LONG outsideDiameter80;
  LONG insideDiameter;
  LONG diskWidth;
  LONG diskHeight;
  LONG cardBarreled;
  LONG mediaType;  // 0 12 cm disc, 1 8 cm disc, 2 card
  LONG ifstatic;
};

struct UiInfo {
  int cd_present;
  int tray_loaded;
};

// One record per printer name, kept until the DLL unloads.
struct Uidata {
  Uidata* next;
  HWND status_window;
  UiInfo _info;
  int status_word;
  char fw_version[5];
  char fpga_version[5];
  char hct_version[5];
  int ribbon_type;
  int ribbon_kind;
  int ribbon_remain;
  int film_kind;
  int film_remain;
  int life_count;
  int second_count;
  int media_reported;
  int info_state;  // 0 not read, 1 read, -1 the read job could not start
  BYTE _mecha_data[32];
  LONG paper_x, paper_y;  // mm
  MediaEntryUI cur_media;
  MediaEntryUI media_list[UI_MEDIA_MAX];
  int media_count;
  WCHAR media_name_at_start[UI_NAME_CHARS];
  int photo_ribbon;
  int device_sheet_shown;
  int size_query_seen;
  WCHAR printer_name[UI_NAME_CHARS];
  WCHAR name_at_size_query[UI_NAME_CHARS];
  int adjust_yellow, adjust_cyan, adjust_magenta, adjust_black;
  int pending_button;
  HWND colour_adjust_page, maintenance_page;
  WCHAR colour_package[16];
  opmemo user_area[OPMEMO_USER_RECORDS];
  opmemo factory_area[OPMEMO_USER_RECORDS];
  BYTE record_read[OPMEMO_USER_RECORDS];
  int ribbon_code;
  int serial_number;
  WCHAR devName[UI_KEY_CHARS];
  DWORD counterTPH, counterPLATEN;
  int fw_number;
  BYTE f_monotone_org;
  BYTE f_iro;
  // The registry's media list had entries the record could not hold (too
  // many, or names too long); the save then deletes no key it does not know.
  int media_list_cut;
};

// ---- process-wide state (entry.cpp) -------------------------------------
extern HINSTANCE hInstUI;
extern HANDLE hPatternSemaphore;
extern int f_defaults_seeded;

// ---- the record (uidata.cpp) --------------------------------------------
// The record of a printer name, made at first use; null for a null or
// empty name or when memory runs out.
Uidata* UID_GetNodeAddress(LPCWSTR devName);
void UID_FreeAll();
// The record key behind a printer handle (its level-4 name), or null.
LPCWSTR printer_key_of_handle(HANDLE hPrinter);

// ---- printer information of one call (printer_info.cpp) ---------------
struct UiPrinterInfo {
  HANDLE hPrinter;
  PDEVICEDESCRIPTION pDD;
  PrinterDevmode dm;
  DWORD dmvBits;        // DMV_ bits of the validation
  FormInfo form;        // the printer's current form
  WCHAR formName[32];
  BOOL customForm;      // the current form is the printer's custom size
};
UiPrinterInfo* open_printer_info(HANDLE hPrinter, const DEVMODEW* pdmIn, DWORD* pError, DWORD options);
void close_printer_info(UiPrinterInfo* pInfo);

// ---- error texts (query_print.cpp) --------------------------------------
// Formats into out (cchOut characters, always terminated) and returns the
// characters needed including the terminator. args are 32-bit values or
// string pointers, in order.
DWORD format_error_text(LPWSTR out, DWORD cchOut, LPCWSTR format, const ULONG_PTR* args, int nArgs);

// ---- printer access (printer_access.cpp) ---------------------------------
int spooler_job_count(LPCWSTR printerName, BOOL show);
int count_queue_jobs(LPCWSTR printerName);
int exchange_command(HANDLE hJobPrinter, HANDLE hPort, DWORD jobId, const char* command, const BYTE* param,
                     DWORD cbParam, BYTE* reply, DWORD* pcbRead);
int get_printer_info(int mode, LPCWSTR printerName);
// Decoders of the replies into the record; 0 when the reply is too short.
int decode_status_reply(Uidata* p, const BYTE* r, DWORD n);
int decode_version_reply(Uidata* p, const BYTE* r, DWORD n);
int decode_consumables_reply(Uidata* p, const BYTE* r, DWORD n);
int decode_serial_reply(Uidata* p, const BYTE* r, DWORD n);
int decode_counter_reply(DWORD* counter, const BYTE* r, DWORD n);
// The factory defaults and damaged-record repair of one memo record.
void repair_memo_record(Uidata* p, int i, const colorini* ci);
int memo_group_of(int record);
// Reads memo record number (0-255) of the printer into out; 0 on failure.
int read_memo_record(HANDLE job, HANDLE port, DWORD jobId, int number, opmemo* out);
int version_number(const char* digits);

// ---- messages (resources.cpp) -----------------------------------------------
// A string of this DLL's table in the user interface language.
LPCWSTR ui_string(UINT id);
int ui_message(UINT textId, UINT captionId);

// ---- pages (pages_*.cpp) ---------------------------------------------------
INT_PTR CALLBACK StatusPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK VersionPageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Fills the Status page's fields from the record.
void fill_status_page(HWND hDlg, const Uidata* p);

// The pages a sheet can hold.
enum UiPage { PAGE_STANDARD, PAGE_COLORBALANCE, PAGE_COLORADJUST, PAGE_MAINTENANCE, PAGE_STATUS, PAGE_VERSION };
// 1 when the page exists in this build.
int ui_page_available(UiPage page);
// The document sheet's page list for a record: count written into pages.
int document_page_list(Uidata* p, UiPage pages[6]);

// String and control ids.
#define IDS_OUT_OF_MEMORY 0  // fixed text
#define IDS_FORM_ERROR 1904
#define IDS_NO_DEVMODE 1903
#define IDS_NO_PRINTER_INFO 1902
#define IDS_NOT_PRINTABLE 1914
#define IDS_STANDARD 1930
#define IDS_MAINTENANCE 1931
#define IDS_STATUS 1932
#define IDS_VERSION 1933
#define IDS_COLORBALANCE 1935
#define IDS_COLORADJUST 1936
#define IDS_COLOR 1986
#define IDS_PHOTO 1987
#define IDS_NO_CARTRIDGE 1996
#define IDS_MONOCHROME 2290
#define IDS_COLORP 2291
#define IDS_COLOR_SERIES 1338
#define IDS_FW_TOO_OLD 2007
#define IDS_ERROR 2050
#define IDS_COMM_ERROR 2052
#define IDS_JOB_IN_SPOOLER 2054
#define IDS_JOB_IN_SPOOLER_CMD 2055
#define IDS_CUSTOM_SIZE 2200

#define IDC_STATUS_NAME 1331
// The Status page's value fields (page and template).
#define IDC_STATUS_RIBBON 1030
#define IDC_STATUS_TFR 1031
#define IDC_STATUS_RIBBON_REMAIN 1032
#define IDC_STATUS_TFR_REMAIN 1033
#define IDC_STATUS_FIRMWARE 1034
#define IDC_STATUS_FPGA 1035
#define IDC_STATUS_LIFE 1036
#define IDC_STATUS_CARTRIDGE 1037
#define IDC_STATUS_HCT 1038
#define IDC_STATUS_HEAD_COUNTER 1039
#define IDC_STATUS_PLATEN_COUNTER 1049
#define UI_FW_MIN 5207
#define UI_FW_COUNTERS 6000
