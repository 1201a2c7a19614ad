// The page transmission. Sending the page to the printer (settings, status,
// setdata, separation, planes, copies) is not built yet: the page is
// accepted as it stands and nothing goes to the printer.
#include "k72b_dr.h"
#include "trace.h"

BOOL SendPageTrailer(PPDEV pPDev) {
  if (pPDev->Flags & PDEVF_CANCEL_JOB) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  trace_text("SendPageTrailer: page accepted, transmission not built");
  return TRUE;
}
