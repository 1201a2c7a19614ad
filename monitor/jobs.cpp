// Jobs listed on a port (newest first) and their ejection reports.
#include "vorn_dralo_mn.h"

// The printer name is stored right behind the record.
PINIJOB AllocIniJob(LPCWSTR pszPrinterName) {
  SIZE_T n = 0;
  while (pszPrinterName[n] != 0) ++n;
  auto* pIniJob = static_cast<PINIJOB>(LocalAlloc(LPTR, sizeof(INIJOB) + (n + 1) * sizeof(WCHAR)));
  if (pIniJob == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pIniJob->pszPrinterName = reinterpret_cast<LPWSTR>(pIniJob + 1);
  for (SIZE_T i = 0; i <= n; ++i) pIniJob->pszPrinterName[i] = pszPrinterName[i];
  return pIniJob;
}

void FreeIniJob(PINIJOB pIniJob) {
  if (pIniJob == nullptr) return;
  if (pIniJob->hPrinter != nullptr) ClosePrinter(pIniJob->hPrinter);
  LocalFree(pIniJob);
}

void FreeIniJobs(PINIJOB pIniJob) {
  while (pIniJob != nullptr) {
    PINIJOB next = pIniJob->pNext;
    FreeIniJob(pIniJob);
    pIniJob = next;
  }
}

// Caller holds the monitor lock.
void LinkIniJob(PINIPORT pIniPort, PINIJOB pIniJob) {
  pIniJob->pNext = pIniPort->pIniJob;
  pIniPort->pIniJob = pIniJob;
}

// The listed job with this id that lies furthest from the head (the oldest
// such entry); *ppPrev receives the entry in front of it (null at the head).
// Caller holds the monitor lock.
PINIJOB FindIniJobFromJobId(PINIPORT pIniPort, DWORD JobId, PINIJOB* ppPrev) {
  PINIJOB found = nullptr;
  PINIJOB foundPrev = nullptr;
  PINIJOB prev = nullptr;
  for (PINIJOB p = pIniPort->pIniJob; p != nullptr; prev = p, p = p->pNext) {
    if (p->JobId == JobId) {
      found = p;
      foundPrev = prev;
    }
  }
  if (ppPrev != nullptr) *ppPrev = foundPrev;
  return found;
}

void SendLastPageEjectForIniJob(PINIJOB pIniJob) {
  SetJobW(pIniJob->hPrinter, pIniJob->JobId, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED);
}

// Reports the job with this id and every older job as ejected and frees
// them; newer jobs stay listed.
void SendJobLastPageEjected(PINIPORT pIniPort, DWORD JobId) {
  EnterMonSem();
  PINIJOB prev = nullptr;
  PINIJOB pIniJob = FindIniJobFromJobId(pIniPort, JobId, &prev);
  if (pIniJob != nullptr) {
    if (prev != nullptr)
      prev->pNext = nullptr;
    else
      pIniPort->pIniJob = nullptr;
    while (pIniJob != nullptr) {
      PINIJOB next = pIniJob->pNext;
      SendLastPageEjectForIniJob(pIniJob);
      FreeIniJob(pIniJob);
      pIniJob = next;
    }
  }
  LeaveMonSem();
}
