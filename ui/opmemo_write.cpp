// Writing the operation memo user area back to the printer: the records
// not read yet are read first, every valid record gets the next rewrite
// count, the time and a new CRC, and every record that is not blank is
// written; the printer stores each one before the next goes out.
#include <cstdio>

#include "oplog.h"
#include "opmemo.h"
#include "pages.h"
#include "printer_exchange.h"
#include "settings_store.h"
#include "von.h"

namespace {

#define MEMO_POLL_MS 50

// Polls the status every 50 ms until the printer no longer stores. 0 when
// a status exchange fails or the printer stays busy past the bound.
int wait_until_stored(PrinterChannel* ch, Uidata* p) {
  DWORD start = GetTickCount();
  for (;;) {
    BYTE reply[128];
    DWORD got = 0;
    if (!exchange_command(ch->hPrinter, ch->hPort, ch->JobId, "R000000", nullptr, 0, reply, &got) ||
        !decode_status_reply(p, reply, got))
      return 0;
    if (classify_status_code(static_cast<WORD>(p->status_word)) != STATUS_BUSY_AFTER_WRITE) return 1;
    if (GetTickCount() - start > MEMO_STORE_WAIT_MAX_MS) {
      log_line(0, K72_LOG_TAG, u"memo write: printer stays busy");
      return 0;
    }
    Sleep(MEMO_POLL_MS);
  }
}

// Writes bytes (and a block after them) into the job and waits until the
// job is printing.
int write_in_job(PrinterChannel* ch, const char* text, const BYTE* block, DWORD cbBlock) {
  return exchange_on_channel(ch, reinterpret_cast<const BYTE*>(text), PRINTER_COMMAND_LENGTH, block, cbBlock,
                             EXCHANGE_TWO_WRITES, nullptr, 0, nullptr);
}

void seal_for_write(opmemo* rec, DWORD counter, const SYSTEMTIME* now) {
  rec->rewriteCount = counter;
  opmemo_stamp_time(rec, now);
  opmemo_seal(rec);
}

enum WriteOutcome { WRITE_OK, WRITE_FAILED, WRITE_STATUS_FAILED };

WriteOutcome write_user_area(PrinterChannel* ch, Uidata* p) {
  for (int i = 0; i < OPMEMO_USER_RECORDS; ++i) {
    if (p->record_read[i]) continue;
    if (!read_memo_record(ch->hPrinter, ch->hPort, ch->JobId, i, &p->user_area[i])) {
      log_line_d(0, K72_LOG_TAG, u"memo write error: record not read", i);
      return WRITE_FAILED;
    }
    p->record_read[i] = 1;
  }
  if (!write_in_job(ch, "F000000", nullptr, 0)) return WRITE_FAILED;
  if (!wait_until_stored(ch, p)) return WRITE_STATUS_FAILED;
  DWORD counter = opmemo_max_rewrite_count(p->user_area, OPMEMO_USER_RECORDS) + 1;
  SYSTEMTIME now;
  GetLocalTime(&now);
  for (int n = 0; n < OPMEMO_USER_RECORDS; ++n) {
    opmemo* rec = &p->user_area[n];
    if (opmemo_is_blank(rec)) continue;
    // An invalid record goes back as it stands: the page never corrects it.
    if (CheckOpmemoProperOrNot(rec)) seal_for_write(rec, counter, &now);
    char command[PRINTER_COMMAND_LENGTH + 1];
    std::snprintf(command, sizeof(command), "F10%04d", n);
    if (!write_in_job(ch, command, reinterpret_cast<const BYTE*>(rec), OPMEMO_SIZE)) {
      log_line_d(0, K72_LOG_TAG, u"memo write error: record not written", n);
      return WRITE_FAILED;
    }
    // The printer's state is unknown once a status read fails: nothing
    // more is sent.
    if (!wait_until_stored(ch, p)) return WRITE_STATUS_FAILED;
  }
  return WRITE_OK;
}

}  // namespace

int send_opmemo_user_settings(LPCWSTR printerName, Uidata* p) {
  if (!p->f_iro) return 1;
  p->f_iro = 0;
  if (GetRibbonType(p->ribbon_type, p->ribbon_kind) > RIBBON_COLOR_P) return 1;
  SetPrinterDirect(printerName, FALSE);
  PrinterChannel channel;
  if (!open_printer_channel(&channel, printerName, CHANNEL_POLL_UI)) {
    log_line_d(0, K72_LOG_TAG, u"memo write job not started", static_cast<int>(GetLastError()));
    p->info_state = -1;
    SetPrinterDirect(printerName, TRUE);
    return 0;
  }
  channel.maxWaitMs = 0xFFFFFFFFu;  // waits while the job exists and does not print
  WriteOutcome outcome = write_user_area(&channel, p);
  close_printer_channel(&channel);
  SetPrinterDirect(printerName, TRUE);
  p->info_state = 1;
  if (outcome == WRITE_STATUS_FAILED) ui_message(IDS_COMM_ERROR, IDS_ERROR);
  if (outcome != WRITE_OK) log_line(0, K72_LOG_TAG, u"memo write failed");
  return outcome == WRITE_OK;
}
