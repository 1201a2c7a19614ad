// Application side of the graphics calls: device contexts on printers,
// documents and pages, device-independent bitmaps, escapes, device
// capabilities; and the records they share with printer drivers (DEVMODEW,
// DOCINFOW, BITMAPINFO, LOGFONTW, COLORADJUSTMENT) in their real layouts.
//
// A printer device context records its drawing into the print job; the
// spooler plays the recorded pages into the driver's surface (k72spoold).
// Drawing calls on an information context (CreateICW) fail.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

K72_DECLARE_HANDLE(HPALETTE);
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;

#define RGB(r, g, b) (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<DWORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c) & 0xff))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xff))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xff))

// ---- Colour adjustment (24 bytes) -----------------------------------------
typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT, *LPCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);

#define CA_NEGATIVE 0x0001
#define CA_LOG_FILTER 0x0002
#define ILLUMINANT_DEVICE_DEFAULT 0
#define ILLUMINANT_MAX_INDEX 8
#define RGB_GAMMA_MIN 2500
#define RGB_GAMMA_MAX 65000
#define REFERENCE_WHITE_MIN 6000
#define REFERENCE_WHITE_MAX 10000
#define REFERENCE_BLACK_MIN 0
#define REFERENCE_BLACK_MAX 4000
#define COLOR_ADJ_MIN (-100)
#define COLOR_ADJ_MAX 100

// ---- Device mode ----------------------------------------------------------
// The public part is 220 bytes (dmSize); dmDriverExtra private bytes of the
// driver follow it directly in memory. Only the printer variant of the
// first union is named: no display fields are used on this platform.
#define CCHDEVICENAME 32
#define CCHFORMNAME 32

typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *NPDEVMODEW, *LPDEVMODEW;
typedef DEVMODEW DEVMODE;
typedef PDEVMODEW PDEVMODE;
typedef LPDEVMODEW LPDEVMODE;
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);

#define DM_SPECVERSION 0x0401

#define DM_ORIENTATION        0x00000001
#define DM_PAPERSIZE          0x00000002
#define DM_PAPERLENGTH        0x00000004
#define DM_PAPERWIDTH         0x00000008
#define DM_SCALE              0x00000010
#define DM_POSITION           0x00000020
#define DM_NUP                0x00000040
#define DM_DISPLAYORIENTATION 0x00000080
#define DM_COPIES             0x00000100
#define DM_DEFAULTSOURCE      0x00000200
#define DM_PRINTQUALITY       0x00000400
#define DM_COLOR              0x00000800
#define DM_DUPLEX             0x00001000
#define DM_YRESOLUTION        0x00002000
#define DM_TTOPTION           0x00004000
#define DM_COLLATE            0x00008000
#define DM_FORMNAME           0x00010000
#define DM_LOGPIXELS          0x00020000
#define DM_BITSPERPEL         0x00040000
#define DM_PELSWIDTH          0x00080000
#define DM_PELSHEIGHT         0x00100000
#define DM_DISPLAYFLAGS       0x00200000
#define DM_DISPLAYFREQUENCY   0x00400000
#define DM_ICMMETHOD          0x00800000
#define DM_ICMINTENT          0x01000000
#define DM_MEDIATYPE          0x02000000
#define DM_DITHERTYPE         0x04000000
#define DM_PANNINGWIDTH       0x08000000
#define DM_PANNINGHEIGHT      0x10000000
#define DM_DISPLAYFIXEDOUTPUT 0x20000000

#define DMORIENT_PORTRAIT  1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_USER       256
#define DMRES_DRAFT  (-1)
#define DMRES_LOW    (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH   (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR      2
#define DMDUP_SIMPLEX    1
#define DMDUP_VERTICAL   2
#define DMDUP_HORIZONTAL 3
#define DMICMMETHOD_NONE   1
#define DMICMMETHOD_SYSTEM 2
#define DMICMMETHOD_DRIVER 3
#define DMICMMETHOD_DEVICE 4
#define DMICM_SATURATE         1
#define DMICM_CONTRAST         2
#define DMICM_COLORIMETRIC     3
#define DMICM_ABS_COLORIMETRIC 4

