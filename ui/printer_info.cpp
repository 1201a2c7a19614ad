// The printer information of one call: the device description, the
// caller's devmode merged into the driver default and checked, and the
// printer's current form.
#include <cstring>

#include "k72b_ui.h"

UiPrinterInfo* open_printer_info(HANDLE hPrinter, const DEVMODEW* pdmIn, DWORD* pError, DWORD /*options*/) {
  auto* info = static_cast<UiPrinterInfo*>(LocalAlloc(LPTR, sizeof(UiPrinterInfo)));
  if (info == nullptr) {
    if (pError) *pError = IDS_NO_PRINTER_INFO;
    return nullptr;
  }
  info->hPrinter = hPrinter;
  WCHAR driverName[32] = {};
  info->pDD = hPrinter ? GetPrinterDeviceDescription(hPrinter, driverName) : nullptr;
  if (info->pDD == nullptr) {
    LocalFree(info);
    if (pError) *pError = IDS_NO_PRINTER_INFO;
    return nullptr;
  }
  BOOL own = GetCurrentFormInfo(hPrinter, &info->form, info->formName);
  info->customForm = own && info->formName[0] == 0;
  FormInfo dmForm;
  // The default devmode carries this printer's name.
  SetDefaultDevmode(printer_key_of_handle(hPrinter), info->pDD, &info->dm, &dmForm);
  info->dmvBits = pdmIn ? ValidateSetDevmode(hPrinter, info->pDD, pdmIn, &info->dm, &dmForm) : 0;
  return info;
}

void close_printer_info(UiPrinterInfo* pInfo) {
  if (pInfo == nullptr) return;
  if (pInfo->pDD) ReleaseCachedDeviceDescription(pInfo->pDD);
  LocalFree(pInfo);
}
