// The copies of a page: print start, printing, the disc on the tray (by
// messages or silently), the transfer, the settings written back, and what
// happens between copies. In robotics mode the autoloader puts the discs
// on the tray and takes them off: the driver tells its control program what
// it does at each step and follows its answers.
#include <cstdio>

#include "autoloader_link.h"

#include "oplog.h"
#include "page_transmission.h"
#include "printer_queries.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "von.h"
#include "win/winuser.h"

namespace {

constexpr char kPrintStart[] = PC_PRINT_START;
constexpr char kTransfer[] = PC_TRANSFER;
constexpr char kTrayOut[] = PC_TRAY_OUT;
constexpr char kTrayIn[] = PC_TRAY_IN;

// A printer error ends the page; with the autoloader nobody is asked, and
// the status code travels in the result's high word.
DWORD printer_error(PAGE_JOB* job, const BYTE* st) {
  if (job->robotics) return PT_PRINTER_ERROR + (status_code(st) << 16);
  page_message(job, MSG_PRINTER_ERROR, MB_OK, status_code(st));
  return PT_PRINTER_ERROR;
}

// Autoloader exchanges count the current copy among those still to print.
LONG copies_left(const PAGE_JOB* job) { return static_cast<LONG>(job->remaining + 1); }

// One exchange with the autoloader; a failed exchange ends the page.
DWORD inform(PAGE_JOB* job, LONG* answer, LONG value, LONG code, LONG count) {
  if (R_InformPrinterStatus(job->printerName, answer, value, code, count) != AUTOLOADER_OK) return PT_NO_AUTOLOADER;
  return PT_CONTINUE;
}

// An exchange whose answer 0 cancels the job.
DWORD ask(PAGE_JOB* job, LONG value, LONG code, LONG* answer) {
  if (DWORD r = inform(job, answer, value, code, copies_left(job)); r != PT_CONTINUE) return r;
  return *answer == AL_ANSWER_CANCEL ? PT_CANCELLED : PT_CONTINUE;
}

LONG consumables_value(const PAGE_JOB* job) {
  return autoloader_consumables_value(job->ribbon, job->ribbonRemain, job->filmRemain);
}

// Reads the status word, intervalMs apart, until the tray is out (wantOut)
// or in; with errorsEnd a printer error ends the page.
DWORD wait_tray(PAGE_JOB* job, BYTE st[4], bool wantOut, DWORD intervalMs, bool errorsEnd) {
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (errorsEnd && status_error(st)) return printer_error(job, st);
    if (tray_out(st) == wantOut) return PT_CONTINUE;
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    Sleep(intervalMs);
  }
}

// Reads the status word until its code is 0: 0x7Fxx waits 500 ms, an error
// code ends the page, other codes are read again at once.
DWORD wait_ready(PAGE_JOB* job, BYTE st[4]) {
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (status_code(st) == STATUS_CODE_IDLE) return PT_CONTINUE;
    if (status_error(st)) return printer_error(job, st);
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    if (status_in_print_sequence(static_cast<WORD>(status_code(st)))) Sleep(PT_PRINTING_WAIT_MS);
  }
}

// Reads the consumables for the ribbon and film remaining.
DWORD read_remaining(PAGE_JOB* job, BYTE consumables[CONSUMABLES_REPLY_SIZE]) {
  if (job_cancelled(job)) return PT_CANCELLED;
  ConsumablesInfo info;
  if (!ReadConsumables(job->pPDev, consumables) ||
      !parse_consumables_reply(consumables, CONSUMABLES_REPLY_SIZE, &info))
    return job_cancelled(job) ? PT_CANCELLED : PT_NO_PRINTER;
  job->ribbonRemain = static_cast<BYTE>(info.ribbonLeft);
  job->filmRemain = static_cast<BYTE>(info.filmLeft);
  return PT_CONTINUE;
}

void log_temperatures(PAGE_JOB* job, const BYTE* reply, DWORD done) {
  ConsumablesInfo info;
  if (!parse_consumables_reply(reply, CONSUMABLES_REPLY_SIZE, &info)) return;
  const SHORT* t = info.temperature;
  char line[160];
  std::snprintf(line, sizeof(line),
                "Temp.: ribbon %3d  heater %3d  K %3d  C %3d  M %3d  Y %3d  P %3d  copies %3d",
                static_cast<int>(job->ribbon), t[0], t[1], t[2], t[3], t[4], t[5], static_cast<int>(done));
  log_line_a(job->pPDev->sn, K72_LOG_TAG, u"", line);
}

void send_print_start(PAGE_JOB* job) {
  const BYTE data[2] = {job->rovuId, static_cast<BYTE>(0x81 + job->ribbon)};
  send_command(job, kPrintStart, data, sizeof(data));
}

// While a copy prints: waits for the printer and logs its temperatures.
DWORD report_printing(PAGE_JOB* job, DWORD done) {
  BYTE st[4], consumables[CONSUMABLES_REPLY_SIZE];
  if (DWORD r = wait_ready(job, st); r != PT_CONTINUE) return r;
  if (DWORD r = read_remaining(job, consumables); r != PT_CONTINUE) return r;
  log_temperatures(job, consumables, done);
  return PT_CONTINUE;
}

