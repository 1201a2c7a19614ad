// The driver's devmode: the 220-byte public part followed by a 36-byte
// private part; the default devmode, the merging and checking of devmodes
// that applications and the spooler hand in, and conversion between the
// devmode sizes of older systems.
#pragma once

#include "devdesc.h"

#define PDM_SIGNATURE "MDEP"
#define PDM_PRIVATE_VERSION 0x1000
#define PDM_DRIVER_VERSION 0x0500
#define PDM_SPEC_VERSION 0x0401
#define PDM_DEFAULT_FIELDS 0x01810D13u

// Plot flags of the private part.
#define PDMF_DEFAULT 0x0001
#define PDMF_COLOR 0x0002

// Public sizes the driver knows, by devmode version (dmSpecVersion).
#define DEVMODE_SIZE_0320 188
#define DEVMODE_SIZE_0400 212
#define DEVMODE_SIZE_0401 220

// Bits ValidateSetDevmode returns for fields found invalid.
#define DMV_ORIENTATION 0x01
#define DMV_SCALE 0x02
#define DMV_COPIES 0x04
#define DMV_COLOR 0x08
#define DMV_COLORADJUSTMENT 0x20

typedef struct _PrinterPrivate {
  CHAR Signature[4];   // "MDEP"
  DWORD dwVersion;     // 0x1000
  DWORD dwPlotFlags;
  COLORADJUSTMENT ca;
} PrinterPrivate;
static_assert(sizeof(PrinterPrivate) == 36);

typedef struct _PrinterDevmode {
  DEVMODEW dm;
  PrinterPrivate priv;
} PrinterDevmode, *PPRINTERDEVMODE;
static_assert(sizeof(PrinterDevmode) == 256);
static_assert(offsetof(PrinterDevmode, priv) == 220);

// The built-in template (device name empty).
const PrinterDevmode* DefaultDevmodeTemplate();

// The default devmode for the description; the name given (at most 31
// characters) or else the description's device name becomes the device
// name, and the description's narrow device name is set from a name given.
// pFormInfo (may be null) gets the default form.
void SetDefaultDevmode(LPCWSTR pwPrinterName, PDEVICEDESCRIPTION pDD, PPRINTERDEVMODE pdm, PFORMINFO pFormInfo);

// Merges a caller's devmode into pdmOut (already defaulted) and returns the
// DMV_ bits of the fields found invalid; 0 when an input is missing. The
// caller's devmode is read through its own dmSize and dmDriverExtra.
DWORD ValidateSetDevmode(HANDLE hPrinter, const DeviceDescription* pDD, const DEVMODEW* pdmIn,
                         PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo);
// The same for a caller's devmode of which only cbIn bytes may be read: a
// public part beyond them counts as of unknown size, private bytes beyond
// them as missing. pForms: the valid forms (GetValidForms), or null when
// the printer offers none; it is only looked at when the devmode asks for a
// form.
DWORD ValidateSetDevmodeBounded(const DeviceDescription* pDD, const DEVMODEW* pdmIn, DWORD cbIn,
                                PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo, const FormList* pForms);

// Default devmode, then the printer's own devmode (printer information
// level 2), then the caller's devmode (may be null); the result of the last
// validation.
DWORD SetDevmodeFromPrinter(HANDLE hPrinter, PDEVICEDESCRIPTION pDD, LPCWSTR pwPrinterName, PPRINTERDEVMODE pdm,
                            const DEVMODEW* pdmCaller, PFORMINFO pFormInfo);

// Copies a devmode of another size into the destination's layout; the
// destination keeps its sizes and versions. The bytes copied, or -1 when a
// devmode version cannot be told.
LONG ConvertDevmode(const DEVMODEW* pdmSrc, DEVMODEW* pdmDst);
// The same reading at most cbSrc bytes of the source (-1 below its header).
LONG ConvertDevmodeBounded(const DEVMODEW* pdmSrc, DWORD cbSrc, DEVMODEW* pdmDst);
// The dmSpecVersion that goes with a devmode size (else the one given).
WORD DevmodeSpecVersion(WORD dmSize, WORD dmSpecVersion);

// Conversion requests of the printer interface's devmode conversion.
#ifndef CDM_CONVERT
#define CDM_CONVERT 0x01         // into the destination's own layout
#define CDM_CONVERT351 0x02      // into the old 188-byte layout
#define CDM_DRIVER_DEFAULT 0x04  // the driver's default devmode
#endif
#ifndef CDM_RESULT_FALSE
#define CDM_RESULT_FALSE 0
#define CDM_RESULT_TRUE 1
#define CDM_RESULT_NOT_HANDLED 2
#endif

// One conversion request. *pcbOut holds the destination's size and gets the
// size written (or needed, with ERROR_INSUFFICIENT_BUFFER). CDM_CONVERT
// needs dmSize + dmDriverExtra of the destination, CDM_CONVERT351 188 bytes;
// CDM_DRIVER_DEFAULT checks for 256 bytes and answers NOT_HANDLED: the
// caller builds the default (SetDefaultDevmode). Other modes: NOT_HANDLED.
// FALSE with the last error set on bad arguments.
DWORD ConvertDevmodeRequest(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbOut, DWORD mode);

// Replaces out-of-range members by their defaults (the whole structure when
// its size is not 24); FALSE if anything was replaced.
BOOL ValidateColorAdjustment(COLORADJUSTMENT* pca);
const COLORADJUSTMENT* DefaultColorAdjustment();
