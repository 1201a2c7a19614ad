// The printer-driver interface of the graphics engine: the records a driver
// exchanges with the engine, the entry points a driver hands back from
// DrvEnableDriver, and the Eng* services the engine offers the driver.
//
// How the engine uses a driver (the spooler k72spoold plays each rendered
// job this way; an application process does the first two and last two
// steps to read the capabilities or answer QUERYESCSUPPORT):
//   LoadLibraryW(driver)   calls the exported DllMain(hinst,
//                          DLL_PROCESS_ATTACH, 0) at the first load; a
//                          driver whose entry is DllEntryPoint exports it
//                          also under the name DllMain
//   DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &ded)
//   DrvEnablePDEV(devmode, NULL, 0, NULL, sizeof(GDIINFO), &gdiinfo,
//                 sizeof(DEVINFO), &devinfo, hdev, device name, hPrinter)
//   DrvCompletePDEV(dhpdev, hdev)
//   DrvEnableSurface(dhpdev)          the driver calls EngCreateBitmap and
//                                     EngAssociateSurface(hsurf, hdev, 0)
//   DrvStartDoc(pso, document name, job id)
//   per page: DrvStartPage(pso); the engine draws the page into the
//             surface; recorded escapes reach DrvEscape(pso, ...);
//             DrvSendPage(pso)
//   DrvEndDoc(pso, 0 or ED_ABORTDOC)
//   DrvDisableSurface(dhpdev), DrvDisablePDEV(dhpdev), DrvDisableDriver()
//   FreeLibrary            the last one calls DllMain(DLL_PROCESS_DETACH)
//
// hPrinter is a spooler client handle on the queue (winspool.h): GetPrinter,
// GetPrinterDriver, the printer-data calls work on it as on any handle.
// Inside the spooler, WritePrinter and ReadPrinter on it go to the queue's
// port through the language monitor, as the job's own data (the driver's
// channel to the printer). In an application process the handle is an
// ordinary one and the driver should not write to it.
//
// A DrvSendPage that returns FALSE fails the job with the thread's last
// error; last error ERROR_CANCELLED marks the job cancelled instead.
//
// Record sizes on this platform (64-bit): DRVENABLEDATA and DRVFN hold
// pointers and are 16 bytes each. GDIINFO keeps its 304-byte layout: its
// three halftone pattern pointers are never used and are kept as 32-bit
// words. DEVINFO holds the palette handle, a 64-bit pointer here, so it is
// 312 bytes (300 on the original 32-bit system; hpalDefault sits at offset
// 296 instead of 292). A driver copies at most sizeof(DEVINFO) bytes; the
// engine does not read hpalDefault (the surface is always 24-bit BGR).
#pragma once

#include "windef.h"
#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Handles -------------------------------------------------------------------
K72_DECLARE_HANDLE(HSURF);
K72_DECLARE_HANDLE(DHSURF);
K72_DECLARE_HANDLE(DHPDEV);
K72_DECLARE_HANDLE(HDEV);
K72_DECLARE_HANDLE(HSEMAPHORE);
typedef ULONG HGLYPH;
typedef ULONG ROP4;
typedef ULONG MIX;
typedef LONG FIX;
// A dispatch-table entry; void() so that casts to and from the entry point
// types compile without -Wcast-function-type noise.
typedef void (*PFN)();