DWORD print_start(PAGE_JOB* job) {
  BYTE st[4];
  if (!job->fileOut) {
    uint64_t start = GetTickCount64();
    for (;;) {
      if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
      if (status_code(st) != STATUS_CODE_PRINTING) break;
      if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
      Sleep(PT_PRINTING_WAIT_MS);
    }
  }
  if (job->robotics) {
    send_command(job, kTrayIn, nullptr, 0);
    if (DWORD r = wait_tray(job, st, false, PT_PRINTING_WAIT_MS, true); r != PT_CONTINUE) return r;
    LONG answer = AL_BEFORE_COPY;
    if (DWORD r = ask(job, consumables_value(job), AL_BEFORE_COPY, &answer); r != PT_CONTINUE) return r;
  }
  send_print_start(job);
  if (!job->fileOut) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    Sleep(PT_AFTER_PRINT_START_MS);
  }
  return PT_CONTINUE;
}

// Robotics: the tray is closed and the autoloader told whether a disc lies
// on it. It answers to transfer, or to eject the tray for a disc first.
DWORD disc_with_autoloader(PAGE_JOB* job) {
  BYTE st[4];
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (tray_out(st)) {
      send_command(job, kTrayIn, nullptr, 0);
      if (DWORD r = wait_tray(job, st, false, PT_TRAY_SETTLE_MS, false); r != PT_CONTINUE) return r;
    }
    LONG answer = AL_TRAY_LOADED;
    if (DWORD r = inform(job, &answer, disc_present(st) ? 1 : 0, AL_TRAY_LOADED, copies_left(job)); r != PT_CONTINUE)
      return r;
    if (answer == AL_ANSWER_GO_ON) return read_status(job, st);
    if (answer != AL_ANSWER_EJECT) return PT_CANCELLED;
    send_command(job, kTrayOut, nullptr, 0);
    if (DWORD r = wait_tray(job, st, true, PT_PRINTING_WAIT_MS, false); r != PT_CONTINUE) return r;
    answer = AL_TRAY_EJECTED;
    if (DWORD r = ask(job, 0, AL_TRAY_EJECTED, &answer); r != PT_CONTINUE) return r;
    send_command(job, kTrayIn, nullptr, 0);
    if (DWORD r = wait_tray(job, st, false, PT_PRINTING_WAIT_MS, false); r != PT_CONTINUE) return r;
  }
}

