// What both halves of the page transmission use: the page's messages, the
// status read and a command sent without a reply.
#include "oplog.h"
#include "page_transmission.h"
#include "printer_queries.h"
#include "von.h"

int page_message(const PAGE_JOB* job, UINT id, UINT style, DWORD errorCode) {
  log_line_d(job->pPDev->sn, K72_LOG_TAG, u"message ", static_cast<int>(id));
  return ShowUserMessage(job->printerName, id, style, errorCode);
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
