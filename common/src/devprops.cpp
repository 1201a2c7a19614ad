// The raw printer-data properties the user interface stores per printer:
// REG_BINARY values of an exact size, taken only when they are exactly that.
#include <cstdio>

#include "devdesc.h"

namespace {

struct PropertyName {
  const WCHAR* name;
  DWORD size;
};
const PropertyName kProperties[] = {
    {u"ColorInfo", sizeof(COLORINFO)}, {u"DevPelsDPI", 4},    {u"HTPatternSize", 4},
    {u"InstalledForm", sizeof(InstalledForm)}, {u"PtrPropData", 4}, {u"IndexPenData", 1},
};

BOOL read_binary(HANDLE hPrinter, LPCWSTR name, void* pBuffer, DWORD size) {
  DWORD type = REG_NONE;
  DWORD needed = 0;
  DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(pBuffer), size, &needed);
  return rc == ERROR_SUCCESS && type == REG_BINARY && needed == size;
}

}  // namespace

BOOL ReadPrinterProperty(HANDLE hPrinter, DWORD index, void* pBuffer) {
  if (!pBuffer) return FALSE;
  DWORD which = LOWORD(index);
  if (which < PP_PENDATA) return read_binary(hPrinter, kProperties[which].name, pBuffer, kProperties[which].size);
  DWORD pens = HIWORD(index);
  if (pens == 0 || pens > DD_MAX_PENS) return FALSE;
  WCHAR name[24];
  char narrow[24];
  std::snprintf(narrow, sizeof(narrow), "PenData%u", static_cast<unsigned>(which - PP_PENDATA + 1));
  ToWide(name, narrow, 24);
  return read_binary(hPrinter, name, pBuffer, 2 * pens);
}

BOOL ReadPrinterProperties(HANDLE hPrinter, PrinterProperties* pProps) {
  if (!pProps) return FALSE;
  BOOL all = TRUE;
  auto take = [&](DWORD index, void* buffer) {
    if (buffer && !ReadPrinterProperty(hPrinter, index, buffer)) all = FALSE;
  };
  take(PP_COLORINFO, pProps->pColorInfo);
  take(PP_DEVPELSDPI, pProps->pDevPelsDPI);
  take(PP_HTPATTERNSIZE, pProps->pHTPatternSize);
  take(PP_INSTALLEDFORM, pProps->pInstalledForm);
  take(PP_PTRPROPDATA, pProps->pPtrPropData);
  if (pProps->pPtrPropData) *pProps->pPtrPropData &= 7;
  BYTE penSet = 0;
  BYTE* pIndex = pProps->pIndexPenData ? pProps->pIndexPenData : (pProps->pPenData ? &penSet : nullptr);
  take(PP_INDEXPENDATA, pIndex);
  if (pIndex && *pIndex > 7) *pIndex = 0;
  if (pProps->pPenData) take(MAKELONG(PP_PENDATA + *pIndex, pProps->cPenData), pProps->pPenData);
  return all;
}