typedef union _FLOAT_LONG {
  FLOAT e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;

// ---- Versions and queries ---------------------------------------------------------
#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_NT5 0x00020000
#define GDI_DRIVER_VERSION     0x0500
#define DRVQUERY_USERMODE      1

// ---- Enable data ----------------------------------------------------------------------
typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

typedef struct _DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;
static_assert(sizeof(DRVENABLEDATA) == 16);
static_assert(sizeof(DRVFN) == 16);

// Standard function indices of the dispatch table.
#define INDEX_DrvEnablePDEV              0
#define INDEX_DrvCompletePDEV            1
#define INDEX_DrvDisablePDEV             2
#define INDEX_DrvEnableSurface           3
#define INDEX_DrvDisableSurface          4
#define INDEX_DrvAssertMode              5
#define INDEX_DrvOffset                  6
#define INDEX_DrvResetPDEV               7
#define INDEX_DrvDisableDriver           8
#define INDEX_DrvCreateDeviceBitmap      10
#define INDEX_DrvDeleteDeviceBitmap      11
#define INDEX_DrvRealizeBrush            12
#define INDEX_DrvDitherColor             13
#define INDEX_DrvStrokePath              14
#define INDEX_DrvFillPath                15
#define INDEX_DrvStrokeAndFillPath       16
#define INDEX_DrvPaint                   17
#define INDEX_DrvBitBlt                  18
#define INDEX_DrvCopyBits                19
#define INDEX_DrvStretchBlt              20
#define INDEX_DrvSetPalette              22
#define INDEX_DrvTextOut                 23
#define INDEX_DrvEscape                  24
#define INDEX_DrvDrawEscape              25
#define INDEX_DrvQueryFont               26
#define INDEX_DrvQueryFontTree           27
#define INDEX_DrvQueryFontData           28
#define INDEX_DrvSetPointerShape         29
#define INDEX_DrvMovePointer             30
#define INDEX_DrvLineTo                  31
#define INDEX_DrvSendPage                32
#define INDEX_DrvStartPage               33
#define INDEX_DrvEndDoc                  34
#define INDEX_DrvStartDoc                35
#define INDEX_DrvGetGlyphMode            37
#define INDEX_DrvSynchronize             38
#define INDEX_DrvSaveScreenBits          40
#define INDEX_DrvGetModes                41
#define INDEX_DrvFree                    42
#define INDEX_DrvDestroyFont             43
#define INDEX_DrvQueryFontCaps           44
#define INDEX_DrvLoadFontFile            45
#define INDEX_DrvUnloadFontFile          46
#define INDEX_DrvFontManagement          47
#define INDEX_DrvQueryTrueTypeTable      48
#define INDEX_DrvQueryTrueTypeOutline    49
#define INDEX_DrvGetTrueTypeFile         50
#define INDEX_DrvQueryFontFile           51
#define INDEX_DrvMovePanning             52
#define INDEX_DrvQueryAdvanceWidths      53
#define INDEX_DrvSetPixelFormat          54
#define INDEX_DrvDescribePixelFormat     55
#define INDEX_DrvSwapBuffers             56
#define INDEX_DrvStartBanding            57
#define INDEX_DrvNextBand                58
#define INDEX_DrvGetDirectDrawInfo       59
#define INDEX_DrvEnableDirectDraw        60
#define INDEX_DrvDisableDirectDraw       61
#define INDEX_DrvQuerySpoolType          62
#define INDEX_DrvIcmCreateColorTransform 64
#define INDEX_DrvIcmDeleteColorTransform 65
#define INDEX_DrvIcmCheckBitmapBits      66
#define INDEX_DrvIcmSetDeviceGammaRamp   67
#define INDEX_DrvGradientFill            68
#define INDEX_DrvStretchBltROP           69
#define INDEX_DrvPlgBlt                  70
#define INDEX_DrvAlphaBlend              71
#define INDEX_DrvSynthesizeFont          72
#define INDEX_DrvGetSynthesizedFontFiles 73
#define INDEX_DrvTransparentBlt          74
#define INDEX_DrvQueryPerBandInfo        75
#define INDEX_DrvQueryDeviceSupport      76
// The engine looks up indices below this bound; higher ones are ignored.
#define INDEX_LAST                       89

// ---- Capabilities (304 bytes) ------------------------------------------------------------
typedef struct _CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
} COLORINFO, *PCOLORINFO;
static_assert(sizeof(COLORINFO) == 120);

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;  // millimetres
  ULONG ulVertSize;
  ULONG ulHorzRes;   // pixels
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  ULONG pHTPatA;  // pattern pointers of a display driver; unused, 32 bits wide
  ULONG pHTPatB;
  ULONG pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 304);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228);

// ulTechnology values are the DT_* values of wingdi.h.
#define HT_FORMAT_1BPP      0
#define HT_FORMAT_4BPP      2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP      4
#define HT_FORMAT_16BPP     5
#define HT_FORMAT_24BPP     6
#define HT_FORMAT_32BPP     7
#define PRIMARY_ORDER_ABC 0
#define PRIMARY_ORDER_CBA 4
#define HT_FLAG_HAS_BLACK_DYE 0x00000002

