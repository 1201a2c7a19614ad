// The device description: the driver data file's record of what the device
// can do (page size and margins, resolutions, colour information, forms),
// read, checked, and kept in a process-wide cache shared by all threads.
// Lengths are in 1/1000 mm unless said otherwise.
#pragma once

#include <cstddef>

#include "win/windows.h"

#define DD_SIGNATURE "Plot"
#define DD_VERSION 0x0100
#define DD_HEADER_SIZE 256
#define DD_FORM_ENTRY_SIZE 56
#define DD_PEN_ENTRY_SIZE 2
#define DD_FIRST_TABLE_KIND 1

// Device flags (only bits 0-13 are kept).
#define DDF_RASTER 0x0001          // raster device (else a pen device)
#define DDF_COLOR 0x0002           // prints colour
#define DDF_LOW_QUALITY 0x0008     // default print quality is low
#define DDF_FORMS_NO_LENGTH 0x0080 // forms without a length are allowed
#define DDF_FORMS_DEVICE_WIDTH 0x0100 // forms must have the device width
#define DDF_PEN_DEFAULTS 0x0202    // forced on for pen devices
#define DDF_KEPT_MASK 0x3FFF

#define DD_MIN_PRINTABLE 10000     // 10 mm
#define DD_ROLL_LENGTH 15240000    // length of a device without a fixed length
#define DD_MAX_PENS 32

// One entry of the form table, 56 bytes.
typedef struct _DeviceForm {
  CHAR szName[32];
  LONG cx;
  LONG cy;  // 0: no fixed length
  LONG left, top, right, bottom;
} DeviceForm;
static_assert(sizeof(DeviceForm) == DD_FORM_ENTRY_SIZE);

// The 256-byte file header as it lies in the file (little-endian), then the
// pointers into the variable part, which follows the record in the same
// allocation (all of it zero-initialised).
typedef struct _DeviceDescription {
  CHAR Signature[4];       // "Plot"
  DWORD dwUnused;
  WORD wVersion;           // 0x0100
  WORD cbVariable;         // bytes of the variable part
  CHAR szDeviceName[32];
  LONG cxDevice;
  LONG cyDevice;
  RECTL rcMargin;          // left, top, right, bottom
  DWORD flDevice;
  LONG xRasterDPI, yRasterDPI;
  WORD xDeviceDPI, yDeviceDPI;
  WORD wOpaque54;          // at most 3
  WORD wMaxScale;          // percent; 0 = no scaling
  WORD cPens;
  WORD cMaxCopies;
  WORD wOpaque5C;          // below 3 becomes 0
  WORD cPrintQualities;
  LONG cxPageLimit, cyPageLimit;
  COLORINFO ci;            // times 10000
  LONG lDevPelsDPI;
  LONG lHTPatternSize;
  WORD wFirstKind;         // opaque first table: kind 1, count bytes
  WORD cFirst;
  DWORD offFirst;
  WORD cForms;
  WORD cbFormEntry;
  DWORD offForms;
  WORD cPenEntries;
  WORD cbPenEntry;
  DWORD offPens;
  // ---- in memory only ----
  BYTE* pFirst;            // into the variable part, or null
  DeviceForm* pForms;
  WORD* pPens;
  DWORD cbRecord;          // sizeof(DeviceDescription)
  DWORD cbExtra;           // size of the variable part that follows
} DeviceDescription, *PDEVICEDESCRIPTION;
static_assert(offsetof(DeviceDescription, cxDevice) == 0x2C);
static_assert(offsetof(DeviceDescription, flDevice) == 0x44);
static_assert(offsetof(DeviceDescription, xDeviceDPI) == 0x50);
static_assert(offsetof(DeviceDescription, cPrintQualities) == 0x5E);
static_assert(offsetof(DeviceDescription, ci) == 0x68);
static_assert(offsetof(DeviceDescription, lDevPelsDPI) == 0xE0);
static_assert(offsetof(DeviceDescription, wFirstKind) == 0xE8);
static_assert(offsetof(DeviceDescription, cForms) == 0xF0);
static_assert(offsetof(DeviceDescription, offPens) == 0xFC);
static_assert(offsetof(DeviceDescription, pFirst) == DD_HEADER_SIZE);

// The variable part of a description.
inline BYTE* DeviceDescriptionExtra(DeviceDescription* pDD) {
  return reinterpret_cast<BYTE*>(pDD) + sizeof(DeviceDescription);
}
// Bytes of the whole block: the record and its variable part.
inline DWORD DeviceDescriptionBytes(const DeviceDescription* pDD) { return pDD->cbRecord + pDD->cbExtra; }

// Reads and checks a data file; the result is one LocalAlloc block (free it
// with FreeDeviceDescription). None when the file is missing, shorter than
// its header or variable part, or of another signature or version; last
// error says why (ERROR_INVALID_DATA for a file that is not a description).
PDEVICEDESCRIPTION ReadDeviceDescription(LPCWSTR pwDataFile);
// The checks and repairs of a read description; tables already point into
// its variable part. Running it twice changes nothing.
void ValidateDeviceDescription(PDEVICEDESCRIPTION pDD);
void FreeDeviceDescription(PDEVICEDESCRIPTION pDD);
// Copies the block to pDest (DeviceDescriptionBytes of room) and moves the
// table pointers onto the copy.
PDEVICEDESCRIPTION CopyDeviceDescription(void* pDest, const DeviceDescription* pDD);

