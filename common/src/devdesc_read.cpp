// Reading and checking the driver data file.
#include <cstring>

#include "devdesc.h"

namespace {

// The colour information of a description that brings none.
const LONG kDefaultColorInfo[30] = {6380, 3350, 0,    2345,  6075,  0,     1410, 932, 0, 2000,
                                    2450, 0,    5210, 2100,  0,     4750,  5100, 0,   3127, 3290,
                                    0,    12500, 12500, 12500, 585, 120,  0,   0,   0,   10000};
// ValidateDeviceDescription copies the array over the whole structure, so both must have the same
// size.
static_assert(sizeof(kDefaultColorInfo) == sizeof(COLORINFO));

// A table lies wholly inside the variable part, on a boundary fit for its
// entries; only then does it get a pointer.
BYTE* table_pointer(DeviceDescription* pDD, DWORD offset, DWORD bytes, DWORD align) {
  // Offsets count from the start of the file, so the first legal one is DD_HEADER_SIZE, which maps
  // to byte 0 of the variable part.
  if (offset < DD_HEADER_SIZE || offset % align != 0) return nullptr;
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32 bits
  // and pass the test below.
  uint64_t end = static_cast<uint64_t>(offset) + bytes;
  if (end > static_cast<uint64_t>(DD_HEADER_SIZE) + pDD->cbExtra) return nullptr;
  return DeviceDescriptionExtra(pDD) + (offset - DD_HEADER_SIZE);
}

// Turns the file's offsets into pointers. A table that fails a test keeps a null pointer, and
// ValidateDeviceDescription then clears its counts and offset, so this has to run first.
void attach_tables(DeviceDescription* pDD) {
  pDD->pFirst = nullptr;
  pDD->pForms = nullptr;
  pDD->pPens = nullptr;
  if (pDD->wFirstKind == DD_FIRST_TABLE_KIND && pDD->cFirst && pDD->offFirst)
    pDD->pFirst = table_pointer(pDD, pDD->offFirst, pDD->cFirst, 1);
  if (pDD->cForms && pDD->cbFormEntry == DD_FORM_ENTRY_SIZE && pDD->offForms)
    pDD->pForms = reinterpret_cast<DeviceForm*>(
        table_pointer(pDD, pDD->offForms, DWORD{pDD->cForms} * DD_FORM_ENTRY_SIZE, alignof(DeviceForm)));
  if (pDD->cPenEntries && pDD->cbPenEntry == DD_PEN_ENTRY_SIZE && pDD->offPens)
    pDD->pPens = reinterpret_cast<WORD*>(
        table_pointer(pDD, pDD->offPens, DWORD{pDD->cPenEntries} * DD_PEN_ENTRY_SIZE, alignof(WORD)));

  // A table that shares bytes with an earlier one is dropped: validating one
  // table must never change another (and validating again must change
  // nothing).
  auto overlap = [](const void* a, size_t na, const void* b, size_t nb) {
    const BYTE* pa = static_cast<const BYTE*>(a);
    const BYTE* pb = static_cast<const BYTE*>(b);
    // The ranges are half open, so tables that merely touch do not overlap: one at bytes 100 to
    // 147 and one starting at 148 both stay. A null table overlaps nothing.
    return pa && pb && pa < pb + nb && pb < pa + na;
  };
  const size_t formBytes = size_t{pDD->cForms} * DD_FORM_ENTRY_SIZE;
  const size_t penBytes = size_t{pDD->cPenEntries} * DD_PEN_ENTRY_SIZE;
  // The order sets the priority: the first table wins over the forms, and both win over the pens.
  // Forms dropped here are null by the next test and cannot cost the pens their place.
  if (overlap(pDD->pForms, formBytes, pDD->pFirst, pDD->cFirst)) pDD->pForms = nullptr;
  if (overlap(pDD->pPens, penBytes, pDD->pFirst, pDD->cFirst) || overlap(pDD->pPens, penBytes, pDD->pForms, formBytes))
    pDD->pPens = nullptr;
}

void clear_first(DeviceDescription* pDD) {
  pDD->wFirstKind = 0;
  pDD->cFirst = 0;
  pDD->offFirst = 0;
  pDD->pFirst = nullptr;
}
void clear_forms(DeviceDescription* pDD) {
  pDD->cForms = 0;
  pDD->cbFormEntry = 0;
  pDD->offForms = 0;
  pDD->pForms = nullptr;
}
void clear_pens(DeviceDescription* pDD) {
  pDD->cPenEntries = 0;
  pDD->cbPenEntry = 0;
  pDD->offPens = 0;
  pDD->pPens = nullptr;
}

// Sums of file values are taken in 64 bits and stored back modulo 2^32, so
// that no input overflows.
LONG wrap(int64_t v) { return static_cast<LONG>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A form with cy 0 has no length of its own. It is measured with the device's length and kept only
// if the device has DDF_FORMS_NO_LENGTH. The size may fit in either orientation, but the printable
// part left between the margins must reach DD_MIN_PRINTABLE.
bool form_kept(const DeviceDescription* pDD, const DeviceForm& f) {
  int64_t length = f.cy ? f.cy : pDD->cyDevice;
  bool fits = (f.cx <= pDD->cxDevice && length <= pDD->cyDevice) ||
              (f.cx <= pDD->cyDevice && length <= pDD->cxDevice);
  if (!fits) return false;
  if (f.cy && int64_t{f.cy} - f.top - f.bottom < DD_MIN_PRINTABLE) return false;
  if (int64_t{f.cx} - f.left - f.right < DD_MIN_PRINTABLE) return false;
  if (f.cx < DD_MIN_PRINTABLE) return false;
  if (!f.cy && !(pDD->flDevice & DDF_FORMS_NO_LENGTH)) return false;
  return true;
}

// Packs the accepted forms to the front of the table in place. It relies on the device size and
// flags being corrected already, because form_kept tests against them.
void validate_forms(DeviceDescription* pDD) {
  if (!pDD->pForms || !pDD->cForms || pDD->cbFormEntry != DD_FORM_ENTRY_SIZE) {
    clear_forms(pDD);
    return;
  }
  WORD kept = 0;
  for (WORD i = 0; i < pDD->cForms; ++i) {
    DeviceForm f = pDD->pForms[i];
    // A length too short to print on counts as no length. This comes before form_kept so that the
    // form is then judged by the rule for forms without one.
    if (f.cy > 0 && f.cy < DD_MIN_PRINTABLE) f.cy = 0;
    if (!form_kept(pDD, f)) continue;
    f.szName[31] = 0;
    // kept never exceeds i, so this write cannot overwrite a form that is still to be read. With
    // forms 0 and 2 of three accepted, form 2 lands in slot 1 and slot 2 is zeroed below.
    pDD->pForms[kept++] = f;
  }
  if (kept < pDD->cForms)
    std::memset(pDD->pForms + kept, 0, sizeof(DeviceForm) * (pDD->cForms - kept));
  pDD->cForms = kept;
  if (!kept) clear_forms(pDD);
}

}  // namespace

// The lower resolution decides. For 600 by 300 it is 300, which is under 400 and not under 180, so
// the size is 5, or 3 with fReduce. Results are odd, from 1 to 15.
LONG HalftonePatternSize(LONG xDPI, LONG yDPI, BOOL fReduce) {
  LONG m = xDPI < yDPI ? xDPI : yDPI;
  LONG size;
  if (m >= 2400) size = 15;
  else if (m >= 1800) size = 13;
  else if (m >= 1200) size = 11;
  else if (m >= 900) size = 9;
  else if (m >= 400) size = 7;
  else if (m < 180) size = 3;
  else size = 5;
  return fReduce ? size - 2 : size;
}

// Corrects the description in place instead of rejecting it. The order matters: device size and
// flags are settled first because the page limits, forms and pens below are judged by them. The
// table pointers must already be set or null.
void ValidateDeviceDescription(PDEVICEDESCRIPTION pDD) {
  pDD->szDeviceName[31] = 0;
  // A device too narrow for its margins is widened until exactly DD_MIN_PRINTABLE is left between
  // them.
  if (int64_t{pDD->cxDevice} - pDD->rcMargin.left - pDD->rcMargin.right < DD_MIN_PRINTABLE)
    pDD->cxDevice = wrap(int64_t{pDD->rcMargin.left} + pDD->rcMargin.right + DD_MIN_PRINTABLE);
  // A missing or tiny length is replaced by the roll length before the margins are subtracted, so
  // the next test sees the replacement.
  if (pDD->cyDevice < DD_MIN_PRINTABLE) pDD->cyDevice = DD_ROLL_LENGTH;
  if (int64_t{pDD->cyDevice} - pDD->rcMargin.top - pDD->rcMargin.bottom < DD_MIN_PRINTABLE)
    pDD->cyDevice = wrap(int64_t{pDD->rcMargin.top} + pDD->rcMargin.bottom + DD_MIN_PRINTABLE);

  // Flags outside the mask are dropped before the first flag is tested.
  pDD->flDevice &= DDF_KEPT_MASK;
  if (!(pDD->flDevice & DDF_RASTER)) pDD->flDevice |= DDF_PEN_DEFAULTS;

  // The vertical resolutions in the file are ignored; both axes use the horizontal value.
  pDD->yRasterDPI = pDD->xRasterDPI;
  pDD->yDeviceDPI = pDD->xDeviceDPI;
  if (pDD->wOpaque54 > 3) pDD->wOpaque54 = 3;
  if (pDD->wMaxScale > 10000) pDD->wMaxScale = 10000;
  if (!(pDD->flDevice & DDF_RASTER) && pDD->cPens > DD_MAX_PENS) pDD->cPens = DD_MAX_PENS;
  if (pDD->wOpaque5C < 3) pDD->wOpaque5C = 0;
  if (pDD->cPrintQualities > 4) pDD->cPrintQualities = 4;

  // The page limit stands if either of its sides equals the device width, as corrected above;
  // otherwise it becomes the device size. Without the flag there is no limit, written as zeros.
  if (pDD->flDevice & DDF_FORMS_DEVICE_WIDTH) {
    if (pDD->cxPageLimit != pDD->cxDevice && pDD->cyPageLimit != pDD->cxDevice) {
      pDD->cxPageLimit = pDD->cxDevice;
      pDD->cyPageLimit = pDD->cyDevice;
    }
  } else {
    pDD->cxPageLimit = 0;
    pDD->cyPageLimit = 0;
  }

  // A zero here marks colour information as absent, and the whole block is replaced rather than
  // single values. lDevPelsDPI is reset along with it.
  if (pDD->ci.Cyan.Y == 0) {
    std::memcpy(&pDD->ci, kDefaultColorInfo, sizeof(pDD->ci));
    pDD->lDevPelsDPI = 0;
  }
  // Zero stands for no usable value; what remains lies between 30 and the device resolution.
  if (pDD->lDevPelsDPI < 30 || pDD->lDevPelsDPI > pDD->xDeviceDPI) pDD->lDevPelsDPI = 0;
  if (pDD->lHTPatternSize > 15)
    pDD->lHTPatternSize = HalftonePatternSize(pDD->xDeviceDPI, pDD->yDeviceDPI, FALSE);

  if (pDD->wFirstKind != DD_FIRST_TABLE_KIND || !pDD->cFirst || !pDD->pFirst) clear_first(pDD);
  validate_forms(pDD);
  // Raster devices keep no pen table, even a well-formed one.
  if ((pDD->flDevice & DDF_RASTER) || !pDD->pPens || !pDD->cPenEntries || pDD->cbPenEntry != DD_PEN_ENTRY_SIZE) {
    clear_pens(pDD);
  } else {
    for (WORD i = 0; i < pDD->cPenEntries; ++i)
      if (pDD->pPens[i] > 10) pDD->pPens[i] = 0;
  }
}

// Returns one block from LocalAlloc holding the structure and the variable part, which the caller
// frees with FreeDeviceDescription. On failure it returns null with the last error set.
PDEVICEDESCRIPTION ReadDeviceDescription(LPCWSTR pwDataFile) {
  if (!pwDataFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE file = CreateFileW(pwDataFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;

  DeviceDescription header{};
  DWORD got = 0;
  PDEVICEDESCRIPTION pDD = nullptr;
  // A file with an empty variable part is refused like one with a wrong signature or version.
  if (!ReadFile(file, &header, DD_HEADER_SIZE, &got, nullptr) || got != DD_HEADER_SIZE ||
      std::memcmp(header.Signature, DD_SIGNATURE, 4) != 0 || header.wVersion != DD_VERSION ||
      header.cbVariable == 0) {
    CloseHandle(file);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  // The block is zeroed, so whatever the structure holds beyond the file header starts as zero.
  pDD = static_cast<PDEVICEDESCRIPTION>(LocalAlloc(LPTR, sizeof(DeviceDescription) + header.cbVariable));
  if (!pDD) {
    CloseHandle(file);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the header's bytes come from the file; the record size and extra size are then set from
  // this program's layout, not from the file.
  std::memcpy(pDD, &header, DD_HEADER_SIZE);
  pDD->cbRecord = sizeof(DeviceDescription);
  pDD->cbExtra = header.cbVariable;
  BOOL ok = ReadFile(file, DeviceDescriptionExtra(pDD), header.cbVariable, &got, nullptr);
  CloseHandle(file);
  // A file shorter than its header claims is rejected. The last error is set after the clean-up
  // calls so that they cannot replace it.
  if (!ok || got != header.cbVariable) {
    LocalFree(pDD);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  attach_tables(pDD);
  ValidateDeviceDescription(pDD);
  return pDD;
}

// The tables lie in the same block as the structure, so they need no release of their own.
void FreeDeviceDescription(PDEVICEDESCRIPTION pDD) {
  if (pDD) LocalFree(pDD);
}

// pDest must have room for DeviceDescriptionBytes(pDD) and must not overlap the source. The memory
// stays the caller's.
PDEVICEDESCRIPTION CopyDeviceDescription(void* pDest, const DeviceDescription* pDD) {
  auto* copy = static_cast<PDEVICEDESCRIPTION>(pDest);
  std::memcpy(copy, pDD, DeviceDescriptionBytes(pDD));
  // A copied pointer still points into the source, so it is moved by its distance from the start:
  // a table 400 bytes into the source is found 400 bytes into the copy. Null stays null.
  auto rebase = [&](const void* p) -> BYTE* {
    if (!p) return nullptr;
    return reinterpret_cast<BYTE*>(copy) + (static_cast<const BYTE*>(p) - reinterpret_cast<const BYTE*>(pDD));
  };
  copy->pFirst = rebase(pDD->pFirst);
  copy->pForms = reinterpret_cast<DeviceForm*>(rebase(pDD->pForms));
  copy->pPens = reinterpret_cast<WORD*>(rebase(pDD->pPens));
  return copy;
}
