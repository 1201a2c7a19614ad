// The small questions the page transmission asks the printer and the
// printer's settings, and the retrieval of the printer's log after a new
// error code.
#pragma once

#include "k72b_dr.h"
#include "printer_command.h"
#include "ribbon.h"

#define SERIAL_BUFFER_SIZE 32

// The printer log: 32 blocks of 0xFFFF bytes and one of 0x20, 2 MiB in all.
#define PRINTER_LOG_SIZE 0x200000u
#define PRINTER_LOG_BLOCKS 33
#define PRINTER_LOG_BLOCK 0xFFFFu
#define PRINTER_LOG_LAST_BLOCK 0x20u
// Log files older than this many days (months counted as 31 days) go.
#define PRINTER_LOG_KEEP_DAYS 6

// Reads the status word with "R000000" into status (4 bytes); on a USB port
// a new log-worthy error code has the printer's log retrieved to a file
// first. 0 when the status read or the retrieval fails, else 1.
int ReadStatusAndLog(PPDEV pPDev, LPBYTE status);

// "R020000": the 30-byte consumables reply. 1 on success.
int ReadConsumables(PPDEV pPDev, LPBYTE reply);

// The serial number ("R800000", the digits of bytes 1-6); 0 when it cannot
// be read. buffer holds at least 32 bytes and receives the reply.
DWORD get_printer_sn(PPDEV pPDev, LPBYTE buffer);

// The one-shot plain-print request "NCA_BD", reset to 0 once read; 0 for the
// invalid handle, which is neither read nor written.
DWORD Get_GainGamma(HANDLE hPrinter);

// Strong-black mode: "StrongBlack" as the switch file "IfStrongBlack"
// allows it (0 when the switch is 0, 1 for mode 2 when the switch is 1).
DWORD get_strong_black(HANDLE hPrinter);

// The tray-load and disc-change messages are suppressed: the bitwise AND of
// "NotAutoLoadTrayAndDiskChangeMessage" and the switch file "EnableRobotics".
DWORD getNotAutoLoadTrayAndDiskChangeMessage(HANDLE hPrinter);

// 1 when a printing job of the printer has a total page count of 1 and mode
// is 0 or 1; 0 otherwise and when the jobs cannot be listed.
int IsSinglePageJobPrinting(HANDLE hPrinter, int mode);

// Deletes the printer log files of the log directory that are more than six
// days old by the date in their names.
void delete_old_log();

// Age in days of a log file dated year/month/day on the day Y/M/D, with
// every month counted as 31 days.
int log_file_age(int year, int month, int day, int Y, int M, int D);
// Reads the date from a log file name ("K72log_SN..._V..._YYYY-MM-DD_...").
// 0 when the name holds no date there.
int log_file_date(const WCHAR* name, int* year, int* month, int* day);
