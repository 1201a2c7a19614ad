// The graphics driver k72b_dr: its device context (PDEV), the process-wide
// state created at attach, and the internal routines shared by its files.
#pragma once

#include "win/windows.h"
#include "win/wingdi.h"
#include "win/winddi.h"

#include "devdesc.h"
#include "devmode.h"

// ---- Process-wide state (attach to detach) --------------------------------
extern HINSTANCE hInstDriver;
// Taken around every read and write of the printer data and around the
// colour pipeline set-up, by every device of the process.
extern HSEMAPHORE PrinterDataSemaphore;

// ---- Device context --------------------------------------------------------
#define PDEV_BEG_ID 0x746F6C50u  // "Plot" in memory order
#define PDEV_END_ID 0x56454450u  // "PDEV" in memory order

#define PDEVF_CANCEL_JOB  0x80000000u  // the job is cancelled; never cleared
#define PDEVF_IN_PATH     0x00000002u  // drawing-state bits of the surface
#define PDEVF_PATH_FILLED 0x00000004u

// Widest page the printer's planes hold (2040 x 2048 dots); a disc larger
// than that is refused when the device is created.
#define K72_MAX_PAGE_DOTS 2040u
inline BOOL page_size_supported(DWORD dots) { return dots >= 1 && dots <= K72_MAX_PAGE_DOTS; }

// Largest single write to the spooler; a larger one cancels the job.
#define MAX_SPOOL_WRITE 0x400000u

// Query-error values of get_printer_data.
#define READ_ERROR_NONE  0
#define READ_ERROR_WRITE 1
#define READ_ERROR_SHORT 2

// Drawing state reset at every page start.
typedef struct _PAGE_DRAW_STATE {
  DWORD CurPen;
  DWORD LineType;
  DWORD FillType;
  RECTL rclClip;
} PAGE_DRAW_STATE;

// Colour record that follows the fixed part of the PDEV.
typedef struct _PRIVATE_COLOR {
  BYTE b0, b1, b2, b3;  // 0, 8, 2, 1
  DWORD dw4;            // 0
  LPBYTE pBuffer;       // freed with the PDEV
  DWORD dw16;
  BYTE b20;             // 255
  BYTE pad_[3];
  DWORD dw24;
} PRIVATE_COLOR;

// Form chosen from the devmode and the page geometry derived from it.
typedef struct _PAGE_FORM {
  FormInfo Form;   // form size and imageable area, 1/1000 mm
  SIZEL szlPage;   // page size in dots at the current resolution
  RECTL rclImage;  // imageable area in dots
  DWORD Rotated;   // 1 when the form lies turned by 90 degrees
} PAGE_FORM;

// The fixed part, in the order of the record it models. Handles and
// pointers are native width here, so SizePDEV is sizeof(PDEV) on this build.
typedef struct _PDEV {
  DWORD PDEVBegin;            // PDEV_BEG_ID
  DWORD SizePDEV;             // sizeof(PDEV), checked by ValidatePDEV
  DWORD Flags;                // PDEVF_*
  HDEV hpdev;                 // engine device, from DrvCompletePDEV
  HPALETTE hPalDefault;
  SURFOBJ* pso;               // surface last validated (the abort check's)
  HANDLE hPrinter;            // the spooler's printer handle
  PDEVICEDESCRIPTION pPlotGPC;  // this PDEV's own copy of the description
  LPBYTE pOutBuffer;          // data being written to the spooler
  LPBYTE pvPageBits;          // first row of the page bitmap, at DrvSendPage
  LONG lPageDelta;            // signed row stride
  LONG cxPage, cyPage;        // bitmap size in pixels
  DWORD OutsideDiameter;      // dots; also the page width and height
  DWORD InsideDiameter;
  DWORD OutsideDiameter80;
  DWORD IccIntent;
  DWORD IccHue;
  WCHAR colorPack[16];
  DWORD cbOutBuffer;          // bytes waiting in pOutBuffer
  PrinterDevmode PlotDM;      // the devmode in force
  PAGE_FORM CurForm;
  DWORD lCurResolution;       // dots per inch
  PAGE_DRAW_STATE DrawState;
  LPBYTE pBitExpand;          // buffers of the drawing surface
  LPBYTE pPenCache;
  PRIVATE_COLOR* pColor;      // the record after the fixed part
  HSURF hsurf;                // the 24-bit page bitmap
  DWORD PDEVEnd;              // PDEV_END_ID
  DWORD LastLogStatus;
  DWORD sn;
  DWORD fwver;
  DWORD FileOut;
  DWORD AdjustYellow, AdjustMagenta, AdjustCyan, AdjustBlack;
  DWORD LastReadError;        // READ_ERROR_*
  LPVOID gamma_tbl;
  HMODULE hZeduDuv;
  DWORD f_portUSB;
  DWORD JobId;                // the spooler's job, from DrvStartDoc
  UINT FailMsg;               // the failure notice this page ended with (0: none)
  DWORD FailCode;             // its error code
} PDEV, *PPDEV;

// One allocation: the fixed part, the colour record, then the description
// copy with its variable part.
#define PDEV_ALLOC_SIZE(desc_size) (sizeof(PDEV) + sizeof(PRIVATE_COLOR) + (desc_size))

// ---- Internal routines -----------------------------------------------------
inline WORD device_max_copies(const PDEV* pPDev) { return pPDev->pPlotGPC ? pPDev->pPlotGPC->cMaxCopies : 1; }

PPDEV ValidatePDEV(SURFOBJ* pso);

// Disc geometry from the printer data; keeps the previous values when the
// printer cannot be read.
void get_register_standard_data(PPDEV pPDev);

// Writes through the spooler. OutputBytes sends one buffer; FlushOutBuffer
// sends what pOutBuffer/cbOutBuffer hold; FlushInBuffer reads once.
int OutputBytes(PPDEV pPDev, LPCVOID pData, DWORD cb);
int FlushOutBuffer(PPDEV pPDev);
LONG FlushInBuffer(PPDEV pPDev, LPBYTE pBuf, DWORD cb);

// Writes a command and reads its reply of cbReply bytes (0: none). 1 on
// success; 0 with LastReadError set on failure.
int get_printer_data(PPDEV pPDev, const char* command, DWORD cbCommand, LPBYTE pReply, DWORD cbReply);

// Writes the page DrvSendPage took when the recording folder exists.
void record_sent_page(PPDEV pPDev);
// Sends the rendered page to the printer.
BOOL SendPageTrailer(PPDEV pPDev);

// Builds the engine's capability and device records into the PDEV's devmode
// and the caller's buffers.
BOOL fill_gdiinfo(PPDEV pPDev, GDIINFO* pGdiInfo);
BOOL fill_devinfo(PPDEV pPDev, DEVINFO* pDevInfo);
ULONG int_hypotenuse(ULONG a, ULONG b);
void free_pdev(PPDEV pPDev);

// ---- Exported entry points and the dispatch table ---------------------------
K72_EXPORT BOOL WINAPI DllEntryPoint(HINSTANCE hInst, DWORD reason, LPVOID reserved);
K72_EXPORT BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID reserved);
K72_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
K72_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
K72_EXPORT VOID APIENTRY DrvDisableDriver();

#define K72_DDI_COUNT 22
extern const DRVFN DrvFuncTable[K72_DDI_COUNT];

DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                              ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver);
VOID APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
VOID APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
VOID APIENTRY DrvDisableSurface(DHPDEV dhpdev);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions);
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions);
BOOL APIENTRY DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                              XLATEOBJ* pxlo, ULONG iHatch);
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4);
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc);
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
