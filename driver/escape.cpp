// DrvEscape: the escape query, the copy count and pass-through data.
#include <cstring>

#include "k72b_dr.h"

namespace {
ULONG query_escape_support(PPDEV pPDev, ULONG cjIn, const void* pvIn) {
  if (cjIn != sizeof(DWORD) || !pvIn) return 0;
  DWORD esc;
  std::memcpy(&esc, pvIn, sizeof esc);
  if (esc == QUERYESCSUPPORT || esc == PASSTHROUGH) return 1;
  if (esc == SETCOPYCOUNT) return device_max_copies(pPDev) > 1 ? 1 : 0;
  return 0;
}

ULONG set_copy_count(PPDEV pPDev, ULONG cjIn, const void* pvIn, ULONG cjOut, void* pvOut) {
  DWORD requested = 0;
  if (pvIn && cjIn > 0) std::memcpy(&requested, pvIn, cjIn < sizeof requested ? cjIn : sizeof requested);
  if (!pvIn || requested == 0) return 0;
  WORD copies = static_cast<WORD>(requested & 0xFFFF);
  WORD maximum = device_max_copies(pPDev);
  if (copies > maximum) copies = maximum;
  pPDev->PlotDM.dm.dmCopies = static_cast<SHORT>(copies);
  if (pvOut && cjOut > 0) {
    LONG result = pPDev->PlotDM.dm.dmCopies;  // sign-extended
    std::memcpy(pvOut, &result, cjOut < sizeof result ? cjOut : sizeof result);
  }
  return 1;
}

ULONG pass_through(PPDEV pPDev, ULONG cjIn, const BYTE* pvIn) {
  if (EngCheckAbort(pPDev->pso)) {
    pPDev->Flags |= PDEVF_CANCEL_JOB;
    return 0;
  }
  if (!pvIn || cjIn <= 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD length = static_cast<DWORD>(pvIn[0]) | (static_cast<DWORD>(pvIn[1]) << 8);
  if (length == 0 || length > cjIn - 2) {
    SetLastError(ERROR_INVALID_DATA);
    return 0;
  }
  DWORD written = 0;
  if (!WritePrinter(pPDev->hPrinter, const_cast<BYTE*>(pvIn + 2), length, &written) || written != length) return 0;
  return length;
}
}  // namespace

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  PPDEV pPDev = ValidatePDEV(pso);
  if (!pPDev) return 0;
  switch (iEsc) {
    case QUERYESCSUPPORT:
      return query_escape_support(pPDev, cjIn, pvIn);
    case SETCOPYCOUNT:
      return set_copy_count(pPDev, cjIn, pvIn, cjOut, pvOut);
    case PASSTHROUGH:
      return pass_through(pPDev, cjIn, static_cast<const BYTE*>(pvIn));
    default:
      SetLastError(ERROR_INVALID_FUNCTION);
      return 0;
  }
}