// DocumentProperties / DrvConvertDevMode modes.
#define DM_UPDATE      1
#define DM_COPY        2
#define DM_PROMPT      4
#define DM_MODIFY      8
#define DM_IN_BUFFER   DM_MODIFY
#define DM_IN_PROMPT   DM_PROMPT
#define DM_OUT_BUFFER  DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// ---- Documents -------------------------------------------------------------
typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;    // a file name makes the job a print-to-file job
  LPCWSTR lpszDatatype;  // ignored: pages are always recorded
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;
typedef DOCINFOW DOCINFO;
typedef LPDOCINFOW LPDOCINFO;

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// ---- Device-independent bitmaps ---------------------------------------------
typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

#define BI_RGB       0
#define BI_RLE8      1
#define BI_RLE4      2
#define BI_BITFIELDS 3

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Raster operations.
#define SRCCOPY     0x00CC0020
#define SRCPAINT    0x00EE0086
#define SRCAND      0x008800C6
#define SRCINVERT   0x00660046
#define NOTSRCCOPY  0x00330008
#define PATCOPY     0x00F00021
#define PATINVERT   0x005A0049
#define DSTINVERT   0x00550009
#define BLACKNESS   0x00000042
#define WHITENESS   0x00FF0062

// Stretch modes (SetStretchBltMode).
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE     4
#define STRETCH_ANDSCANS    BLACKONWHITE
#define STRETCH_ORSCANS     WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE    HALFTONE

// ---- Fonts (92 bytes) ---------------------------------------------------------
#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;
static_assert(sizeof(LOGFONTW) == 92);

#define FW_DONTCARE 0
#define FW_NORMAL   400
#define FW_BOLD     700
#define DEFAULT_CHARSET   1
#define ANSI_CHARSET      0
#define SHIFTJIS_CHARSET  128
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_CHARACTER_PRECIS 1
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3  // memory device contexts draw one-bit glyphs
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0

#define RASTER_FONTTYPE   0x0001
#define DEVICE_FONTTYPE   0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Background modes.
#define TRANSPARENT 1
#define OPAQUE      2

// ---- Device capabilities (GetDeviceCaps indices) --------------------------------
#define DRIVERVERSION   0
#define TECHNOLOGY      2
#define HORZSIZE        4
#define VERTSIZE        6
#define HORZRES         8
#define VERTRES         10
#define BITSPIXEL       12
#define PLANES          14
#define NUMBRUSHES      16
#define NUMPENS         18
#define NUMMARKERS      20
#define NUMFONTS        22
#define NUMCOLORS       24
#define PDEVICESIZE     26
#define CURVECAPS       28
#define LINECAPS        30
#define POLYGONALCAPS   32
#define TEXTCAPS        34
#define CLIPCAPS        36
#define RASTERCAPS      38
#define ASPECTX         40
#define ASPECTY         42
#define ASPECTXY        44
#define LOGPIXELSX      88
#define LOGPIXELSY      90
#define SIZEPALETTE     104
#define NUMRESERVED     106
#define COLORRES        108
#define PHYSICALWIDTH   110
#define PHYSICALHEIGHT  111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX  114
#define SCALINGFACTORY  115

// TECHNOLOGY values.
#define DT_PLOTTER    0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA  3
#define DT_CHARSTREAM 4
#define DT_METAFILE   5
#define DT_DISPFILE   6

// RASTERCAPS bits.
#define RC_BITBLT       0x0001
#define RC_BANDING      0x0002
#define RC_SCALING      0x0004
#define RC_BITMAP64     0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP    0x0080
#define RC_PALETTE      0x0100
#define RC_DIBTODEV     0x0200
#define RC_STRETCHBLT   0x0800
#define RC_FLOODFILL    0x1000
#define RC_STRETCHDIB   0x2000

// ---- Escapes ----------------------------------------------------------------------
#define NEWFRAME          1
#define ABORTDOC          2
#define QUERYESCSUPPORT   8
#define GETPHYSPAGESIZE   12
#define GETPRINTINGOFFSET 13
#define SETCOPYCOUNT      17
#define PASSTHROUGH       19

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define DEFAULT_GUI_FONT 17

// ---- Calls --------------------------------------------------------------------------
// CreateDCW: pwszDriver may be null or the driver's name; pwszDevice is the
// queue name; pwszPort is accepted and ignored (the queue knows its port).
// The queue's driver library is loaded in this process (DrvEnableDriver,
// DrvEnablePDEV with the devmode given, else the queue's default) to learn
// the device's capabilities; it is disabled again before the call returns.
HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const DEVMODEW* pdm);
// As CreateDCW, for queries only (GetDeviceCaps, QUERYESCSUPPORT).
HDC WINAPI CreateICW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pwszPort, const DEVMODEW* pdm);
// A document still open is aborted.
BOOL WINAPI DeleteDC(HDC hdc);