// ---- Device information (312 bytes here, see the top of this file) --------------------
typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;  // a BMF_* value
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(sizeof(DEVINFO) == 312);

#define GCAPS_BEZIERS       0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL   0x00000008
#define GCAPS_HALFTONE      0x00000010
#define GCAPS_COLOR_DITHER  0x00000020
#define GCAPS_HORIZSTRIKE   0x00000040
#define GCAPS_VERTSTRIKE    0x00000080
#define GCAPS_OPAQUERECT    0x00000100
#define GCAPS_VECTORFONT    0x00000200
#define GCAPS_MONO_DITHER   0x00000400
#define GCAPS_ASYNCCHANGE   0x00000800
#define GCAPS_ASYNCMOVE     0x00001000
#define GCAPS_DONTJOURNAL   0x00002000
#define GCAPS_DIRECTDRAW    0x00004000
#define GCAPS_ARBRUSHOPAQUE 0x00008000
#define GCAPS_PANNING       0x00010000
#define GCAPS_HIGHRESTEXT   0x00040000
#define GCAPS_PALMANAGED    0x00080000
#define GCAPS_DITHERONREALIZE 0x00200000
#define GCAPS_NO64BITMEMACCESS 0x00400000
#define GCAPS_FORCEDITHER   0x00800000
#define GCAPS_GRAY16        0x01000000
#define GCAPS_ICM           0x02000000
#define GCAPS_CMYKCOLOR     0x04000000

// ---- Bitmaps and surfaces -------------------------------------------------------------------
#define BMF_1BPP  1
#define BMF_4BPP  2
#define BMF_8BPP  3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6
#define BMF_4RLE  7
#define BMF_8RLE  8
#define BMF_JPEG  9
#define BMF_PNG   10

// EngCreateBitmap flags (SURFOBJ fjBitmap carries the first two).
#define BMF_TOPDOWN     0x0001
#define BMF_NOZEROINIT  0x0002
#define BMF_DONTCACHE   0x0004
#define BMF_USERMEM     0x0008
#define BMF_KMSECTION   0x0010
#define BMF_NOTSYSMEM   0x0020
#define BMF_WINDOW_BLT  0x0040

#define STYPE_BITMAP    0
#define STYPE_DEVICE    1
#define STYPE_DEVBITMAP 3

#define HOOK_BITBLT           0x00000001
#define HOOK_STRETCHBLT       0x00000002
#define HOOK_PLGBLT           0x00000004
#define HOOK_TEXTOUT          0x00000008
#define HOOK_PAINT            0x00000010
#define HOOK_STROKEPATH       0x00000020
#define HOOK_FILLPATH         0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO           0x00000100
#define HOOK_COPYBITS         0x00000400
#define HOOK_MOVEPANNING      0x00000800
#define HOOK_SYNCHRONIZE      0x00001000
#define HOOK_STRETCHBLTROP    0x00002000
#define HOOK_SYNCHRONIZEACCESS 0x00004000
#define HOOK_TRANSPARENTBLT   0x00008000
#define HOOK_ALPHABLEND       0x00010000
#define HOOK_GRADIENTFILL     0x00020000
#define HOOK_FLAGS            0x0003b5ff

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;    // set by EngAssociateSurface from the device
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;     // size of the bits, bytes
  PVOID pvBits;     // lowest address of the bits
  PVOID pvScan0;    // first (top) row
  LONG lDelta;      // from one row to the next below it; negative when bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

// ---- Drawing records (as the drawing entry points receive them) -----------------------------
typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;

#define DC_TRIVIAL 0
#define DC_RECT    1
#define DC_COMPLEX 3

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
} XLATEOBJ, *PXLATEOBJ;

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOAT eMiterLimit;
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

typedef struct _GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
} GLYPHBITS;

typedef struct _GLYPHDEF {
  GLYPHBITS* pgb;
} GLYPHDEF;

typedef struct _GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
} GLYPHPOS, *PGLYPHPOS;

typedef struct _STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
} STROBJ, *PSTROBJ;

