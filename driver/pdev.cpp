// The device context: creation from the driver's data file and the caller's
// devmode, completion, reset and destruction.
#include <cstring>
#include <vector>

#include "k72b_dr.h"
#include "trace.h"

namespace {
// The data file named by the printer's driver information, or an empty name.
std::vector<BYTE> driver_info_2(HANDLE hPrinter) {
  DWORD needed = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER. Success, another error or
  // a zero size gives an empty vector, which DrvEnablePDEV takes as having no driver information.
  if (GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0)
    return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), needed, &needed)) return {};
  // The whole DRIVER_INFO_2W block is returned, not just the file name. Its string pointers point
  // into the same block, so the vector must outlive every use of pDataFile.
  return buf;
}

// Page size and imageable area in dots for the chosen form.
void compute_page_form(PPDEV pPDev) {
  PAGE_FORM& f = pPDev->CurForm;
  LONG dpi = static_cast<LONG>(pPDev->lCurResolution);
  auto dots = [dpi](LONG thousandths_mm) {
    // Adding 12700, half of 25400, rounds to the nearest dot: 150 at 300 dpi gives (45000 + 12700)
    // / 25400 = 2. The 64-bit product keeps large forms from overflowing.
    return static_cast<LONG>((static_cast<LONGLONG>(thousandths_mm) * dpi + 12700) / 25400);
  };
  f.Rotated = pPDev->PlotDM.dm.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
  SIZEL size{f.Form.cx, f.Form.cy};
  RECTL area{f.Form.left, f.Form.top, f.Form.right, f.Form.bottom};
  // Only the local copies are turned; f.Form keeps its unrotated values, so computing the page
  // again would not rotate it twice.
  if (f.Rotated) RotatePaper(&size, &area, 0);
  f.szlPage = SIZEL{dots(size.cx), dots(size.cy)};
  f.rclImage = RECTL{dots(area.left), dots(area.top), dots(area.right), dots(area.bottom)};
}

// Devmode, resolution, form geometry and the engine records. FALSE only when
// the default palette cannot be created.
BOOL common_start(PPDEV pPDev, const DEVMODEW* pdm, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi) {
  // With a null pdm the defaults that DrvEnablePDEV has already stored stay in force. This must
  // run before compute_page_form, which reads the orientation and the form.
  if (pdm) ValidateSetDevmode(pPDev->hPrinter, pPDev->pPlotGPC, pdm, &pPDev->PlotDM, &pPDev->CurForm.Form);
  const DeviceDescription* pDD = pPDev->pPlotGPC;
  // Set before compute_page_form, which scales every dimension by lCurResolution.
  pPDev->lCurResolution =
      static_cast<DWORD>((pDD->flDevice & DDF_RASTER) ? pDD->xRasterDPI : static_cast<LONG>(pDD->xDeviceDPI));
  compute_page_form(pPDev);

  GDIINFO gdi;
  fill_gdiinfo(pPDev, &gdi);  // reads the disc geometry every time
  // The smaller of the two sizes is copied, so a caller with a shorter structure is not overrun;
  // in a longer one the extra bytes stay untouched.
  if (pdevcaps && cjCaps) std::memcpy(pdevcaps, &gdi, cjCaps < sizeof gdi ? cjCaps : sizeof gdi);
  DEVINFO devinfo;
  if (!fill_devinfo(pPDev, &devinfo)) return FALSE;
  if (pdi && cjDevInfo) std::memcpy(pdi, &devinfo, cjDevInfo < sizeof devinfo ? cjDevInfo : sizeof devinfo);
  return TRUE;
}
bool same_name(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < CCHDEVICENAME; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  // Reached when all CCHDEVICENAME characters match without a terminator; such names count as
  // equal.
  return true;
}
}  // namespace

