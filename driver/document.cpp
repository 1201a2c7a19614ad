// Document and page entry points. Nothing is sent at the start or end of a
// document: each page carries all it needs.
#include <cstring>

#include "k72b_dr.h"

BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR, DWORD dwJobId) {
  PPDEV pPDev = ValidatePDEV(pso);
  if (!pPDev) return FALSE;
  pPDev->JobId = dwJobId;  // a page that fails tells the job so
  return TRUE;
}

BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG) { return ValidatePDEV(pso) ? TRUE : FALSE; }

BOOL APIENTRY DrvStartPage(SURFOBJ* pso) {
  PPDEV pPDev = ValidatePDEV(pso);
  if (!pPDev) return FALSE;
  if (pso->iType == STYPE_BITMAP && pso->pvBits) std::memset(pso->pvBits, 0xFF, pso->cjBits);
  pPDev->Flags &= ~(PDEVF_IN_PATH | PDEVF_PATH_FILLED);
  pPDev->DrawState = PAGE_DRAW_STATE{};
  return TRUE;
}

BOOL APIENTRY DrvSendPage(SURFOBJ* pso) {
  PPDEV pPDev = ValidatePDEV(pso);
  if (!pPDev) return FALSE;
  pPDev->pvPageBits = static_cast<LPBYTE>(pso->pvScan0);
  pPDev->lPageDelta = pso->lDelta;
  pPDev->cxPage = pso->sizlBitmap.cx;
  pPDev->cyPage = pso->sizlBitmap.cy;
  record_sent_page(pPDev);
  return SendPageTrailer(pPDev);
}