// No-message mode: the tray is ejected until a disc lies on it and it is
// in; a printer error ends the wait.
DWORD disc_without_messages(PAGE_JOB* job) {
  BYTE st[4];
  uint64_t start = GetTickCount64();
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    if (status_error(st)) return printer_error(job, st);
    DWORD code = status_code(st);
    if (code == STATUS_CODE_IDLE && disc_present(st) && !tray_out(st)) return PT_CONTINUE;
    if (code == STATUS_CODE_NO_DISC_LOADED || (!disc_present(st) && !tray_out(st)))
      send_command(job, kTrayOut, nullptr, 0);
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
    // An error wins over the tray bit read with it.
    if (status_error(st)) return printer_error(job, st);
    if (status_code(st) == STATUS_CODE_IDLE || (untilTrayIn && !tray_out(st))) return PT_CONTINUE;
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
    if (page_message(job, MSG_MEDIA_NOT_PRESENT, MB_OKCANCEL, 0) == IDCANCEL &&
        page_message(job, MSG_PRINT_END, MB_YESNO, 0) == IDYES)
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
  if (job->robotics) {
    LONG answer = AL_BEFORE_TRANSFER;
    if (DWORD r = ask(job, consumables_value(job), AL_BEFORE_TRANSFER, &answer); r != PT_CONTINUE) return r;
  }
  send_command(job, kTransfer, nullptr, 0);
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  Sleep(PT_AFTER_TRANSFER_MS);
  uint64_t start = GetTickCount64();
  bool reported = false;
  for (;;) {
    if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
    // An error wins over the tray bit read with it.
    if (status_error(st)) return printer_error(job, st);
    DWORD code = status_code(st);
    if (code == STATUS_CODE_IDLE || tray_out(st)) return PT_CONTINUE;
    if (GetTickCount64() - start > PT_PRINTER_WAIT_MAX_MS) return PT_NO_PRINTER;
    if (code == STATUS_CODE_TRANSFER && job->robotics && !reported) {
      reported = true;
      if (DWORD r = inform(job, nullptr, 0, AL_TRANSFER_RUNNING, copies_left(job)); r != PT_CONTINUE) return r;
    }
    if (code == STATUS_CODE_TRANSFER)
      Sleep(PT_TRANSFER_RUNNING_MS);
    else if (status_in_print_sequence(static_cast<WORD>(code)))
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

// Robotics: the autoloader learns the copy count, then the consumables are
// read for the first report.
DWORD robotics_start(PAGE_JOB* job) {
  if (R_InformPrinterStatus(job->printerName, nullptr, 0, AL_JOB_START, static_cast<LONG>(job->copies)) !=
      AUTOLOADER_OK) {
    page_message(job, MSG_AUTOLOADER_NOT_RUNNING, MB_OK, 0);
    return PT_NO_AUTOLOADER;
  }
  BYTE st[4], consumables[CONSUMABLES_REPLY_SIZE];
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  if (status_code(st) == STATUS_CODE_IDLE) return read_remaining(job, consumables);
  return PT_CONTINUE;
}

// Robotics, after a copy's transfer: the autoloader is told the exchange
// mode. When it takes the disc off while the printer goes on (answer 14),
// the next copy's print start is sent meanwhile, and *exchange tells the
// next copy so; otherwise *exchange is 0.
DWORD exchange_disc(PAGE_JOB* job, DWORD* exchange) {
  BYTE st[4], consumables[CONSUMABLES_REPLY_SIZE];
  *exchange = 0;
  if (DWORD r = read_status(job, st); r != PT_CONTINUE) return r;
  if (status_code(st) == STATUS_CODE_IDLE) {
    if (DWORD r = read_remaining(job, consumables); r != PT_CONTINUE) return r;
  }
  LONG mode = autoloader_exchange_mode(job->remaining == 0, job->v0RemoveDisk != 0, job->pPDev->fwver);
  LONG answer = AL_AFTER_TRANSFER;
  if (DWORD r = ask(job, mode, AL_AFTER_TRANSFER, &answer); r != PT_CONTINUE) return r;
  if (answer != AL_ANSWER_EXCHANGE || mode == 0) return PT_CONTINUE;

  LONG exchanged = AL_EXCHANGE_WAIT;
  int linkResult = AUTOLOADER_OK;
  AUTOLOADER_REQUEST request{job->printerName, &exchanged, 0, AL_EXCHANGE_WAIT, copies_left(job), &linkResult};
  HANDLE thread = CreateThread(nullptr, 0, R_InformPrinterStatusThread, &request, 0, nullptr);
  if (!thread) return PT_NO_MEMORY;
  DWORD done = job->copies - job->remaining;
  DWORD r = report_printing(job, done);
  if (r == PT_CONTINUE) {
    send_print_start(job);
    r = read_status(job, st);
  }
  // The request lives on this stack: the thread is always joined first.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (r != PT_CONTINUE) return r;
  if (linkResult != AUTOLOADER_OK) return PT_NO_AUTOLOADER;
  if (mode == 1) {
    if ((r = report_printing(job, done)) != PT_CONTINUE) return r;
  }
  *exchange = static_cast<DWORD>(mode);
  return PT_CONTINUE;
}

}  // namespace

DWORD print_copies(PAGE_JOB* job) {
  if (job->robotics) {
    if (DWORD r = robotics_start(job); r != PT_CONTINUE) return r;
  }
  DWORD exchange = 0;  // the print start of this copy went out during the last disc exchange
  job->remaining = job->copies;
  while (job->remaining > 0) {
    DWORD remaining = --job->remaining;
    DWORD done = job->copies - remaining;
    if (exchange == 0) {
      if (DWORD r = print_start(job); r != PT_CONTINUE) return r;
      if (!job->fileOut) {
        if (DWORD r = report_printing(job, done); r != PT_CONTINUE) return r;
      }
    }
    if (!job->testMode && !job->fileOut) {
      DWORD r = job->robotics    ? disc_with_autoloader(job)
                : job->noMessage ? disc_without_messages(job)
                                 : disc_with_messages(job);
      if (r != PT_CONTINUE) return r;
    }
    if (!job->testMode) {
      if (DWORD r = transfer(job); r != PT_CONTINUE) return r;
    }
    write_back_settings(job);

    if (remaining == 0 && !job->robotics) {
      if (!job->fileOut && !job->noMessage && IsSinglePageJobPrinting(job->hPrinter2, 0) != 1 &&
          page_message(job, MSG_SET_MEDIA, MB_OKCANCEL, 0) == IDCANCEL)
        return PT_CANCELLED;
      return PT_OK;
    }
    if (job->testMode) return PT_OK;
    if (job->fileOut || job->noMessage) continue;
    if (job->robotics) {
      if (DWORD r = exchange_disc(job, &exchange); r != PT_CONTINUE) return r;
      if (exchange == 1) continue;  // the autoloader loads the tray itself
    } else if (page_message(job, MSG_SET_MEDIA, MB_OKCANCEL, 0) == IDCANCEL) {
      return PT_OK;  // the other copies are dropped
    }
    BYTE st[4];
    if (DWORD r = load_tray(job, st, PT_AFTER_TRAY_LOAD_MS, true); r != PT_CONTINUE) return r;
    if (job->robotics) {
      LONG answer = AL_TRAY_CLOSED;
      if (DWORD r = inform(job, &answer, disc_present(st) ? 1 : 0, AL_TRAY_CLOSED, copies_left(job)); r != PT_CONTINUE)
        return r;
    }
  }
  return PT_OK;
}
