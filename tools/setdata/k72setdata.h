// K72Setdata: loads the setdata files of the folder "setdata" into a K-72
// printer, or reads the printer's copy back and compares it with them, and
// after a load marks the operation memo's factory area with the setdata's
// name. One raw job per operation, replies read on the queue's port.
#pragma once

#include <cstddef>

#include "opmemo.h"
#include "printer_exchange.h"
#include "setdata_table.h"
#include "win/windows.h"

#define IDD_SETDATA 102
#define IDC_SD_LIST 1000
#define IDC_SD_PRINTER 1001
#define IDC_SD_LOAD 1003
#define IDC_SD_COMPARE 1005
#define IDC_SD_NAME 1012
#define IDC_SD_STATUS 1013

#define SETDATA_CAPTION u"K-72 Setdata 6.0"
#define SETDATA_FOLDER u"setdata"
#define SETDATA_DOCUMENT_NAME u"K72 Control"
#define SETDATA_NAME_MAX 15
// The setdata name's printer type letter ("B" or "C").
#define SETDATA_TYPE_INDEX 8

// One row of the tool's tables: the shared entry and the name shown.
typedef struct SetdataToolRow {
  const SetdataEntry* entry;
  const char16_t* displayName;
} SetdataToolRow;

typedef struct SetdataTable {
  const SetdataToolRow* rows;
  int count;
} SetdataTable;

extern const SetdataTable setdata_photo_table;
extern const SetdataTable setdata_color_table;

enum SetdataMode { SETDATA_LOAD, SETDATA_COMPARE };

// ---- the setdata name (setdata_name.cpp) ----------------------------------
// The name from the first entry of the folder whose name begins with "200":
// the entry's name up to its first "." or "_" (at most SETDATA_NAME_MAX
// characters kept). 0 when the folder or such an entry is missing.
int find_setdata_name(LPCWSTR folder, LPWSTR name, DWORD cch);
// The file of an entry's letter: folder, backslash, name and the file part.
int setdata_file_path(LPCWSTR folderAndName, const SetdataEntry& entry, char letter, LPWSTR path, DWORD cch);

// ---- comparing (setdata_name.cpp) -----------------------------------------
// 1 when the two copies agree: a byte 0x5A on either side never differs.
int setdata_bytes_match(const BYTE* file, const BYTE* printer, size_t size);
// The setdata mark in record 255 of the memo buffer: a blank record is
// cleared to zeros first; "SetData ", the name padded to 13 characters,
// then the record's CRC.
void write_setdata_mark(BYTE* record255, const char* name);

// ---- the printer channel (channel.cpp) -------------------------------------
// The process-wide channel of the running operation.
extern PrinterChannel g_sdChannel;
int OpenPrinterChannel(LPCWSTR printerName);
// cbReply 0: the bytes are only sent. A reply that cannot be read is
// reported ("ReadPrinter : %s") and the exchange still counts as done.
// *pcbRead (may be null) gets the reply bytes read.
int ExchangeCommand(const BYTE* bytes, DWORD count, BYTE* reply, DWORD cbReply, DWORD* pcbRead = nullptr);
int ExchangeText(const char* text, BYTE* reply, DWORD cbReply, DWORD* pcbRead = nullptr);
void ClosePrinterChannel(LPCWSTR printerName);
// Polls "R000000" every second while the printer reports 0x7FFF. 0 when a
// status read fails or the printer is still busy after SETDATA_BUSY_WAIT_MS.
int WaitWhileBusy();
#define SETDATA_BUSY_POLL_MS 1000
#define SETDATA_BUSY_WAIT_MS 300000

// ---- operations (operations.cpp) ---------------------------------------------
// Counters of the running operation: files handled and files matched.
extern int g_sdCount;
extern int g_sdTotal;
int TransferSetdata(HWND dlg, const SetdataTable* table, SetdataMode mode, LPCWSTR folderAndName);
DWORD WINAPI LoadSetdata(LPVOID dlg);
DWORD WINAPI CompareSetdata(LPVOID dlg);

// ---- the dialog (dialog.cpp) ------------------------------------------------
INT_PTR CALLBACK SetdataDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
int setdata_main();
// The controls an operation disables, and its status line.
void enable_setdata_controls(HWND dlg, BOOL enable);
void set_status(HWND dlg, LPCWSTR text);
