// The messenger K72MSGR: serves the driver's file-out requests on the pipe
// "\\.\pipe\k72msgr" with the file-out options dialog, in the user's session.
#pragma once

#include <cstddef>

#include "colorini.h"
#include "win/windows.h"

#define MSGR_PIPE_NAME u"\\\\.\\pipe\\k72msgr"
#define MSGR_MUTEX_NAME u"K72MSGR"
#define MSGR_PIPE_BUFFER 1024

// Resources.
#define IDD_DLGMAIN 101
#define IDD_DLGFILEOUT 102
#define IDC_RIBBON 1000
#define IDC_TRANSFER 1001
#define IDC_NEVER 1002
#define IDC_PRINTER_TYPE 1003
#define IDC_PACKAGE 1004
#define IDC_PRINTER_NAME 1005
#define IDC_HUE 1006
#define IDC_COUNTDOWN 1007
#define IDS_PHOTO 1       // 1-4: ribbon types
#define IDS_NORMAL 5      // 5-6: transfer commands
#define IDS_K72B 7        // 7-8: printer types
#define MSGR_COUNTDOWN_SECONDS 30
#define MSGR_TIMER_COUNTDOWN 1

// The dialog state, kept between requests and overwritten by each one.
typedef struct _FILEOUT_STATE {
  int ribbon;        // bits 0-2 type, bit 3 locked
  int transfer;      // bits 0-2 command, bit 3 locked
  int never;         // never display again
  int printerType;   // bits 0-2 type, bit 3 locked
  int flags;         // bit 0 count-down, bit 3 package locked
  char package[16];  // at most 15 characters
  int hue;
  char printer[128]; // at most 127 characters, blanks as sent ('/')
} FILEOUT_STATE;

extern FILEOUT_STATE g_state;

// Parses "%d %d %d %d %d %s %d %s" from the len bytes of text (a NUL ends
// it early) into *st; fields not present keep their values. Returns the
// number of fields read. Never reads past text[len).
int parse_fileout_request(const char* text, size_t len, FILEOUT_STATE* st);
// Formats "%d %d %d %d %d %s %d" into out (always terminated); returns the
// length without the terminator.
int format_fileout_reply(const FILEOUT_STATE* st, char* out, size_t size);
// Turns every '/' back into a blank.
void restore_blanks(char* text);

// One colour package of the lists: its record and the series tag
// ('C' for the K-72C directory, blank for K-72B).
typedef struct _MSGR_PACKAGE {
  struct _MSGR_PACKAGE* next;
  char tag;
  colorini_ui ci;
} MSGR_PACKAGE;

// Builds the list from both package directories (K-72C first, each entry
// to the front); packages whose color.ini cannot be read are left out.
void build_package_list(LPCWSTR dirC, LPCWSTR dirB);
void free_package_list();
MSGR_PACKAGE* first_package();
// The package tag of a printer type (0: blank, 1: 'C'); 0 for other types.
char package_tag_of(int printerType);

// Dialog procedures and the pipe thread.
INT_PTR CALLBACK MainDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FileoutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD WINAPI PipeThread(LPVOID param);
// Performs the steps of K72MSGR_INPUT on the dialog, when it is set.
void start_scripted_input(HWND hDlg);
extern HWND g_hMainDlg;

// The whole program: mutex, hidden main dialog, message loop. Returns the
// exit code.
int messenger_main();
