// The copies of a page: print start, printing, the disc on the tray (by
// messages or silently), the transfer, the settings written back, and what
// happens between copies. The autoloader (robotics) branches belong to the
// autoloader link, which this driver does not have yet: job->robotics is
// never set, and the places where it would act are marked.
#include <cstdio>

#include "oplog.h"
#include "page_transmission.h"
#include "printer_queries.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "von.h"
#include "win/winuser.h"

namespace {

constexpr char kPrintStart[] = "M100002";
constexpr char kTransfer[] = "M110000";
constexpr char kTrayOut[] = "M120000";
constexpr char kTrayIn[] = "M130000";

DWORD printer_error(PAGE_JOB* job, const BYTE* st) {
  page_message(job, PT_PRINTER_ERROR, MB_OK, status_code(st));
  return PT_PRINTER_ERROR;
}

// Reads the status word until its code is 0: 0x7Fxx waits 500 ms, an error
// code ends the page, other codes are read again at once.
DWORD wait_ready(PAGE_JOB* job, BYTE st[4]) {
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (status_code(st) == 0) return PT_CONTINUE;
    if (status_error(st)) return printer_error(job, st);
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    if (st[2] == 0x7F) Sleep(PT_PRINTING_WAIT_MS);
  }
}

// Reads the consumables for the ribbon and film remaining.
DWORD read_remaining(PAGE_JOB* job, BYTE consumables[CONSUMABLES_REPLY_SIZE]) {
  if (job_cancelled(job)) return PT_CANCELLED;
  if (!ReadConsumables(job->pPDev, consumables)) return job_cancelled(job) ? PT_CANCELLED : PT_NO_PRINTER;
  job->ribbonRemain = consumables[4];
  job->filmRemain = consumables[6];
  return PT_CONTINUE;
}

int be16(const BYTE* p) { return static_cast<short>(p[0] << 8 | p[1]); }

void log_temperatures(PAGE_JOB* job, const BYTE* c, DWORD done) {
  char line[160];
  std::snprintf(line, sizeof(line),
                "Temp.: ribbon %3d  heater %3d  K %3d  C %3d  M %3d  Y %3d  P %3d  copies %3d",
                static_cast<int>(job->ribbon), be16(c + 16), be16(c + 18), be16(c + 20), be16(c + 22), be16(c + 24),
                be16(c + 26), static_cast<int>(done));
  log_line_a(job->pPDev->sn, K72_LOG_TAG, u"", line);
}

DWORD print_start(PAGE_JOB* job) {
  BYTE st[4];
  if (!job->fileOut) {
    uint64_t start = GetTickCount64();
    for (;;) {
      if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
      if (status_code(st) != 0x7F00) break;
      if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
      Sleep(PT_PRINTING_WAIT_MS);
    }
  }
  // Robotics: the tray would be loaded and the autoloader told here.
  const BYTE data[2] = {job->rovuId, static_cast<BYTE>(0x81 + job->ribbon)};
  send_command(job, kPrintStart, data, sizeof(data));
  if (!job->fileOut) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    Sleep(PT_AFTER_PRINT_START_MS);
  }
  return PT_CONTINUE;
}

// No-message mode: the tray is ejected until a disc lies on it and it is in.
DWORD disc_without_messages(PAGE_JOB* job) {
  BYTE st[4];
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    DWORD code = status_code(st);
    if (code == 0 && disc_present(st) && !tray_out(st)) return PT_CONTINUE;
    if (code == 0x0A00 || (!disc_present(st) && !tray_out(st))) send_command(job, kTrayOut, nullptr, 0);
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    Sleep(PT_BUSY_WAIT_MS);
  }
}

// Loads the tray and waits until the printer is ready again.
DWORD load_tray(PAGE_JOB* job, BYTE st[4], DWORD firstWaitMs, bool untilTrayIn) {
  send_command(job, kTrayIn, nullptr, 0);
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  Sleep(firstWaitMs);
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (status_code(st) == 0 || (untilTrayIn && !tray_out(st))) return PT_CONTINUE;
    if (status_error(st)) return printer_error(job, st);
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    Sleep(PT_PRINTING_WAIT_MS);
  }
}

// Message mode: the user is asked to put a disc on the tray.
DWORD disc_with_messages(PAGE_JOB* job) {
  BYTE st[4];
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  for (;;) {
    if (disc_present(st) && !tray_out(st)) return PT_CONTINUE;
    if (tray_out(st)) {
      if (DWORD r = load_tray(job, st, PT_TRAY_SETTLE_MS, false); r != PT_CONTINUE) return r;
    }
    Sleep(PT_PRINTING_WAIT_MS);
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (disc_present(st) && !tray_out(st)) return PT_CONTINUE;
    if (!tray_out(st)) {
      send_command(job, kTrayOut, nullptr, 0);
      if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    }
    if (page_message(job, 1999, MB_OKCANCEL, 0) == IDCANCEL && page_message(job, 2000, MB_YESNO, 0) == IDYES)
      return PT_CANCELLED;
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  }
}

