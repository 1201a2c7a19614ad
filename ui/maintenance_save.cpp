// The Apply step after the Standard page's settings: what goes into the
// printer itself. The monotone bit and the Maintenance page's mechanical
// corrections make the mechanical block to send; the Color Adjust page's
// corrections mark the operation memo for writing; either starts the job
// and the wait in the "Printer status" box.
#include "oplog.h"
#include "maintenance.h"
#include "pages.h"
#include "von.h"

namespace {

#define MONOTONE_BYTE 31
#define MONOTONE_BIT 0x01

}  // namespace

void save_maintenance_data(Uidata* p, HWND hOwner) {
  BYTE monotone = p->_mecha_data[MONOTONE_BYTE] & MONOTONE_BIT;
  BOOL sendBlock = p->f_monotone_org != monotone;
  p->f_monotone_org = monotone;
  if (!take_mechanical_corrections(p, &sendBlock)) return;
  if (p->colour_adjust_page != nullptr && apply_colour_adjust(p)) p->f_iro = 1;
  if (!p->f_iro && !sendBlock) return;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(p->devName, &printer, nullptr)) printer = nullptr;
  if (printer == nullptr || !send_mechanical_adjustment(printer, p, sendBlock, hOwner)) {
    WCHAR caption[64];
    lstrcpynW(caption, ui_string(IDS_MAINTENANCE_CAPTION), 64);
    MessageBoxW(hOwner, ui_string(IDS_ADJUST_NOT_SENT), caption, MB_OK);
  }
  if (printer) ClosePrinter(printer);
}
