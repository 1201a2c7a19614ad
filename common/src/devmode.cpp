// The default devmode, merging and checking caller devmodes, conversion
// between devmode sizes and the colour adjustment rules.
#include <cstring>
#include <initializer_list>

#include "devmode.h"

namespace {

const COLORADJUSTMENT kDefaultColorAdjustment = {
    sizeof(COLORADJUSTMENT), 0, ILLUMINANT_DEVICE_DEFAULT, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

constexpr WORD kGammaMin = 1344;
constexpr WORD kGammaMax = 65000;
constexpr WORD kPaperUser = DMPAPER_USER;
constexpr SHORT kMinPaperTenths = 100;  // 10 mm

// Starts from zeros, so members not set here are 0. dmSize and dmDriverExtra together describe the
// public and private parts, and the conversion code later reads them to find how much a target can
// hold.
PrinterDevmode make_template() {
  PrinterDevmode d{};
  d.dm.dmSpecVersion = PDM_SPEC_VERSION;
  d.dm.dmDriverVersion = PDM_DRIVER_VERSION;
  d.dm.dmSize = sizeof(DEVMODEW);
  d.dm.dmDriverExtra = sizeof(PrinterPrivate);
  d.dm.dmFields = PDM_DEFAULT_FIELDS;
  d.dm.dmOrientation = DMORIENT_PORTRAIT;
  d.dm.dmPaperSize = DEFAULT_PAPER_SIZE;
  d.dm.dmPaperLength = 1200;
  d.dm.dmPaperWidth = 1200;
  d.dm.dmScale = 100;
  d.dm.dmCopies = 1;
  d.dm.dmDefaultSource = 0;
  d.dm.dmPrintQuality = DMRES_HIGH;
  d.dm.dmColor = DMCOLOR_COLOR;
  d.dm.dmDuplex = DMDUP_SIMPLEX;
  d.dm.dmPelsWidth = 1200;
  d.dm.dmPelsHeight = 1200;
  d.dm.dmICMMethod = DMICMMETHOD_NONE;
  d.dm.dmICMIntent = DMICM_CONTRAST;
  lstrcpynW(d.dm.dmFormName, DEFAULT_FORM_NAME, CCHFORMNAME);
  std::memcpy(d.priv.Signature, PDM_SIGNATURE, 4);
  d.priv.dwVersion = PDM_PRIVATE_VERSION;
  d.priv.dwPlotFlags = PDMF_DEFAULT;
  d.priv.ca = kDefaultColorAdjustment;
  return d;
}

bool fits_device(const DeviceDescription* pDD, int64_t cx, int64_t cy) {
  return (cx <= pDD->cxDevice && cy <= pDD->cyDevice) || (cx <= pDD->cyDevice && cy <= pDD->cxDevice);
}

// Equal names within the 32 characters of a devmode's form name.
bool same_form_name(const WCHAR* a, const WCHAR* b) {
  // The comparison respects case. Two names that agree in all 32 characters are equal even without
  // a terminator, so nothing is read past the field.
  for (int i = 0; i < CCHFORMNAME; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

// Records a listed form by name. The width and length are filled in, but their field bits are
// cleared so that the name decides, and the paper size is the fixed default rather than the form's
// position.
void take_form(PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo, const FORM_INFO_1W& f) {
  pdmOut->dm.dmFields = (pdmOut->dm.dmFields | DM_PAPERSIZE | DM_FORMNAME) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  pdmOut->dm.dmPaperSize = DEFAULT_PAPER_SIZE;
  // Form sizes are in thousandths of a millimetre and devmode sizes in tenths, so this divides by
  // 100 and rounds to nearest: 215900 gives 2159, and 210050 gives 2101.
  pdmOut->dm.dmPaperWidth = static_cast<SHORT>((int64_t{f.Size.cx} + 50) / 100);
  pdmOut->dm.dmPaperLength = static_cast<SHORT>((int64_t{f.Size.cy} + 50) / 100);
  lstrcpynW(pdmOut->dm.dmFormName, f.pName ? f.pName : u"", CCHFORMNAME);
  if (pFormInfo)
    *pFormInfo = FormInfo{f.Size.cx, f.Size.cy, f.ImageableArea.left, f.ImageableArea.top, f.ImageableArea.right,
                          f.ImageableArea.bottom};
}

// The caller's paper choice: a custom size that fits, else a valid form by
// position or by name; anything else keeps the form pdmOut has.
void merge_paper(const DeviceDescription* pDD, const DEVMODEW& in, PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo,
                 const FormList* pForms) {
  constexpr DWORD kCustom = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // All three bits must be set for a custom size; a width or length alone is ignored.
  if ((in.dmFields & kCustom) == kCustom && (in.dmPaperSize == kPaperUser || in.dmPaperSize == 0) &&
      in.dmPaperWidth >= kMinPaperTenths && in.dmPaperLength >= kMinPaperTenths) {
    // Tenths of a millimetre become thousandths to match the device size: 2100 gives 210000.
    LONG w = LONG{in.dmPaperWidth} * 100;
    LONG l = LONG{in.dmPaperLength} * 100;
    if (fits_device(pDD, w, l)) {
      pdmOut->dm.dmPaperWidth = in.dmPaperWidth;
      pdmOut->dm.dmPaperLength = in.dmPaperLength;
      // A custom size has no name, so the name bit and the old name are removed together.
      pdmOut->dm.dmFields = (pdmOut->dm.dmFields | kCustom) & ~DM_FORMNAME;
      pdmOut->dm.dmPaperSize = DEFAULT_PAPER_SIZE;
      std::memset(pdmOut->dm.dmFormName, 0, sizeof(pdmOut->dm.dmFormName));
      if (pFormInfo) *pFormInfo = FormInfo{w, l, 0, 0, w, l};
      return;
    }
  }
  // A custom size that was refused goes on to the form search. With no form list the current form
  // stays, and the caller is told nothing.
  if (!(in.dmFields & (DM_PAPERSIZE | DM_FORMNAME)) || !pForms || !pForms->pForms) return;
  // The paper size is a position counted from 1: the value 9 selects pForms[8]. If that form is
  // not valid, the search by name still gets its turn.
  if ((in.dmFields & DM_PAPERSIZE) && in.dmPaperSize >= 1 && static_cast<DWORD>(in.dmPaperSize) <= pForms->cForms) {
    const FORM_INFO_1W& f = pForms->pForms[in.dmPaperSize - 1];
    if (f.Flags & FIF_VALID) {
      take_form(pdmOut, pFormInfo, f);
      return;
    }
  }
  if (in.dmFields & DM_FORMNAME) {
    for (DWORD i = 0; i < pForms->cForms; ++i) {
      const FORM_INFO_1W& f = pForms->pForms[i];
      if ((f.Flags & FIF_VALID) && f.pName && same_form_name(f.pName, in.dmFormName)) {
        take_form(pdmOut, pFormInfo, f);
        return;
      }
    }
  }
}

// dmOrientation directly follows dmFields, so this length ensures that dmFields can be read.
bool devmode_wants_form(const DEVMODEW* pdmIn, DWORD cbIn) {
  return cbIn >= offsetof(DEVMODEW, dmOrientation) && (pdmIn->dmFields & (DM_PAPERSIZE | DM_FORMNAME));
}

}  // namespace

const COLORADJUSTMENT* DefaultColorAdjustment() { return &kDefaultColorAdjustment; }

// Built once, on the first call, and kept for the life of the process; callers copy it and must
// not free it.
const PrinterDevmode* DefaultDevmodeTemplate() {
  static const PrinterDevmode kTemplate = make_template();
  return &kTemplate;
}

// FALSE means that something was replaced, not that the result is unusable: the structure holds
// usable values on return either way.
BOOL ValidateColorAdjustment(COLORADJUSTMENT* pca) {
  // With another size the layout cannot be relied on, so everything is replaced. Otherwise only
  // the values out of range are: a red gamma of 1000 is below 1344 and becomes 10000, while the
  // other two stay.
  if (pca->caSize != sizeof(COLORADJUSTMENT)) {
    *pca = kDefaultColorAdjustment;
    return FALSE;
  }
  const COLORADJUSTMENT& d = kDefaultColorAdjustment;
  BOOL ok = TRUE;
  auto check = [&](auto& member, auto value, bool inRange) {
    if (!inRange) {
      member = value;
      ok = FALSE;
    }
  };
  check(pca->caIlluminantIndex, d.caIlluminantIndex, pca->caIlluminantIndex <= ILLUMINANT_MAX_INDEX);
  for (WORD* gamma : {&pca->caRedGamma, &pca->caGreenGamma, &pca->caBlueGamma})
    check(*gamma, d.caRedGamma, *gamma >= kGammaMin && *gamma <= kGammaMax);
  check(pca->caReferenceBlack, d.caReferenceBlack, pca->caReferenceBlack <= REFERENCE_BLACK_MAX);
  check(pca->caReferenceWhite, d.caReferenceWhite,
        pca->caReferenceWhite >= REFERENCE_WHITE_MIN && pca->caReferenceWhite <= REFERENCE_WHITE_MAX);
  for (SHORT* v : {&pca->caContrast, &pca->caBrightness, &pca->caColorfulness, &pca->caRedGreenTint})
    check(*v, SHORT{0}, *v >= COLOR_ADJ_MIN && *v <= COLOR_ADJ_MAX);
  return ok;
}

// Overwrites all of pdm with the template and then narrows it to what the device offers. pDD must
// not be null; pFormInfo may be.
void SetDefaultDevmode(LPCWSTR pwPrinterName, PDEVICEDESCRIPTION pDD, PPRINTERDEVMODE pdm, PFORMINFO pFormInfo) {
  *pdm = *DefaultDevmodeTemplate();
  // The description is shared by every printer of the process (it is
  // cached per data file): a printer's name goes into its devmode only.
  if (pwPrinterName) {
    lstrcpynW(pdm->dm.dmDeviceName, pwPrinterName, CCHDEVICENAME);
  } else {
    ToWide(pdm->dm.dmDeviceName, pDD->szDeviceName, CCHDEVICENAME);
  }
  // A maximum of 0 means the device cannot scale, so the field is withdrawn. Otherwise the
  // template's 100 is lowered if needed: a maximum of 50 gives 50.
  if (pDD->wMaxScale == 0)
    pdm->dm.dmFields &= ~DM_SCALE;
  else if (pDD->wMaxScale < pdm->dm.dmScale)
    pdm->dm.dmScale = static_cast<SHORT>(pDD->wMaxScale);
  // A feature is withdrawn by clearing its field bit; the member keeps the template's value.
  if (pDD->cMaxCopies < 2) pdm->dm.dmFields &= ~DM_COPIES;
  if (pDD->cPrintQualities == 0) pdm->dm.dmFields &= ~DM_PRINTQUALITY;
  if (pDD->flDevice & DDF_LOW_QUALITY) pdm->dm.dmPrintQuality = DMRES_LOW;
  if (!(pDD->flDevice & DDF_COLOR)) {
    if (pDD->flDevice & DDF_RASTER) {
      pdm->dm.dmFields &= ~DM_COLOR;
      pdm->dm.dmColor = DMCOLOR_MONOCHROME;
    } else {
      pDD->flDevice |= DDF_COLOR;
    }
  }
  // The default form is chosen by name, so the sizes written below are not marked as fields.
  pdm->dm.dmFields = (pdm->dm.dmFields | DM_PAPERSIZE | DM_FORMNAME) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  pdm->dm.dmPaperSize = DEFAULT_PAPER_SIZE;
  pdm->dm.dmPaperWidth = (DEFAULT_FORM_SIZE + 50) / 100;
  pdm->dm.dmPaperLength = (DEFAULT_FORM_SIZE + 50) / 100;
  lstrcpynW(pdm->dm.dmFormName, DEFAULT_FORM_NAME, CCHFORMNAME);
  if (pFormInfo) GetDefaultFormInfo(pFormInfo);
  pdm->dm.dmICMMethod = DMICMMETHOD_NONE;
  pdm->dm.dmICMIntent = DMICM_CONTRAST;
}

// A known structure size overrides the version the devmode states; the stated version counts only
// for other sizes.
WORD DevmodeSpecVersion(WORD dmSize, WORD dmSpecVersion) {
  switch (dmSize) {
    case DEVMODE_SIZE_0320: return 0x0320;
    case DEVMODE_SIZE_0400: return 0x0400;
    case DEVMODE_SIZE_0401: return 0x0401;
    default: return dmSpecVersion;
  }
}

// The destination's header is input: its size, extra size and driver version say what to produce
// and are kept. Returns the number of bytes copied, or -1 when refused. Destination bytes that the
// source does not reach keep their old content.
LONG ConvertDevmodeBounded(const DEVMODEW* pdmSrc, DWORD cbSrc, DEVMODEW* pdmDst) {
  // The members before dmFields include both sizes, so they must lie within cbSrc before they are
  // read.
  if (!pdmSrc || !pdmDst || cbSrc < offsetof(DEVMODEW, dmFields)) return -1;
  WORD srcVersion = DevmodeSpecVersion(pdmSrc->dmSize, pdmSrc->dmSpecVersion);
  WORD dstVersion = DevmodeSpecVersion(pdmDst->dmSize, pdmDst->dmSpecVersion);
  if (srcVersion == 0 || dstVersion == 0) return -1;
  // These values are saved because the move below overwrites the destination's header, which may
  // also be the source's.
  const WORD srcDmSize = pdmSrc->dmSize;
  const WORD dstSize = pdmDst->dmSize;
  const WORD dstExtra = pdmDst->dmDriverExtra;
  const WORD dstDriverVersion = pdmDst->dmDriverVersion;
  DWORD srcSize = pdmSrc->dmSize < cbSrc ? pdmSrc->dmSize : cbSrc;
  DWORD publicBytes = srcSize < dstSize ? srcSize : dstSize;
  // The private part is limited by the buffer, by the source's own claim and by the destination's
  // room. With cbSrc 300, dmSize 220, a claim of 100 and room for 60: 80 bytes are present, and 60
  // are copied.
  DWORD srcExtra = pdmSrc->dmSize < cbSrc ? cbSrc - pdmSrc->dmSize : 0;
  if (pdmSrc->dmDriverExtra < srcExtra) srcExtra = pdmSrc->dmDriverExtra;
  DWORD privateBytes = srcExtra < dstExtra ? srcExtra : dstExtra;
  // Source and destination may be the same devmode: move, don't copy.
  std::memmove(pdmDst, pdmSrc, publicBytes);
  pdmDst->dmSpecVersion = dstVersion;
  pdmDst->dmDriverVersion = dstDriverVersion;
  pdmDst->dmSize = dstSize;
  pdmDst->dmDriverExtra = dstExtra;
  if (privateBytes)
    std::memmove(reinterpret_cast<BYTE*>(pdmDst) + dstSize, reinterpret_cast<const BYTE*>(pdmSrc) + srcDmSize,
                 privateBytes);
  return static_cast<LONG>(publicBytes + privateBytes);
}

// Takes the source's length from its own header, so that many bytes must be readable. Use the
// bounded form when the buffer's length is known.
LONG ConvertDevmode(const DEVMODEW* pdmSrc, DEVMODEW* pdmDst) {
  if (!pdmSrc) return -1;
  return ConvertDevmodeBounded(pdmSrc, DWORD{pdmSrc->dmSize} + pdmSrc->dmDriverExtra, pdmDst);
}

// When the buffer is too small, the call fails with the needed size in *pcbOut, so a caller can
// ask with size 0 first in the modes that do not read the output's header.
DWORD ConvertDevmodeRequest(const DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbOut, DWORD mode) {
  if (mode != CDM_CONVERT && mode != CDM_CONVERT351 && mode != CDM_DRIVER_DEFAULT) return CDM_RESULT_NOT_HANDLED;
  if (!pcbOut || *pcbOut < 0 || (*pcbOut > 0 && !pdmOut)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CDM_RESULT_FALSE;
  }
  LONG needed = 0;
  switch (mode) {
    case CDM_DRIVER_DEFAULT:
      needed = sizeof(PrinterDevmode);
      break;
    case CDM_CONVERT351:
      needed = DEVMODE_SIZE_0320;
      break;
    default:
      // In this mode the target size comes from the header already in the output buffer, so the
      // buffer must at least reach dmFields.
      if (*pcbOut < static_cast<LONG>(offsetof(DEVMODEW, dmFields))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CDM_RESULT_FALSE;
      }
      needed = LONG{pdmOut->dmSize} + pdmOut->dmDriverExtra;
      break;
  }
  if (*pcbOut < needed) {
    *pcbOut = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return CDM_RESULT_FALSE;
  }
  // For the driver default only the buffer size is checked here; the content is left to whoever
  // handles the request next.
  if (mode == CDM_DRIVER_DEFAULT) return CDM_RESULT_NOT_HANDLED;
  if (!pdmIn) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CDM_RESULT_FALSE;
  }
  if (mode == CDM_CONVERT351) {
    // The header is prepared first because ConvertDevmode reads the target size and version from
    // it. The output is cleared before the input is read, so the two must be different buffers.
    std::memset(pdmOut, 0, DEVMODE_SIZE_0320);
    pdmOut->dmSpecVersion = 0x0320;
    pdmOut->dmDriverVersion = PDM_DRIVER_VERSION;
    pdmOut->dmSize = DEVMODE_SIZE_0320;
    pdmOut->dmDriverExtra = 0;
  }
  if (ConvertDevmode(pdmIn, pdmOut) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CDM_RESULT_FALSE;
  }
  *pcbOut = needed;
  return CDM_RESULT_TRUE;
}

// Merges the acceptable settings of pdmIn into pdmOut, which must already hold a complete devmode
// such as SetDefaultDevmode writes. A refused setting leaves the old value in place, and most
// refusals set a DMV bit in the result.
DWORD ValidateSetDevmodeBounded(const DeviceDescription* pDD, const DEVMODEW* pdmIn, DWORD cbIn,
                                PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo, const FormList* pForms) {
  if (!pDD || !pdmIn || !pdmOut) return 0;
  // The working copy starts from pdmOut, so whatever an older or shorter devmode lacks falls back
  // to the current value instead of being undefined.
  PrinterDevmode in = *pdmOut;
  // dmSize is read only when the buffer reaches past it; otherwise 0 stands for an unknown size.
  WORD inSize = cbIn >= offsetof(DEVMODEW, dmFields) ? pdmIn->dmSize : 0;
  bool known = (inSize == DEVMODE_SIZE_0320 || inSize == DEVMODE_SIZE_0400 || inSize == DEVMODE_SIZE_0401) &&
               inSize <= cbIn;
  // The caller's private part counts only when all of it is there.
  bool privateThere = known && pdmIn->dmDriverExtra == sizeof(PrinterPrivate) &&
                      DWORD{inSize} + sizeof(PrinterPrivate) <= cbIn;
  // An unrecognised or truncated devmode changes nothing and also returns 0, so 0 alone does not
  // show that settings were taken over.
  if (!known) return 0;
  // Brings the input to the layout of pdmOut, whose header the copy carries. From here on only the
  // copy is read.
  ConvertDevmodeBounded(pdmIn, cbIn, &in.dm);

  DWORD invalid = 0;
  const DWORD fields = in.dm.dmFields;
  if (fields & DM_ORIENTATION) {
    if (in.dm.dmOrientation == DMORIENT_PORTRAIT || in.dm.dmOrientation == DMORIENT_LANDSCAPE)
      pdmOut->dm.dmOrientation = in.dm.dmOrientation;
    else
      invalid |= DMV_ORIENTATION;
  }
  merge_paper(pDD, in.dm, pdmOut, pFormInfo, pForms);
  // On a device without scaling the request is ignored and no bit is set. With a maximum of 100, a
  // scale of 150 keeps the old value and sets DMV_SCALE.
  if ((fields & DM_SCALE) && pDD->wMaxScale) {
    if (in.dm.dmScale >= 1 && in.dm.dmScale <= pDD->wMaxScale)
      pdmOut->dm.dmScale = in.dm.dmScale;
    else
      invalid |= DMV_SCALE;
  }
  if (fields & DM_COPIES) {
    if (in.dm.dmCopies >= 1 && in.dm.dmCopies <= pDD->cMaxCopies)
      pdmOut->dm.dmCopies = in.dm.dmCopies;
    else
      invalid |= DMV_COPIES;
  }
  // Only the symbolic qualities count, from DMRES_HIGH (-4) to DMRES_DRAFT (-1). A resolution such
  // as 600 is ignored without a bit.
  if ((fields & DM_PRINTQUALITY) && pDD->cPrintQualities && in.dm.dmPrintQuality >= DMRES_HIGH &&
      in.dm.dmPrintQuality <= DMRES_DRAFT)
    pdmOut->dm.dmPrintQuality = in.dm.dmPrintQuality;
  if (fields & DM_COLOR) {
    bool ok;
    // A colour device accepts monochrome only if it is a raster device; a device without colour
    // accepts nothing but monochrome.
    if (pDD->flDevice & DDF_COLOR)
      ok = in.dm.dmColor == DMCOLOR_COLOR || (in.dm.dmColor == DMCOLOR_MONOCHROME && (pDD->flDevice & DDF_RASTER));
    else
      ok = in.dm.dmColor == DMCOLOR_MONOCHROME;
    if (ok)
      pdmOut->dm.dmColor = in.dm.dmColor;
    else
      invalid |= DMV_COLOR;
  }
  // The signature and version must match too, because a private part of the same size may belong
  // to another driver.
  if (privateThere && std::memcmp(in.priv.Signature, PDM_SIGNATURE, 4) == 0 &&
      in.priv.dwVersion == PDM_PRIVATE_VERSION) {
    pdmOut->priv.ca = in.priv.ca;
    // PDMF_DEFAULT is forced on for raster devices, and PDMF_COLOR survives only there. Other
    // flags are dropped.
    if (pDD->flDevice & DDF_RASTER)
      pdmOut->priv.dwPlotFlags = (in.priv.dwPlotFlags & (PDMF_DEFAULT | PDMF_COLOR)) | PDMF_DEFAULT;
    else
      pdmOut->priv.dwPlotFlags = in.priv.dwPlotFlags & PDMF_DEFAULT;
    // The check runs on the copy in pdmOut, so values out of range are repaired there and the
    // caller's devmode is not touched.
    if (!ValidateColorAdjustment(&pdmOut->priv.ca)) invalid |= DMV_COLORADJUSTMENT;
  }
  return invalid;
}

namespace {

// Validation with the spooler's forms, listed only when the devmode asks for one.
DWORD validate_with_printer_forms(HANDLE hPrinter, const DeviceDescription* pDD, const DEVMODEW* pdmIn, DWORD cbIn,
                                  PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo) {
  // Zeroed so that FreeFormList below has nothing to free when no list was fetched. If fetching
  // fails, validation goes on without forms and the paper form stays as it was.
  FormList forms{};
  bool listed = devmode_wants_form(pdmIn, cbIn) && GetValidForms(hPrinter, pDD, nullptr, &forms);
  DWORD invalid = ValidateSetDevmodeBounded(pDD, pdmIn, cbIn, pdmOut, pFormInfo, listed ? &forms : nullptr);
  FreeFormList(&forms);
  return invalid;
}

}  // namespace

// The length comes from the devmode's header, so all the bytes it claims must be readable.
DWORD ValidateSetDevmode(HANDLE hPrinter, const DeviceDescription* pDD, const DEVMODEW* pdmIn,
                         PPRINTERDEVMODE pdmOut, PFORMINFO pFormInfo) {
  if (!pDD || !pdmIn || !pdmOut) return 0;
  return validate_with_printer_forms(hPrinter, pDD, pdmIn, DWORD{pdmIn->dmSize} + pdmIn->dmDriverExtra, pdmOut,
                                     pFormInfo);
}

// Builds the devmode in three layers: driver defaults, then the printer's own devmode, then the
// caller's. Each layer replaces only the settings that pass validation. The result reports the
// refusals of the caller's layer alone.
DWORD SetDevmodeFromPrinter(HANDLE hPrinter, PDEVICEDESCRIPTION pDD, LPCWSTR pwPrinterName, PPRINTERDEVMODE pdm,
                            const DEVMODEW* pdmCaller, PFORMINFO pFormInfo) {
  if (!pDD || !pdm) return 0;
  SetDefaultDevmode(pwPrinterName, pDD, pdm, pFormInfo);
  DWORD needed = 0;
  // Without a printer handle, or if any query or the allocation fails, the middle layer is skipped
  // and the defaults stand.
  if (hPrinter && !GetPrinterW(hPrinter, 2, nullptr, 0, &needed) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    auto* info = static_cast<PRINTER_INFO_2W*>(LocalAlloc(LPTR, needed));
    if (info) {
      if (GetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) && info->pDevMode) {
        // The printer's devmode lies inside the buffer: read no further than its end.
        const BYTE* end = reinterpret_cast<const BYTE*>(info) + needed;
        const BYTE* at = reinterpret_cast<const BYTE*>(info->pDevMode);
        // A devmode pointer outside the buffer is ignored. The distance to the end replaces the
        // length that the devmode claims for itself.
        if (at > reinterpret_cast<const BYTE*>(info) && at < end)
          validate_with_printer_forms(hPrinter, pDD, info->pDevMode, static_cast<DWORD>(end - at), pdm, pFormInfo);
      }
      LocalFree(info);
    }
  }
  // A null caller devmode gives 0 and leaves the first two layers as the result.
  return ValidateSetDevmode(hPrinter, pDD, pdmCaller, pdm, pFormInfo);
}
