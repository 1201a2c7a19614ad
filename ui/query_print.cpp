// The print-time check of a job's devmode against the printer's form, and
// the formatter of its error texts.
#include <cstdio>
#include <cstring>

#include "k72b_ui.h"

namespace {
struct TextSink {
  LPWSTR out;
  DWORD cch;
  DWORD used = 0;  // characters produced, written or not
  void put(WCHAR c) {
    if (out && cch > 0 && used + 1 < cch) out[used] = c;
    ++used;
  }
  void put(LPCWSTR s) {
    for (; s && *s; ++s) put(*s);
  }
  void put_ascii(const char* s) {
    for (; *s; ++s) put(static_cast<WCHAR>(*s));
  }
  DWORD finish() {
    if (out && cch > 0) out[used < cch ? used : cch - 1] = 0;
    return used + 1;
  }
};
}  // namespace

DWORD format_error_text(LPWSTR out, DWORD cchOut, LPCWSTR format, const ULONG_PTR* args, int nArgs) {
  TextSink t{out, cchOut};
  int next = 0;
  auto arg = [&]() -> ULONG_PTR { return next < nArgs ? args[next++] : 0; };
  for (LPCWSTR f = format; f && *f; ++f) {
    if (*f != u'%' || f[1] == 0) {
      t.put(*f);
      continue;
    }
    WCHAR c = *++f;
    char number[16];
    switch (c) {
      case u'!': {
        UINT id = static_cast<UINT>(arg());
        LPCWSTR s = ui_string(id);
        t.put(s);
        break;
      }
      case u's': {
        auto s = reinterpret_cast<LPCWSTR>(arg());
        if (s)
          t.put(s);
        else
          t.put(u' ');
        break;
      }
      case u'd':
        std::snprintf(number, sizeof(number), "%d", static_cast<int>(static_cast<DWORD>(arg())));
        t.put_ascii(number);
        break;
      case u'u':
        std::snprintf(number, sizeof(number), "%u", static_cast<unsigned>(static_cast<DWORD>(arg())));
        t.put_ascii(number);
        break;
      case u'x':
        std::snprintf(number, sizeof(number), "%x", static_cast<unsigned>(static_cast<DWORD>(arg())));
        t.put_ascii(number);
        break;
      case u'X':
        std::snprintf(number, sizeof(number), "%X", static_cast<unsigned>(static_cast<DWORD>(arg())));
        t.put_ascii(number);
        break;
      case u'c':
        t.put(static_cast<WCHAR>(arg()));
        break;
      default:
        t.put(c);
        break;
    }
  }
  return t.finish();
}

// The job's error string id, 0 when the job prints on the printer's form.
// The check reads the validated devmode, the one the driver will print
// with: a user size that fits the device has replaced the job's form there.
static DWORD check_devmode(const UiPrinterInfo* info) {
  if (info->dmvBits != 0) return IDS_NOT_PRINTABLE;
  const DEVMODEW& dm = info->dm.dm;
  if ((dm.dmFields & DM_FORMNAME) && lstrcmpW(dm.dmFormName, info->formName) == 0) return 0;
  const DWORD userPaper = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  bool askUser = (dm.dmFields & userPaper) == userPaper && dm.dmPaperSize == DMPAPER_USER;
  if (!(info->form.cy == 0 || askUser || info->customForm)) return IDS_NOT_PRINTABLE;
  LONG cx = LONG{dm.dmPaperWidth} * 100;
  LONG cy = LONG{dm.dmPaperLength} * 100;
  LONG formCx = info->form.cx;
  LONG formCy = info->form.cy ? info->form.cy : info->pDD->cyDevice;
  bool fits = (cx <= formCx && cy <= formCy) || (cy <= formCx && cx <= formCy);
  if (!fits) return IDS_FORM_ERROR;
  if (info->form.cy == 0 || info->customForm || (cx == info->form.cx && cy == info->form.cy)) return 0;
  return IDS_NOT_PRINTABLE;
}

K72_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  if (pDQPInfo == nullptr) return FALSE;
  pDQPInfo->cchNeeded = 0;
  DEVMODEW* pdm = pDQPInfo->pDevMode;
  UID_GetNodeAddress(pdm ? pdm->dmDeviceName : nullptr);
  DWORD error = IDS_NO_DEVMODE;
  WCHAR formName[CCHFORMNAME + 1] = {};
  if (pdm) {
    error = IDS_NO_PRINTER_INFO;
    UiPrinterInfo* info = open_printer_info(pDQPInfo->hPrinter, pdm, &error, 0);
    if (info) {
      error = check_devmode(info);
      std::memcpy(formName, info->dm.dm.dmFormName, sizeof(info->dm.dm.dmFormName));
      formName[CCHFORMNAME - 1] = 0;
      // A user size has no form name: the text names it "Custom Size".
      if (formName[0] == 0) lstrcpynW(formName, ui_string(IDS_CUSTOM_SIZE), CCHFORMNAME);
      close_printer_info(info);
    }
  }
  if (error == 0) return TRUE;
  ULONG_PTR args[2];
  DWORD needed;
  if (error == IDS_NOT_PRINTABLE || error == IDS_FORM_ERROR) {
    args[0] = reinterpret_cast<ULONG_PTR>(formName);
    needed = format_error_text(pDQPInfo->pszErrorStr, pDQPInfo->cchErrorStr, ui_string(error), args, 1);
  } else {
    args[0] = error;
    needed = format_error_text(pDQPInfo->pszErrorStr, pDQPInfo->cchErrorStr, u"%!", args, 1);
  }
  pDQPInfo->cchNeeded = needed;
  return FALSE;
}
