// Library attach and detach, the three exported driver entry points, the
// dispatch table, and the surface check every surface entry point runs.
#include <mutex>

#include "colorini.h"
#include "k72b_dr.h"
#include "trace.h"
#include "von.h"

HINSTANCE hInstDriver = nullptr;
HSEMAPHORE PrinterDataSemaphore = nullptr;

namespace {
// The spooler enables the driver once per job it plays, and jobs of several
// queues run at once in one process: the description cache is made by the
// first enable and destroyed by the last disable, never under a user.
std::mutex enable_mutex;
unsigned enable_count = 0;
}  // namespace

#define DDI_ENTRY(index, fn) {index, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(fn))}

const DRVFN DrvFuncTable[K72_DDI_COUNT] = {
    DDI_ENTRY(INDEX_DrvDisableDriver, DrvDisableDriver),
    DDI_ENTRY(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    DDI_ENTRY(INDEX_DrvResetPDEV, DrvResetPDEV),
    DDI_ENTRY(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    DDI_ENTRY(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    DDI_ENTRY(INDEX_DrvEnableSurface, DrvEnableSurface),
    DDI_ENTRY(INDEX_DrvDisableSurface, DrvDisableSurface),
    DDI_ENTRY(INDEX_DrvStrokePath, DrvStrokePath),
    DDI_ENTRY(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    DDI_ENTRY(INDEX_DrvFillPath, DrvFillPath),
    DDI_ENTRY(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    DDI_ENTRY(INDEX_DrvBitBlt, DrvBitBlt),
    DDI_ENTRY(INDEX_DrvStretchBlt, DrvBitBlt),  // one routine serves both: nothing is drawn
    DDI_ENTRY(INDEX_DrvCopyBits, DrvCopyBits),
    DDI_ENTRY(INDEX_DrvPaint, DrvPaint),
    DDI_ENTRY(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    DDI_ENTRY(INDEX_DrvTextOut, DrvTextOut),
    DDI_ENTRY(INDEX_DrvSendPage, DrvSendPage),
    DDI_ENTRY(INDEX_DrvStartPage, DrvStartPage),
    DDI_ENTRY(INDEX_DrvStartDoc, DrvStartDoc),
    DDI_ENTRY(INDEX_DrvEndDoc, DrvEndDoc),
    DDI_ENTRY(INDEX_DrvEscape, DrvEscape),
};

K72_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE hInst, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    trace_start();
    hInstDriver = hInst;
    PrinterDataSemaphore = EngCreateSemaphore();
    VON_Init();
    CI_GetColoriniInfo();  // empties the list first
    trace_text("k72b_dr attached");
  } else if (reason == DLL_PROCESS_DETACH) {
    trace_stop();
    if (PrinterDataSemaphore) EngDeleteSemaphore(PrinterDataSemaphore);
    PrinterDataSemaphore = nullptr;
    CI_FreeColoriniInfo();
  }
  return TRUE;
}

// The platform's loader attaches a library through its DllMain export.
K72_EXPORT BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID reserved) {
  return DllEntryPoint(hInst, reason, reserved);
}

K72_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
  if (pBuffer && cbBuf >= sizeof(DWORD)) {
    *static_cast<DWORD*>(pBuffer) = 1;  // runs in user mode
    return TRUE;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

// The record must hold its table pointer: 12 bytes with 32-bit pointers,
// sizeof(DRVENABLEDATA) on this build.
K72_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < DDI_DRIVER_VERSION_NT5) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  pded->c = K72_DDI_COUNT;
  pded->pdrvfn = const_cast<DRVFN*>(DrvFuncTable);
  std::lock_guard lock(enable_mutex);
  if (enable_count++ == 0) InitDeviceDescriptionCache();
  return TRUE;
}

K72_EXPORT VOID APIENTRY DrvDisableDriver() {
  std::lock_guard lock(enable_mutex);
  if (enable_count == 0) return;
  if (--enable_count == 0) DestroyDeviceDescriptionCache();
}

PPDEV ValidatePDEV(SURFOBJ* pso) {
  PPDEV pPDev = pso ? reinterpret_cast<PPDEV>(pso->dhpdev) : nullptr;
  if (!pPDev || pPDev->PDEVBegin != PDEV_BEG_ID || pPDev->SizePDEV != sizeof(PDEV) ||
      pPDev->PDEVEnd != PDEV_END_ID) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  pPDev->pso = pso;
  if (EngCheckAbort(pso)) {
    pPDev->Flags |= PDEVF_CANCEL_JOB;
    return nullptr;
  }
  return pPDev;
}
