// The printing preferences and printer properties: which pages a sheet
// gets, and the devmode requests applications make without a sheet.
#include <cstring>

#include "k72b_ui.h"
#include "maintenance.h"
#include "pages.h"
#include "oplog.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "von.h"

namespace {

// Answers the two property sheet calls made to a printer driver. DrvDocumentPropertySheets passes
// a call without sheet info to devmode_request and otherwise builds the preferences from
// document_page_list; DrvDevicePropertySheets adds the version page alone. Both work on the
// printer's Uidata record, where size queries and a shown device sheet leave flags that later
// decide which pages the preferences get. kPages is indexed by UiPage, so its order must follow
// that enum.
struct PageDesc {
  LPCWSTR templ;
  UINT title;
  DLGPROC proc;
};

// The procedures of the pages this build has; the others are null.
const PageDesc kPages[] = {
    {u"STANDARD", IDS_STANDARD, StandardPageProc},
    {u"COLORBALANCE", IDS_COLORBALANCE, ColorBalancePageProc},
    {u"COLORADJUST", IDS_COLORADJUST, ColorAdjustPageProc},
    {u"MAINTENANCE", IDS_MAINTENANCE, MaintenancePageProc},
    {u"STATUS", IDS_STATUS, StatusPageProc},
    {u"VERSION_INFO", IDS_VERSION, VersionPageProc},
};

LONG add_page(PPROPSHEETUI_INFO pInfo, UiPage page, LPCWSTR name) {
  // One static slot for each page, since psp.pszTitle points here and not at a local; a title
  // longer than 63 characters is cut.
  static WCHAR titles[6][64];
  const PageDesc& d = kPages[page];
  lstrcpynW(titles[page], ui_string(d.title), 64);
  PROPSHEETPAGEW psp{};
  psp.dwSize = sizeof(psp);
  psp.dwFlags = PSP_USETITLE;
  psp.hInstance = hInstUI;
  psp.pszTemplate = d.templ;
  psp.pszTitle = titles[page];
  psp.pfnDlgProc = d.proc;
  // Only the pointer goes to the page, so the name must outlive the sheet; callers pass buffers
  // inside the Uidata record.
  psp.lParam = reinterpret_cast<LPARAM>(name);
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&psp);
  if (h == nullptr) return -1;
  return static_cast<LONG>(pInfo->pfnComPropSheet(pInfo->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                  reinterpret_cast<LPARAM>(h), 0));
}

void clear_info_state(LPCWSTR printerName) {
  if (Uidata* p = UID_GetNodeAddress(printerName)) p->info_state = 0;
}

LONG document_sheet_init(PPROPSHEETUI_INFO pInfo, PDOCUMENTPROPERTYHEADER pdph) {
  LPCWSTR key = printer_key_of_handle(pdph->hPrinter);
  Uidata* p = key ? UID_GetNodeAddress(key) : nullptr;
  if (p == nullptr) return -1;
  if (p->printer_name[0] == 0) lstrcpynW(p->printer_name, p->devName, UI_NAME_CHARS);
  UiPage pages[6];
  int n = document_page_list(p, pages);
  LONG result = -1;
  int added = 0;
  for (int i = 0; i < n; ++i) {
    if (!ui_page_available(pages[i])) continue;
    result = add_page(pInfo, pages[i], p->devName);
    ++added;
  }
  // A list whose pages this build lacks still gives a sheet.
  if (added == 0) result = add_page(pInfo, PAGE_VERSION, p->devName);
  return result;
}

