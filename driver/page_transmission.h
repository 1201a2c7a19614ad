// The page transmission: what SendPageTrailer knows about the page while it
// runs, and its two halves (the page up to its image, then the copies).
#pragma once

#include "settings_store.h"
#include "colorini.h"
#include "k72b_dr.h"
#include "opmemo.h"
#include "printer_command.h"
#include "user_message.h"
#include "win/winspool.h"


// Poll intervals, platform milliseconds.
#define PT_BUSY_WAIT_MS 1000        // job start, image size, no-message tray
#define PT_PRINTING_WAIT_MS 500
#define PT_AFTER_PRINT_START_MS 5000
#define PT_TRANSFER_RUNNING_MS 5000
#define PT_AFTER_TRANSFER_MS 8000
#define PT_AFTER_TRAY_LOAD_MS 1700
#define PT_TRAY_SETTLE_MS 1000
#define PT_BEFORE_ENDING_MS 200
#define PT_FINAL_TRAY_CLOSE_MS 2000
// The printer may be busy for a long time, but not for ever: a poll loop
// that waits longer than this for the printer ends the page as a lost
// printer. Waits for the user are not bounded (the user answers them, or
// the job is cancelled).
#define PT_PRINTER_WAIT_MAX_MS (30u * 60u * 1000u)

// The firmware the driver needs, and the first of the K-72C generation.
#define FW_MIN_SUPPORTED 5207
#define FW_GENERATION_C 6000

typedef struct _PAGE_JOB {
  PPDEV pPDev;
  LPBYTE pInfoBuffer;       // PRINTER_INFO_2W of the queue
  PRINTER_INFO_2W* pInfo;
  LPCWSTR printerName;
  HANDLE hPrinter2;         // the queue opened again for its printer data
  DWORD noMessage;          // tray handled without messages
  DWORD fileOut;            // the page goes into a print file
  DWORD robotics;           // the autoloader link is used
  DWORD copies;
  DWORD ribbon;
  DWORD noTransfer;         // "NoTransferCommand"
  DWORD disableFileout;     // "DisableFileout"
  DWORD headRank;
  DWORD testPattern;        // "NCA_BD" of this page
  DWORD testMode;           // "72Tmode" of the machine key
  DWORD v0RemoveDisk;
  DWORD strongBlack;
  LPBYTE pBufferA, pBufferB;
  const colorini* pCI;
  BYTE rovuId;              // what the conversion data gave, for M100002
  opmemo memo;
  BYTE ribbonRemain, filmRemain;
  DWORD remaining;          // copies still to print after the current one
} PAGE_JOB;

// Steps up to and including the image: PT_CONTINUE when the copies follow,
// else the page's result.
DWORD send_page_image(PAGE_JOB* job);
// The copies, from the first print start to the last transfer.
DWORD print_copies(PAGE_JOB* job);

// ---- What both halves use (page_exchange.cpp) --------------------------

// Shows message id (with an error code, or 0) for the job's printer. A
// notice (MB_OK: every one ends the page) is kept as the page's failure.
int page_message(const PAGE_JOB* job, UINT id, UINT style, DWORD errorCode);
// A page that ended after a failure notice marks its job failed with the
// notice's text and code (the job's status text), whether or not anyone saw
// the notice and whatever the page's result.
void report_page_failure(const PAGE_JOB* job);

// The status word as the page's loops test it, decoded by the command
// language (printer_command.h).
inline StatusWord status_word(const BYTE* st) {
  StatusWord w{};
  parse_status_word(st, STATUS_WORD_SIZE, &w);
  return w;
}
inline DWORD status_code(const BYTE* st) { return status_word(st).code; }
inline bool status_error(const BYTE* st) { return status_ends_page(status_word(st).code) != 0; }
inline bool tray_out(const BYTE* st) { return (status_word(st).flags & STATUS_FLAG_TRAY_NOT_LOADED) != 0; }
inline bool disc_present(const BYTE* st) { return (status_word(st).flags & STATUS_FLAG_DISC_PRESENT) != 0; }
inline bool job_cancelled(const PAGE_JOB* job) { return (job->pPDev->Flags & PDEVF_CANCEL_JOB) != 0; }

// Reads the status word unless the job is cancelled: PT_CONTINUE, or
// PT_CANCELLED / PT_NO_PRINTER.
DWORD read_status(PAGE_JOB* job, BYTE st[STATUS_WORD_SIZE]);
// Sends a command without a reply (and its data, when given).
void send_command(PAGE_JOB* job, const char* command, const BYTE* data, DWORD cb);
