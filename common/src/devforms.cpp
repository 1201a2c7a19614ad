// The spooler's forms that the device can print on, and the printer's
// current form.
#include <cstring>

#include "devdesc.h"

namespace {

// Positions of the envelope sizes in the spooler's built-in list.
bool is_envelope_position(DWORD i) { return (i >= 18 && i <= 22) || (i >= 26 && i <= 37) || i == 46; }

// The sheet may lie either way round: on a device of 300 by 500, 500 by 300 fits and 400 by 400
// does not.
bool fits_device(const DeviceDescription* pDD, int64_t cx, int64_t cy) {
  return (cx <= pDD->cxDevice && cy <= pDD->cyDevice) || (cx <= pDD->cyDevice && cy <= pDD->cxDevice);
}

bool in_form_table(const DeviceDescription* pDD, LPCWSTR pwName) {
  if (!pwName || !pDD->pForms) return false;
  CHAR name[64];
  // A name that cannot be converted counts as not in the table.
  if (!ToNarrow(name, pwName, sizeof(name))) return false;
  // The comparison stops at the size of szName, so the length test is needed to refuse a longer
  // name that only begins like the entry.
  for (WORD i = 0; i < pDD->cForms; ++i)
    if (std::strncmp(pDD->pForms[i].szName, name, sizeof(pDD->pForms[i].szName)) == 0 &&
        std::strlen(name) < sizeof(pDD->pForms[i].szName))
      return true;
  return false;
}

// Size decides for user and built-in forms; a form of type FORM_PRINTER must also be named in the
// description's own table.
bool form_valid(const DeviceDescription* pDD, const FORM_INFO_1W& f, int64_t minimum) {
  if (f.Size.cx < minimum || f.Size.cy < minimum) return false;
  if (!fits_device(pDD, f.Size.cx, f.Size.cy)) return false;
  if ((pDD->flDevice & DDF_FORMS_DEVICE_WIDTH) && f.Size.cx != pDD->cxDevice && f.Size.cy != pDD->cxDevice)
    return false;
  if ((f.Flags & 3) == FORM_PRINTER) return in_form_table(pDD, f.pName);
  return true;
}

}  // namespace

// The array must be in the spooler's order, because envelopes are recognised by their zero-based
// position.
DWORD MarkValidForms(const DeviceDescription* pDD, FORM_INFO_1W* pForms, DWORD count) {
  int64_t horizontal = int64_t{pDD->rcMargin.left} + pDD->rcMargin.right + DD_MIN_PRINTABLE;
  int64_t vertical = int64_t{pDD->rcMargin.top} + pDD->rcMargin.bottom + DD_MIN_PRINTABLE;
  // The larger of the two minimums applies to both sides, so that a form can print whichever way
  // it is turned. With side margins adding up to 1000 and top and bottom to 2000, both sides need
  // 2000 plus DD_MIN_PRINTABLE.
  int64_t minimum = horizontal > vertical ? horizontal : vertical;
  DWORD valid = 0;
  for (DWORD i = 0; i < count; ++i) {
    FORM_INFO_1W& f = pForms[i];
    // Old marks are removed first, so marking the same list again gives the same result.
    f.Flags &= ~(FIF_VALID | FIF_ENVELOPE);
    if (!form_valid(pDD, f, minimum)) continue;
    f.Flags |= FIF_VALID;
    if ((f.Flags & 3) == FORM_BUILTIN && is_envelope_position(i)) f.Flags |= FIF_ENVELOPE;
    ++valid;
  }
  return valid;
}

// Without a callback the caller gets the list and must pass it to FreeFormList. With one, the
// forms live only during the callbacks and just the counts remain. An array already in pList is
// overwritten, not freed.
BOOL GetValidForms(HANDLE hPrinter, const DeviceDescription* pDD, PFN_FORM_CALLBACK pfn, FormList* pList) {
  if (!pList) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pList->cForms = 0;
  pList->cValid = 0;
  pList->pForms = nullptr;
  if (!pDD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = 0, count = 0;
  if (EnumFormsW(hPrinter, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  auto* forms = static_cast<FORM_INFO_1W*>(LocalAlloc(LPTR, needed));
  if (!forms) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!EnumFormsW(hPrinter, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &count)) {
    LocalFree(forms);
    return FALSE;
  }
  DWORD valid = MarkValidForms(pDD, forms, count);
  pList->cForms = count;
  pList->cValid = valid;
  pList->pForms = forms;
  if (pfn) {
    for (DWORD i = 0; i < count; ++i)
      if (forms[i].Flags & FIF_VALID) pfn(pList, &forms[i], static_cast<LONG>(i));
    // The custom entry has no form behind it, hence the null pointer and index -1.
    if (pList->fCustomEntry) pfn(pList, nullptr, -1);
    FreeFormList(pList);
    // FreeFormList has zeroed the counts, so they are put back for the caller.
    pList->cValid = valid;
    pList->cForms = count;
  }
  return TRUE;
}

void FreeFormList(FormList* pList) {
  if (!pList) return;
  if (pList->pForms) LocalFree(pList->pForms);
  pList->pForms = nullptr;
  pList->cForms = 0;
  pList->cValid = 0;
}

// The default form is a square whose printable area covers the whole sheet.
void GetDefaultFormInfo(PFORMINFO pFormInfo) {
  *pFormInfo = FormInfo{DEFAULT_FORM_SIZE, DEFAULT_FORM_SIZE, 0, 0, DEFAULT_FORM_SIZE, DEFAULT_FORM_SIZE};
}

// FALSE does not mean empty output: the default form and its name are filled in then. pwName must
// have room for 32 characters, and either output may be null.
BOOL GetCurrentFormInfo(HANDLE hPrinter, PFORMINFO pFormInfo, WCHAR* pwName) {
  InstalledForm form{};
  PrinterProperties props{};
  props.pInstalledForm = &form;
  // A length of zero is accepted, but a width of zero is not.
  BOOL own = hPrinter && ReadPrinterProperties(hPrinter, &props) && form.size.cx > 0 && form.size.cy >= 0;
  if (own) {
    form.wName[31] = 0;
    if (pFormInfo)
      *pFormInfo = FormInfo{form.size.cx,           form.size.cy,           form.imageableArea.left,
                            form.imageableArea.top, form.imageableArea.right, form.imageableArea.bottom};
    if (pwName) lstrcpynW(pwName, form.wName, 32);
    return TRUE;
  }
  if (pFormInfo) GetDefaultFormInfo(pFormInfo);
  if (pwName) lstrcpynW(pwName, DEFAULT_FORM_NAME, 32);
  return FALSE;
}