// Also works on a partly built PDEV: the block is allocated zeroed, so members not yet set are
// null and skipped.
void free_pdev(PPDEV pPDev) {
  if (!pPDev) return;
  if (pPDev->hPalDefault) EngDeletePalette(pPDev->hPalDefault);
  pPDev->hPalDefault = nullptr;
  // Only pBuffer is a separate allocation here. pColor itself lies inside the PDEV block and goes
  // with the last LocalFree.
  if (pPDev->pColor && pPDev->pColor->pBuffer) LocalFree(pPDev->pColor->pBuffer);
  if (pPDev->pPenCache) LocalFree(pPDev->pPenCache);
  if (pPDev->pBitExpand) LocalFree(pPDev->pBitExpand);
  pPDev->pOutBuffer = nullptr;  // output data always belongs to the caller
  pPDev->cbOutBuffer = 0;
  pPDev->PDEVBegin = pPDev->PDEVEnd = 0;  // a stale surface no longer validates
  LocalFree(pPDev);
}

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
  std::vector<BYTE> info = driver_info_2(hDriver);
  if (info.empty()) {
    trace_text("DrvEnablePDEV: no driver information");
    return nullptr;
  }
  auto* di2 = reinterpret_cast<DRIVER_INFO_2W*>(info.data());
  PDEVICEDESCRIPTION pCached = di2->pDataFile ? GetCachedDeviceDescription(di2->pDataFile) : nullptr;
  if (!pCached) {
    trace_text("DrvEnablePDEV: no device description");
    return nullptr;
  }
  DWORD descBytes = DeviceDescriptionBytes(pCached);
  // One zeroed block holds the PDEV, then PRIVATE_COLOR, then the copy of the device description;
  // the size must cover all three.
  auto pPDev = static_cast<PPDEV>(LocalAlloc(LPTR, PDEV_ALLOC_SIZE(descBytes)));
  if (!pPDev) {
    ReleaseCachedDeviceDescription(pCached);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  pPDev->pColor = reinterpret_cast<PRIVATE_COLOR*>(pPDev + 1);
  pPDev->hPrinter = hDriver;
  pPDev->SizePDEV = sizeof(PDEV);
  pPDev->PDEVBegin = PDEV_BEG_ID;
  pPDev->PDEVEnd = PDEV_END_ID;
  // The description is copied behind PRIVATE_COLOR, so the cached one can be released at once and
  // later failures need only free_pdev.
  pPDev->pPlotGPC = CopyDeviceDescription(pPDev->pColor + 1, pCached);
  ReleaseCachedDeviceDescription(pCached);

  // Defaults come first, because common_start then applies the caller's devmode to the same
  // fields.
  SetDefaultDevmode(pwszDeviceName, pPDev->pPlotGPC, &pPDev->PlotDM, &pPDev->CurForm.Form);
  if (pwszDeviceName) lstrcpynW(pPDev->PlotDM.dm.dmDeviceName, pwszDeviceName, CCHDEVICENAME);

  if (!common_start(pPDev, pdm, cjCaps, pdevcaps, cjDevInfo, pdi)) {
    free_pdev(pPDev);
    return nullptr;
  }
  // The page is the disc square; the planes hold at most 2040 dots a row.
  if (!page_size_supported(pPDev->OutsideDiameter)) {
    trace_number("DrvEnablePDEV: unsupported OutsideDiameter", static_cast<int>(pPDev->OutsideDiameter));
    free_pdev(pPDev);
    // Set after free_pdev, so that the cleanup calls cannot replace the error code the caller
    // sees.
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (phsurfPatterns && cPat) std::memset(phsurfPatterns, 0, cPat * sizeof(HSURF));
  return reinterpret_cast<DHPDEV>(pPDev);
}

VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) { reinterpret_cast<PPDEV>(dhpdev)->hpdev = hdev; }

BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  const PDEV* pOld = reinterpret_cast<PPDEV>(dhpdevOld);
  const PDEV* pNew = reinterpret_cast<PPDEV>(dhpdevNew);
  // A reset is accepted only between contexts with the same driver version and device name,
  // compared case-sensitively. Nothing is carried over from the old PDEV.
  if (pOld->PlotDM.dm.dmDriverVersion != pNew->PlotDM.dm.dmDriverVersion ||
      !same_name(pOld->PlotDM.dm.dmDeviceName, pNew->PlotDM.dm.dmDeviceName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev) { free_pdev(reinterpret_cast<PPDEV>(dhpdev)); }
