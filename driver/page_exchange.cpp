// What both halves of the page transmission use: the page's messages, the
// status read and a command sent without a reply.
#include "oplog.h"
#include "page_transmission.h"
#include "printer_queries.h"
#include "von.h"

int page_message(const PAGE_JOB* job, UINT id, UINT style, DWORD errorCode) {
  log_line_d(job->pPDev->sn, K72_LOG_TAG, u"message ", static_cast<int>(id));
  if ((style & MB_TYPEMASK) == MB_OK) {
    job->pPDev->FailMsg = id;
    job->pPDev->FailCode = errorCode;
  }
  return ShowUserMessage(job->printerName, id, style, errorCode);
}

void report_page_failure(const PAGE_JOB* job) {
  PPDEV p = job->pPDev;
  if (!p->FailMsg) return;
  WCHAR text[MSG_TEXT_CHARS];
  format_failure_text(text, p->FailMsg, p->FailCode);
  JOB_INFO_1W info = {};
  info.JobId = p->JobId;
  info.Status = JOB_STATUS_ERROR;
  info.pStatus = text;
  if (!SetJobW(p->hPrinter, p->JobId, 1, reinterpret_cast<LPBYTE>(&info), 0))
    log_line_d(p->sn, K72_LOG_TAG, u"failure not reported to the job, GLE=", static_cast<int>(GetLastError()));
}

DWORD read_status(PAGE_JOB* job, BYTE st[STATUS_WORD_SIZE]) {
  if (job_cancelled(job)) return PT_CANCELLED;
  if (!ReadStatusAndLog(job->pPDev, st)) return job_cancelled(job) ? PT_CANCELLED : PT_NO_PRINTER;
  return PT_CONTINUE;
}

void send_command(PAGE_JOB* job, const char* command, const BYTE* data, DWORD cb) {
  OutputBytes(job->pPDev, command, PRINTER_COMMAND_LENGTH);
  if (data && cb) OutputBytes(job->pPDev, data, cb);
}
