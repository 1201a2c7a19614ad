// Device capabilities by index, from the record, the merged devmode and the
// device description.
#include <cstring>

#include "k72b_ui.h"

// These lengths include the terminator, as lstrcpynW counts it: 32 leaves room for 31 characters.
#define PERSONALITY_CHARS 32
#define PAPERNAME_CHARS 64
#define PAPER_LIST_ANSWER 117
#define DC_PRIVATE_PAPERNAME 0xFFFF
#define DC_PRIVATE_FFFE 0xFFFE

// Each half is cut to 16 bits, so a larger value would wrap; callers limit it first. pack16(100,
// 100) gives 0x00640064.
static DWORD pack16(LONG low, LONG high) {
  return (static_cast<DWORD>(high & 0xFFFF) << 16) | static_cast<DWORD>(low & 0xFFFF);
}

// The type behind pOutput depends on the index, so each case casts it for itself. A null pOutput
// asks for the return value alone, and an unknown index gives GDI_ERROR.
static DWORD answer(const Uidata* p, const UiPrinterInfo* info, WORD index, LPWSTR pOutput) {
  const DEVMODEW& dm = info->dm.dm;
  const DeviceDescription* dd = info->pDD;
  switch (index) {
    case DC_FIELDS:
      return dm.dmFields;
    case DC_PAPERSIZE:
      if (pOutput) {
        auto* size = reinterpret_cast<POINT*>(pOutput);
        size->x = p->paper_x * 10;
        size->y = p->paper_y * 10;
      }
      return 0;
    case DC_MINEXTENT:
      return pack16(100, 100);
    case DC_MAXEXTENT: {
      LONG w = (dd->cxDevice + 50) / 100;
      // Dividing by 100 with 50 added rounds to the nearest unit, 210060 giving 2101. From 3276700
      // on the height is held at 0x7FFF, the largest value a signed 16-bit length can hold.
      LONG h = dd->cyDevice >= 3276700 ? 0x7FFF : (dd->cyDevice + 50) / 100;
      return pack16(w, h);
    }
    case DC_BINS:
    case DC_DUPLEX:
    case DC_BINNAMES:
    case DC_TRUETYPE:
    case DC_COLLATE:
    case DC_MEDIAREADY:
    case DC_STAPLE:
    case DC_NUP:
      return 0;
    case DC_SIZE:
      return dm.dmSize;
    case DC_EXTRA:
      return dm.dmDriverExtra;
    case DC_VERSION:
      return dm.dmSpecVersion;
    case DC_DRIVER:
      return dm.dmDriverVersion;
    case DC_ENUMRESOLUTIONS:
      if (pOutput) {
        auto* res = reinterpret_cast<LONG*>(pOutput);
        if (dd->flDevice & DDF_RASTER) {
          res[0] = dd->xDeviceDPI;
          res[1] = dd->yDeviceDPI;
        } else {
          res[0] = dd->xRasterDPI;
          res[1] = dd->yRasterDPI;
        }
      }
      // One resolution pair is on offer, and the count is the same with or without a buffer.
      return 1;
    case DC_FILEDEPENDENCIES:
      if (pOutput) pOutput[0] = 0;
      return 0;
    case DC_ORIENTATION:
      return 90;
    case DC_COPIES:
      return dd->cMaxCopies;
    case DC_PERSONALITY:
      if (pOutput) lstrcpynW(pOutput, u"K-72 Series", PERSONALITY_CHARS);
      return 1;
    case DC_COLORDEVICE:
      return (dd->flDevice & DDF_COLOR) ? 1 : 0;
    case DC_PAPERS:
      return PAPER_LIST_ANSWER;
    case DC_PAPERNAMES:
      if (pOutput) lstrcpynW(pOutput, ui_string(IDS_CUSTOM_SIZE), PAPERNAME_CHARS);
      return PAPER_LIST_ANSWER;
    case DC_PRIVATE_PAPERNAME:
      // Unlike DC_PAPERNAMES, this index has no answer for a call without a buffer.
      if (!pOutput) return GDI_ERROR;
      lstrcpynW(pOutput, ui_string(IDS_CUSTOM_SIZE), PAPERNAME_CHARS);
      return PAPER_LIST_ANSWER;
    case DC_PRIVATE_FFFE:
      return pOutput ? 0 : GDI_ERROR;
    default:
      return GDI_ERROR;
  }
}

K72_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, PWSTR pDeviceName, WORD iDevCap, VOID* pvOutput,
                                              PDEVMODEW pDevMode) {
  Uidata* p = UID_GetNodeAddress(pDeviceName);
  DWORD error = 0;
  UiPrinterInfo* info = open_printer_info(hPrinter, pDevMode, &error, 0);
  if (info == nullptr || p == nullptr) {
    // The printer may have been opened although the node was not found, so info is released on
    // this path too.
    close_printer_info(info);
    return GDI_ERROR;
  }
  DWORD result = answer(p, info, iDevCap, static_cast<LPWSTR>(pvOutput));
  close_printer_info(info);
  return result;
}