// Returns the spooler's job id (> 0) or SP_ERROR with the last error.
int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);
int WINAPI EndDoc(HDC hdc);
int WINAPI AbortDoc(HDC hdc);

int WINAPI GetDeviceCaps(HDC hdc, int index);

// Draws a 24- or 32-bit BI_RGB bitmap (either row order) with SRCCOPY,
// scaled into the destination rectangle. Returns the number of source scan
// lines, 0 on failure. Other formats fail with ERROR_INVALID_PARAMETER.
int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop);
int WINAPI SetStretchBltMode(HDC hdc, int mode);

// PatBlt with PATCOPY (the selected brush), WHITENESS or BLACKNESS.
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HGDIOBJ WINAPI GetStockObject(int i);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);

// Text. Face names are mapped to installed fonts by the platform's table
// (k72/gdi_fonts.h) and matched through fontconfig. TextOutW's point is the
// reference of the text alignment (SetTextAlign; default TA_TOP | TA_LEFT),
// the text turned by lfEscapement about it; lfWidth, when not 0, is the
// average character width the font is narrowed or widened to. A height of
// 0 means 12 points at the device's LOGPIXELSY (96 on a memory device
// context). The default font is the system's sans-serif face at that size.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
int WINAPI SetBkMode(HDC hdc, int mode);
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
#define CLR_INVALID 0xFFFFFFFF

// Escape: QUERYESCSUPPORT is answered by the driver loaded in this process;
// SETCOPYCOUNT and PASSTHROUGH are recorded into the open page (or document)
// and reach the driver's DrvEscape in order when the job is played.
int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut);
int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

// ---- Memory device contexts, DIB sections, pens, shapes ------------------------------
// A memory device context (CreateCompatibleDC) draws at once into the bitmap
// selected into it: a 24-bit DIB section (CreateDIBSection) whose bits the
// caller may also read and write directly. Shapes are drawn without
// antialiasing, so every pixel is either the pen's or brush's colour or
// left alone; text is antialiased as the font's quality asks. Ellipse,
// Rectangle, SetPixel and GetPixel work on memory device contexts only
// (ERROR_NOT_SUPPORTED on a printer's).
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

// Pen styles: only solid and null pens draw; a cosmetic pen is one pixel
// wide, a geometric pen its width (line ends are square either way).
#define PS_SOLID 0
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8

// GetCurrentObject kinds.
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

// Text alignment (SetTextAlign): the reference point of TextOutW.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFu

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

// A memory device context; hdc (may be null) is ignored, as every memory
// context draws into 24-bit bitmaps. Until a bitmap is selected, drawing
// does nothing.
HDC WINAPI CreateCompatibleDC(HDC hdc);
// A 24-bit BI_RGB bitmap of the header's size and row order (biHeight > 0
// bottom-up), its rows padded to 4 bytes, all bytes 0; *ppvBits receives
// the lowest address of the bits. Other formats fail with
// ERROR_INVALID_PARAMETER; the section handle must be null.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                                DWORD offset);
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
HPEN WINAPI ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle,
                         const DWORD* pstyle);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
// BITMAP or DIBSECTION of a bitmap, LOGFONTW of a font; returns the bytes
// written (or needed, when pv is null), 0 for an unknown handle.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

// The outline with the selected pen (centred on the figure's edge), the
// inside with the selected brush. The figure of Ellipse is inscribed in
// left..right-1, top..bottom-1.
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// Logical point (0, 0) lands on the device point of the viewport origin.
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppt);

UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
// Lines split at "\n" (a "\r" before it is dropped), each as high as the
// font's cell, aligned in the rectangle as the format asks (DT_VCENTER and
// DT_BOTTOM for DT_SINGLELINE only; DT_WORDBREAK breaks lines between words
// that would pass the right edge); clipped to the rectangle unless
// DT_NOCLIP (on a memory device context; a printer's records the lines
// unclipped). Returns the height of the text, 0 on failure; DT_CALCRECT
// only measures, widening or lowering the rectangle to fit.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);

#define CreateDC CreateDCW
#define CreateIC CreateICW
#define StartDoc StartDocW
#define CreateFontIndirect CreateFontIndirectW
#define TextOut TextOutW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetObject GetObjectW
#define DrawText DrawTextW
#define GetTextMetrics GetTextMetricsW

#ifdef __cplusplus
}
#endif
