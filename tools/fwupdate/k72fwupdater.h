// K72FWUpdater: writes a firmware image from the S-record file beside the
// program into a K-72 printer, through the spooler (erase, start, image in
// raw jobs, replies read on the port) or over the serial port COM1.
#pragma once

#include <cstddef>

#include "win/windows.h"

// ---- dialogs and controls ----------------------------------------------------
#define IDD_FW_ABOUT 100
#define IDD_FW_MAIN 102
#define IDD_FW_TARGET 129
#define IDC_FW_NAME 1000
#define IDC_FW_NAME_LABEL 1001
#define IDC_FW_PROGRESS 1002
#define IDC_FW_PORT 1003
#define IDC_FW_MESSAGE 1004
#define IDC_FW_STATUS 1005
#define IDC_FW_VERSION 1006
#define IDC_FW_PORT_LABEL 1007
#define IDC_FW_VERSION_LABEL 1008
#define IDC_FW_TARGET_LIST 1010
#define IDM_FW_ABOUT 16

#define FW_MAIN_CAPTION u"K72FWUpdater"
#define FW_TARGET_CAPTION u"K-72 Firmware Updater"
#define FW_ABOUT_CAPTION u"About K72FWUpdater"
#define FW_ERROR_CAPTION u"Error - K-72 FW Upgrade Program"
#define FW_INFO_CAPTION u"Information - K-72 FW Upgrade Program"
#define FW_NO_PRINTER u"< None >"

// ---- the firmware image --------------------------------------------------------
#define FW_BUFFER_SIZE 524288u  // 512 KiB
#define FW_HEADER_SIZE 16u
#define FW_LINE_MAX 254        // characters of one line that are read
// The largest file read: more than any valid image's text can take.
#define FW_FILE_MAX (16u * 1024u * 1024u)

typedef struct FirmwareImageHeader {
  BYTE checksum[2];  // 16-bit sum of the data bytes, big-endian
  BYTE zero[6];
  BYTE start[4];     // start address, big-endian
  BYTE end[4];       // end address, big-endian
} FirmwareImageHeader;

typedef struct FirmwareImage {
  BYTE buffer[FW_BUFFER_SIZE];  // offset 0 = the load address
  DWORD loadAddress;            // start address - 16
  DWORD dataLength;             // end - start + 1
  DWORD transferLength;         // (data length + 19) & ~3: the bytes sent
  int valid;
} FirmwareImage;

// Reads the S-record text (len bytes; lines as a 254-character line reader
// gives them) into the image. 0 when the text held at least one data record,
// every header and data record was good and fitted and the end address is
// not below the start; -1 otherwise. Never reads outside text or the buffer.
int parse_firmware_image(const char* text, size_t len, FirmwareImage* image);
// Opens and reads the file, then parse_firmware_image. A file that cannot be
// opened shows "LastError : %s" and gives -1.
int LoadFirmwareImage(LPCWSTR path, FirmwareImage* image);

// ---- the printer route ---------------------------------------------------------
// Wait for the document to start, platform milliseconds.
#define FW_DOC_START_WAIT_MS 3000
#define FW_BLOCK_SIZE 512
#define FW_PROGRESS_STEP 4096
#define FW_PROGRESS_PAUSE_MS 50
// One exchange in a raw job of its own, the queue in direct printing
// meanwhile; counts above 512 go in blocks of 512, each with its reply read,
// moving the progress bar of progressDlg (may be null).
int ExchangeWithPrinter(LPCWSTR printerName, const BYTE* bytes, DWORD count, BYTE* reply, DWORD cbReply,
                        HWND progressDlg);

// ---- the serial route ------------------------------------------------------------
int OpenSerialPort(int port);
DWORD WriteSerial(const BYTE* bytes, DWORD count);
void CloseSerialPort();

// ---- texts ---------------------------------------------------------------------------
// Texts with a Japanese twin (chosen by the interface language).
enum FwText {
  FWT_USE_COM,
  FWT_NEW_REVISION,
  FWT_CLICK_OK,
  FWT_CLICK_OK_COM,
  FWT_UPDATING,
  FWT_CLEARING,
  FWT_STATUS_UPDATED,
  FWT_SUCCEEDED,
  FWT_FAILED,
  FWT_NO_COM,
  FWT_LABEL_NAME,
  FWT_LABEL_PORT,
  FWT_LABEL_VERSION,
  FWT_COUNT
};
LPCWSTR fw_text(FwText text);
extern int g_fwJapanese;

// ---- the program ------------------------------------------------------------------------
enum FwRoute { FW_ROUTE_PRINTER, FW_ROUTE_SERIAL };
typedef struct FwState {
  WCHAR programPath[MAX_PATH];  // where the .mot file is looked for
  int printerIndex;             // -1: no printer chosen
  WCHAR printerName[256];
  FwRoute route;
  int completed;
  HDC hdc;                      // the chosen printer's context, kept open
} FwState;
extern FwState g_fw;
extern FirmwareImage g_fwImage;

int ChooseTargetPrinter(HWND owner);
int RunUpdate(HWND dlg);
INT_PTR CALLBACK FwMainDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The whole program with the program file given (the folder of the .mot
// file); returns the exit code.
int fwupdater_main(LPCWSTR programPath);
// Called on the dialog's thread after each progress step (screenshots).
extern void (*g_fwProgressHook)(HWND dlg, int percent);
// Shows "LastError : %s" (or with a full stop) with the system's text.
void show_last_error(DWORD error, int withStop);