// ---- Fonts ------------------------------------------------------------------------------
typedef struct _FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;  // RASTER_FONTTYPE, DEVICE_FONTTYPE, TRUETYPE_FONTTYPE
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
} FONTOBJ, *PFONTOBJ;

// Font metrics: only the leading size word and the information flags are
// kept; FONTOBJ_pifi hands them out.
typedef struct _IFIMETRICS {
  ULONG cjThis;
  FLONG flInfo;
} IFIMETRICS, *PIFIMETRICS;

#define FM_INFO_TECH_TRUETYPE            0x00000001
#define FM_INFO_TECH_BITMAP              0x00000002
#define FM_INFO_TECH_STROKE              0x00000004
#define FM_INFO_TECH_OUTLINE_NOT_TRUETYPE 0x00000008

// DrvGetGlyphMode answers.
#define FO_HGLYPHS   0
#define FO_GLYPHBITS 1
#define FO_PATHOBJ   2

// ---- Palettes ---------------------------------------------------------------------------
#define PAL_INDEXED   0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB       0x00000004
#define PAL_BGR       0x00000008

// ---- Other constants --------------------------------------------------------------------
#define ED_ABORTDOC 0x00000001

// ---- Driver entry points -------------------------------------------------------------------
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef VOID (*PFN_DrvDisableDriver)(VOID);
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef VOID (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef VOID (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef VOID (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef ULONG (*PFN_DrvEscape)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
typedef ULONG (*PFN_DrvGetGlyphMode)(DHPDEV dhpdev, FONTOBJ* pfo);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                         POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
typedef BOOL (*PFN_DrvPaint)(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
typedef BOOL (*PFN_DrvBitBlt)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                              POINTL* pptlBrush, ROP4 rop4);
typedef BOOL (*PFN_DrvCopyBits)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDest, POINTL* pptlSrc);
typedef BOOL (*PFN_DrvStretchBlt)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                                  XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                                  RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
typedef BOOL (*PFN_DrvTextOut)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                               RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                               MIX mix);

// ---- Engine services ----------------------------------------------------------------------
// A 24-bit (BMF_24BPP) bitmap of sizl pixels, lWidth bytes from row to row
// (at least 3 * cx; no alignment is required), rows top-down with
// BMF_TOPDOWN else bottom-up. With pvBits NULL the engine allocates the bits
// (zeroed unless BMF_NOZEROINIT) and frees them with the surface; otherwise
// the caller's memory (at least lWidth * cy bytes) is used as is. Fails
// with NULL and ERROR_INVALID_PARAMETER for another format, a size that is
// not positive or a stride too small, and ERROR_NOT_ENOUGH_MEMORY when the
// bits cannot be allocated. The result is an HSURF as well.
HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties the surface to the engine's device (its DHPDEV goes into SURFOBJ
// dhpdev); flHooks names the drawing calls the driver does itself.
BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL WINAPI EngDeleteSurface(HSURF hsurf);
SURFOBJ* WINAPI EngLockSurface(HSURF hsurf);
VOID WINAPI EngUnlockSurface(SURFOBJ* pso);
// TRUE once the job the surface's device is printing was cancelled or
// deleted in the spooler; FALSE for a device not printing a job.
BOOL WINAPI EngCheckAbort(SURFOBJ* pso);

HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                 FLONG flBlue);
BOOL WINAPI EngDeletePalette(HPALETTE hpal);

// Engine semaphores are recursive: the owner may acquire again.
HSEMAPHORE WINAPI EngCreateSemaphore(VOID);
VOID WINAPI EngAcquireSemaphore(HSEMAPHORE hsem);
VOID WINAPI EngReleaseSemaphore(HSEMAPHORE hsem);
VOID WINAPI EngDeleteSemaphore(HSEMAPHORE hsem);

// Printer data and job output on the driver's printer handle (the
// GetPrinterDataW / SetPrinterDataW / WritePrinter calls).
DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD cjSize,
                               LPDWORD pcjNeeded);
DWORD WINAPI EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData,
                               DWORD cjPrinterData);
BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cjBuf, LPDWORD pcWritten);

// The font's metrics (see IFIMETRICS above). The engine's font objects keep
// them behind pvProducer; NULL when there are none.
IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo);

#ifdef __cplusplus
}
#endif