// The cache of at most 16 unreferenced descriptions, most recently used
// first. Init and Destroy bracket its use (DLL attach / driver enable).
void InitDeviceDescriptionCache();
void DestroyDeviceDescriptionCache();
// The description of a data file (names compared without regard to case),
// read at the first request; the caller holds a reference until it calls
// ReleaseCachedDeviceDescription. None when the file is missing or invalid.
PDEVICEDESCRIPTION GetCachedDeviceDescription(LPCWSTR pwDataFile);
// Drops one reference; 1 if the description was in the cache, else 0.
BOOL ReleaseCachedDeviceDescription(PDEVICEDESCRIPTION pDD);
// Number of entries in the cache (for tests and diagnostics).
DWORD CachedDeviceDescriptionCount();

#ifdef K72_COMMON_UI
// The description of the printer's driver (driver information level 2);
// pwDriverName (32 characters, may be null) gets the driver's name, at most
// 31 characters. Release it with ReleaseCachedDeviceDescription.
PDEVICEDESCRIPTION GetPrinterDeviceDescription(HANDLE hPrinter, WCHAR* pwDriverName);
#endif

// Halftone pattern size for a resolution; reduce takes 2 off.
LONG HalftonePatternSize(LONG xDPI, LONG yDPI, BOOL fReduce);

// ---- Forms ---------------------------------------------------------------

// Size and imageable area of a form, 1/1000 mm.
typedef struct _FormInfo {
  LONG cx, cy;
  LONG left, top, right, bottom;
} FormInfo, *PFORMINFO;

#define DEFAULT_FORM_NAME u"CD-R"
#define DEFAULT_FORM_SIZE 120000
#define DEFAULT_PAPER_SIZE 14

// Flags GetValidForms puts into FORM_INFO_1W::Flags.
#define FIF_VALID 0x80000000u
#define FIF_ENVELOPE 0x40000000u

struct FormList;
// Called for each valid form with its position in the spooler's list, and
// once with pForm null and index -1 for the custom size entry.
typedef void (*PFN_FORM_CALLBACK)(FormList* pList, const FORM_INFO_1W* pForm, LONG index);

struct FormList {
  BOOL fCustomEntry;      // in: call the callback for the custom size too
  void* pContext;         // in: for the callback
  DWORD cForms;           // out: forms the spooler listed
  DWORD cValid;           // out: forms valid for the device
  FORM_INFO_1W* pForms;   // out: the forms (LocalAlloc), when no callback
};

// The spooler's forms (level 1) marked valid or not for the device. With a
// callback the list is freed afterwards; without, free it with FreeFormList.
// FALSE when the forms cannot be listed (cForms and cValid 0).
BOOL GetValidForms(HANDLE hPrinter, const DeviceDescription* pDD, PFN_FORM_CALLBACK pfn, FormList* pList);
void FreeFormList(FormList* pList);
// The marking of GetValidForms on a list at hand (positions as the
// spooler's); the number of valid forms.
DWORD MarkValidForms(const DeviceDescription* pDD, FORM_INFO_1W* pForms, DWORD count);

// The printer's form as the user interface stored it ("InstalledForm"):
// the name (empty for a custom size), the size and the imageable area.
typedef struct _InstalledForm {
  WCHAR wName[32];
  SIZEL size;
  RECTL imageableArea;
} InstalledForm;
static_assert(sizeof(InstalledForm) == 88);

// The printer's current form: its stored form when it has one with a
// positive size, else the default form. pwName (32 characters, may be null)
// gets the form's name. TRUE when the printer's own form was used.
BOOL GetCurrentFormInfo(HANDLE hPrinter, PFORMINFO pFormInfo, WCHAR* pwName);
// The default form, a 120 mm disc printable all over.
void GetDefaultFormInfo(PFORMINFO pFormInfo);

// ---- Printer-data properties -------------------------------------------

#define PP_COLORINFO 0
#define PP_DEVPELSDPI 1
#define PP_HTPATTERNSIZE 2
#define PP_INSTALLEDFORM 3
#define PP_PTRPROPDATA 4
#define PP_INDEXPENDATA 5
#define PP_PENDATA 6          // PenData1 is 6, PenData2 7, ...

// One property by index; for pen data the high word of index is the pen
// count (at most 32), the buffer 2 x that many bytes. FALSE when the value
// is missing or not REG_BINARY of exactly the expected size.
BOOL ReadPrinterProperty(HANDLE hPrinter, DWORD index, void* pBuffer);

// Buffers for ReadPrinterProperties; a null buffer is not read.
typedef struct _PrinterProperties {
  COLORINFO* pColorInfo;
  LONG* pDevPelsDPI;
  LONG* pHTPatternSize;
  InstalledForm* pInstalledForm;
  DWORD* pPtrPropData;      // masked to its low 3 bits
  BYTE* pIndexPenData;      // 0-7, else 0
  WORD* pPenData;           // cPenData pens of set IndexPenData + 1
  DWORD cPenData;
} PrinterProperties;

// FALSE if any requested value is missing or has the wrong type or size
// (the other buffers are still filled).
BOOL ReadPrinterProperties(HANDLE hPrinter, PrinterProperties* pProps);

// ---- Utilities -----------------------------------------------------------

// a becomes the intersection of a and b; TRUE when it is not empty.
BOOL IntersectRect(RECTL* a, const RECTL* b);
// Turns a paper size and its imageable area: mode 0 and 2 turn the paper,
// 1 mirrors the area top to bottom; FALSE for other modes.
BOOL RotatePaper(SIZEL* pSize, RECTL* pArea, UINT mode);
// Conversions in the system's code page, terminator included; the output
// holds cchOut characters (bytes for ToNarrow) and is always terminated.
// The number of units written, terminator included, or 0.
int ToWide(WCHAR* pwOut, const CHAR* pIn, int cchOut);
int ToNarrow(CHAR* pOut, const WCHAR* pwIn, int cbOut);