// The devmode requests of applications, answered without a sheet.
LONG devmode_request(PDOCUMENTPROPERTYHEADER pdph) {
  LPCWSTR key = printer_key_of_handle(pdph->hPrinter);
  Uidata* p = key ? UID_GetNodeAddress(key) : nullptr;
  // A size query. The record notes it, and document_page_list then withholds Color Adjust and
  // Maintenance unless the device sheet was shown.
  if (pdph->fMode == 0 || pdph->pdmOut == nullptr) {
    if (p) {
      if (pdph->pszPrinterName && p->name_at_size_query[0] == 0)
        lstrcpynW(p->name_at_size_query, p->devName, UI_NAME_CHARS);
      // Only a query with a nonzero cbOut counts, so this test must come before cbOut is
      // overwritten below.
      if (!p->size_query_seen && pdph->cbOut != 0) p->size_query_seen = 1;
    }
    pdph->cbOut = sizeof(PrinterDevmode);
    return sizeof(PrinterDevmode);
  }
  // Without an output flag, or with DM_NOPERMISSION, the call returns 1 and leaves pdmOut
  // untouched.
  if (!(pdph->fMode & (DM_OUT_DEFAULT | DM_OUT_BUFFER)) || (pdph->fMode & DM_NOPERMISSION)) return 1;
  const DEVMODEW* in = pdph->pdmIn;
  DWORD inSize = in ? DWORD{in->dmSize} + in->dmDriverExtra : 0;
  // True for a caller's devmode that is smaller than the driver's own but whose dmSize reaches
  // dmFields, and so covers the size and version members read below. With dmSize 220 and
  // dmDriverExtra 0, inSize is 220, and an output of 220 bytes is then enough.
  bool inLayout = in && inSize < sizeof(PrinterDevmode) && in->dmSize >= offsetof(DEVMODEW, dmFields);
  // An output size given that cannot hold the copy gets nothing written.
  if (pdph->cbOut != 0 && pdph->cbOut < (inLayout ? inSize : sizeof(PrinterDevmode))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  DWORD error = 0;
  UiPrinterInfo* info = open_printer_info(pdph->hPrinter, in, &error, 0);
  if (info == nullptr) return -1;
  if (inLayout) {
    // The output takes the layout the caller's devmode declares.
    DEVMODEW* out = pdph->pdmOut;
    // ConvertDevmode takes the target's layout from these four members, so they must be set before
    // the call.
    out->dmSize = in->dmSize;
    out->dmDriverExtra = in->dmDriverExtra;
    out->dmSpecVersion = in->dmSpecVersion;
    out->dmDriverVersion = in->dmDriverVersion;
    ConvertDevmode(&info->dm.dm, out);
  } else {
    std::memcpy(pdph->pdmOut, &info->dm, sizeof(PrinterDevmode));
  }
  close_printer_info(info);
  return 1;
}

}  // namespace

int ui_page_available(UiPage page) { return kPages[page].proc != nullptr; }

int document_page_list(Uidata* p, UiPage pages[6]) {
  int n = 0;
  // With this switch on, the two pages are offered without asking the spooler or the printer.
  if (read_switch_file(SW_PRINT_TO_FILE) != 0) {
    pages[n++] = PAGE_STANDARD;
    pages[n++] = PAGE_COLORBALANCE;
    return n;
  }
  // The printer is queried only when the job count is zero. Waiting jobs or a failed read leave
  // the version page alone.
  if (spooler_job_count(p->devName, TRUE) != 0 || !get_printer_info(1, p->devName)) {
    pages[n++] = PAGE_VERSION;
    return n;
  }
  pages[n++] = PAGE_STANDARD;
  pages[n++] = PAGE_COLORBALANCE;
  // After a counted size query and no device sheet, the list is Standard, Color Balance, Status.
  // Once the device sheet was shown, Maintenance is back, and Color Adjust too if its switch reads
  // 0 and the serial number is known.
  if (p->device_sheet_shown || !p->size_query_seen) {
    if (read_switch_file(SW_RQ30_ENABLE) == 0 && p->serial_number != 0) pages[n++] = PAGE_COLORADJUST;
    pages[n++] = PAGE_MAINTENANCE;
  }
  pages[n++] = PAGE_STATUS;
  return n;
}

K72_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  // Without sheet info lParam is the header itself; a sheet call carries it in lParamInit.
  if (pPSUIInfo == nullptr) {
    auto* pdph = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam);
    if (pdph == nullptr) {
      SetLastError(ERROR_INVALID_DATA);
      return -1;
    }
    return devmode_request(pdph);
  }
  auto* pdph = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(pPSUIInfo->lParamInit);
  if (pdph == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  // Pages are added at INIT alone; other reasons just reset info_state.
  if (pPSUIInfo->Reason != PROPSHEETUI_REASON_INIT) {
    clear_info_state(pdph->pszPrinterName);
    return -1;
  }
  return document_sheet_init(pPSUIInfo, pdph);
}

K72_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM /*lParam*/) {
  auto* pdph = pPSUIInfo ? reinterpret_cast<PDEVICEPROPERTYHEADER>(pPSUIInfo->lParamInit) : nullptr;
  if (pdph == nullptr) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  if (pPSUIInfo->Reason != PROPSHEETUI_REASON_INIT) {
    clear_info_state(pdph->pszPrinterName);
    return -1;
  }
  Uidata* p = UID_GetNodeAddress(pdph->pszPrinterName);
  if (p == nullptr) return -1;
  if (p->printer_name[0] == 0) lstrcpynW(p->printer_name, pdph->pszPrinterName, UI_NAME_CHARS);
  LONG result = add_page(pPSUIInfo, PAGE_VERSION, p->printer_name);
  // document_page_list reads this flag, and it outweighs an earlier size query.
  p->device_sheet_shown = 1;
  return result;
}