DWORD transfer(PAGE_JOB* job) {
  if (job->fileOut) {
    if (!job->noTransfer) send_command(job, kTransfer, nullptr, 0);
    return PT_CONTINUE;
  }
  BYTE st[4], consumables[CONSUMABLES_REPLY_SIZE];
  if (DWORD r = wait_ready(job, st); r != PT_CONTINUE) return r;
  if (DWORD r = read_remaining(job, consumables); r != PT_CONTINUE) return r;
  char line[64];
  std::snprintf(line, sizeof(line), "RIBBON REMAIN INK:%d TFR:%d", job->ribbonRemain, job->filmRemain);
  log_line_a(job->pPDev->sn, K72_LOG_TAG, u"", line);
  // Robotics: the autoloader would be told the consumables here.
  send_command(job, kTransfer, nullptr, 0);
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  Sleep(PT_AFTER_TRANSFER_MS);
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    DWORD code = status_code(st);
    if (code == 0 || tray_out(st)) return PT_CONTINUE;
    if (status_error(st)) return printer_error(job, st);
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    if (code == 0x7F01)
      Sleep(PT_TRANSFER_RUNNING_MS);
    else if (st[2] == 0x7F)
      Sleep(PT_PRINTING_WAIT_MS);
  }
}

void set_dword(HANDLE h, LPCWSTR name, DWORD value) {
  SetPrinterDataExW(h, K72_PRINTER_DATA_KEY, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value));
}

void write_back_settings(PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  HANDLE h = job->hPrinter2;
  EngAcquireSemaphore(PrinterDataSemaphore);
  set_dword(h, SV_RIBBON_KIND, job->ribbon);
  set_dword(h, SV_DISABLE_FILEOUT, job->disableFileout);
  set_dword(h, SV_NO_TRANSFER_COMMAND, job->noTransfer);
  set_dword(h, SV_ICC_HUE, p->IccHue);
  SetPrinterDataExW(h, K72_PRINTER_DATA_KEY, SV_COLOR_PACKAGE, REG_SZ, reinterpret_cast<LPBYTE>(p->colorPack),
                    static_cast<DWORD>((lstrlenW(p->colorPack) + 1) * sizeof(WCHAR)));
  if (!job->fileOut) {
    set_dword(h, SV_RIBBON_STATUS, job->ribbonRemain);
    set_dword(h, SV_TRANSFER_FILM_STATUS, job->filmRemain);
  }
  EngReleaseSemaphore(PrinterDataSemaphore);
}

}  // namespace

DWORD print_copies(PAGE_JOB* job) {
  // Robotics: the autoloader would be told the copy count here.
  DWORD remaining = job->copies;
  while (remaining > 0) {
    --remaining;
    DWORD done = job->copies - remaining;
    if (DWORD r = print_start(job); r != PT_CONTINUE) return r;
    if (!job->fileOut) {
      BYTE st[4], consumables[CONSUMABLES_REPLY_SIZE];
      if (DWORD r = wait_ready(job, st); r != PT_CONTINUE) return r;
      if (DWORD r = read_remaining(job, consumables); r != PT_CONTINUE) return r;
      log_temperatures(job, consumables, done);
    }
    if (!job->testMode && !job->fileOut) {
      DWORD r = job->noMessage ? disc_without_messages(job) : disc_with_messages(job);
      if (r != PT_CONTINUE) return r;
    }
    if (!job->testMode) {
      if (DWORD r = transfer(job); r != PT_CONTINUE) return r;
    }
    write_back_settings(job);

    if (remaining == 0) {
      if (!job->fileOut && !job->noMessage && IsSinglePageJobPrinting(job->hPrinter2, 0) != 1 &&
          page_message(job, 2004, MB_OKCANCEL, 0) == IDCANCEL)
        return PT_CANCELLED;
      return PT_OK;
    }
    if (job->testMode) return PT_OK;
    if (job->fileOut || job->noMessage) continue;
    if (page_message(job, 2004, MB_OKCANCEL, 0) == IDCANCEL) return PT_OK;  // the other copies are dropped
    BYTE st[4];
    if (DWORD r = load_tray(job, st, PT_AFTER_TRAY_LOAD_MS, true); r != PT_CONTINUE) return r;
  }
  return PT_OK;
}
