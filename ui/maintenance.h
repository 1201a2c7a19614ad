// The Maintenance page: pattern printing and the mechanical commands on a
// worker thread (one at a time per process), the mechanical corrections
// the sheet's Apply sends.
#pragma once

#include "pages.h"

// Controls of the template "MAINTENANCE".
#define IDC_MT_PRINT_POSITION 1000
#define IDC_MT_PRINT_CMYK 1001
#define IDC_MT_REPEAT 1002
#define IDC_MT_PRINT_ASPECT 1003
#define IDC_MT_PLATEN_ROTATE 1004
#define IDC_MT_TRANSFER 1005
#define IDC_MT_EJECT 1006
#define IDC_MT_LOAD 1007
#define IDC_MT_PLATEN_STOP 1008
#define IDC_MT_DOOR_OPEN 1009
#define IDC_MT_PATTERN_GROUP 1010
#define IDC_MT_MECHA_GROUP 1011
#define IDC_MT_VERTICAL 1030  // edits 1030-1035, spins 1050-1055
#define IDC_MT_HORIZONTAL 1031
#define IDC_MT_CYAN 1032
#define IDC_MT_MAGENTA 1033
#define IDC_MT_YELLOW 1034
#define IDC_MT_PRINT_LENGTH 1035
#define IDC_MT_POSITION_LABEL 1040
#define IDC_MT_CMYK_LABEL 1041
#define IDC_MT_VERTICAL_LABEL 1042
#define IDC_MT_HORIZONTAL_LABEL 1043
#define IDC_MT_CYAN_LABEL 1044
#define IDC_MT_MAGENTA_LABEL 1045
#define IDC_MT_YELLOW_LABEL 1046
#define IDC_MT_PRINT_LENGTH_LABEL 1047
#define IDC_MT_ASPECT_LABEL 1048
#define IDC_MT_NAME 1329

#define IDS_NO_MEDIA 2051

// The six corrections: edit, spin range.
struct MechanicalField {
  int edit;
  int low, high;
};
extern const MechanicalField kMechanicalFields[6];

// The printer's commands of the buttons.
#define CMD_TRANSFER "M110000"
#define CMD_EJECT "M120000"
#define CMD_LOAD "M130000"
#define CMD_DOOR_OPEN "M980000"
#define CMD_PLATEN_ROTATE "M200000"
#define CMD_PLATEN_STOP "M210000"
#define CMD_REPEAT_START "M100002"
#define REPEAT_COMMAND_BYTES 16
#define RIBBON_BYTE_BASE 0x81  // 0x81 Photo ... 0x84 Color(+P)

INT_PTR CALLBACK MaintenancePageProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// The page's handler of every button: refuses while the queue holds jobs,
// drops the click while a worker runs (the busy flag), else starts
// print_thread with the flag held and returns at once.
void print_pattern(int button, LPCWSTR printerName, Uidata* p);
// The worker of one button (its parameter: a MaintenanceWork, freed here);
// clears the busy flag when done.
DWORD WINAPI print_thread(LPVOID work);
struct MaintenanceWork {
  LPCWSTR printerName;
  int button;
};
// Loads the tray and reads whether a disc lies on it; ejects it when not.
int check_disc_inside(LPCWSTR printerName, Uidata* p);
// "M130000" (load) or "M120000" (eject) in its own job, then the wait
// until the queue is empty.
void load_or_eject(int load, LPCWSTR printerName, Uidata* p);
// One RAW job with the command's bytes; 0 on failure.
int send_maintenance_command(HANDLE hPrinter, int action, Uidata* p);

// The Maintenance page's part of the sheet's Apply: reads the corrections
// while the page is open; *sendBlock set when they change the block. 0
// stops the Apply (jobs in the queue, Cancel at the question).
int take_mechanical_corrections(Uidata* p, BOOL* sendBlock);
// Sets the six corrections back to 0 (without marking the sheet changed).
void reset_mechanical_fields(HWND page);

// Positions of the corrected 16-bit big-endian words in the mechanical block.
#define MECHA_VERTICAL 8
#define MECHA_HORIZONTAL 10
#define MECHA_YELLOW 12
#define MECHA_MAGENTA 14
#define MECHA_CYAN 16
#define MECHA_PRINT_LENGTH 20
#define PRINT_LENGTH_STEP 6  // block units per unit of the page's Print length

// Longest waits of the workers, platform milliseconds: for the queue to
// empty after a command's job, and for the printer to report its tray
// loaded; then the worker goes on as if the wait had ended.
#define QUEUE_EMPTY_WAIT_MS 60000
#define TRAY_LOADED_WAIT_MS 60000
#define WORKER_POLL_MS 500
