// The byte channel to the printer: every byte goes out with one WritePrinter
// on the job's printer handle, every reply comes back with ReadPrinter on it
// (the language monitor hands on what the printer answered).
#include "k72b_dr.h"
#include "von.h"

namespace {
constexpr DWORD kEmptyReadLimit = 20;   // the 21st empty read gives up
constexpr DWORD kEmptyReadSleepMs = 50;
constexpr DWORD kOldSystemReadMax = 4096;
}  // namespace

int FlushOutBuffer(PPDEV pPDev) {
  if (pPDev->Flags & PDEVF_CANCEL_JOB) return 0;
  if (pPDev->cbOutBuffer == 0) return 1;
  if (pPDev->cbOutBuffer > MAX_SPOOL_WRITE) {
    pPDev->cbOutBuffer = MAX_SPOOL_WRITE;
    pPDev->Flags |= PDEVF_CANCEL_JOB;
    return 0;
  }
  DWORD written = 0;
  BOOL ok = WritePrinter(pPDev->hPrinter, pPDev->pOutBuffer, pPDev->cbOutBuffer, &written);
  if (!ok || written != pPDev->cbOutBuffer) pPDev->Flags |= PDEVF_CANCEL_JOB;
  pPDev->cbOutBuffer = 0;
  return 1;
}

int OutputBytes(PPDEV pPDev, LPCVOID pData, DWORD cb) {
  pPDev->pOutBuffer = static_cast<LPBYTE>(const_cast<LPVOID>(pData));
  pPDev->cbOutBuffer = cb;
  int result = FlushOutBuffer(pPDev);
  pPDev->pOutBuffer = nullptr;
  return result;
}

LONG FlushInBuffer(PPDEV pPDev, LPBYTE pBuf, DWORD cb) {
  DWORD got = 0;
  if (ReadPrinter(pPDev->hPrinter, pBuf, cb, &got)) return static_cast<LONG>(got);
  if (GetLastError() != 0) return -1;
  return static_cast<LONG>(got);
}

int get_printer_data(PPDEV pPDev, const char* command, DWORD cbCommand, LPBYTE pReply, DWORD cbReply) {
  pPDev->LastReadError = READ_ERROR_NONE;
  if (pPDev->Flags & PDEVF_CANCEL_JOB) return 0;
  // A write that fails sets the cancel flag; OutputBytes still says 1 then.
  if (!OutputBytes(pPDev, command, cbCommand) || (pPDev->Flags & PDEVF_CANCEL_JOB)) {
    pPDev->LastReadError = READ_ERROR_WRITE;
    return 0;
  }
  DWORD have = 0;
  DWORD empty = 0;
  while (have < cbReply) {
    DWORD want = cbReply - have;
    if (!f_OsIsXpOrLater && want > kOldSystemReadMax) want = kOldSystemReadMax;
    SetLastError(0);
    LONG got = FlushInBuffer(pPDev, pReply + have, want);
    if (got < 0) break;
    if (pPDev->Flags & PDEVF_CANCEL_JOB) return 0;
    if (got == 0) {
      Sleep(kEmptyReadSleepMs);
      if (++empty > kEmptyReadLimit) break;
      continue;
    }
    // Never count more than was asked for, whatever the read reports.
    have += static_cast<DWORD>(got) < want ? static_cast<DWORD>(got) : want;
  }
  if (have == cbReply) return 1;
  pPDev->LastReadError = READ_ERROR_SHORT;
  return 0;
}
