/*
 * Shows the property pages of a callback in a sheet, taking the place of the system's property
 * sheet host. run() sends the callback its INIT reason, during which it adds pages through
 * add_page into a Host on run()'s stack. PropertySheetW then shows them, modal or, with
 * options.shown, modeless. Once INIT was sent, every way out of run() also sends DESTROY.
 */
#include "sheet_host.h"

#include <vector>

namespace k72::sheet {
namespace {

struct Host {
  std::vector<HPROPSHEETPAGE> pages;
};

// Returns the new page count, so the first page gives 1 and a zero always means refused.
LONG_PTR CALLBACK add_page(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM /*lParam2*/) {
  auto* host = static_cast<Host*>(hComPropSheet);
  if (host == nullptr || function != CPSFUNC_ADD_HPROPSHEETPAGE || lParam1 == 0) return 0;
  host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
  return static_cast<LONG_PTR>(host->pages.size());
}

void call(PFNPROPSHEETUI callback, PROPSHEETUI_INFO& info, WORD reason, LPARAM param) {
  info.Reason = reason;
  callback(&info, param);
}

}  // namespace

int run(HWND owner, PFNPROPSHEETUI callback, LPARAM param, DWORD* result, const Options& options) {
  // Set first, so that each early return leaves Cancel as the result.
  if (result) *result = CPSUI_CANCEL;
  if (callback == nullptr) return -1;
  Host host;
  PROPSHEETUI_INFO info{};
  info.cbSize = sizeof(info);
  info.Version = PROPSHEETUI_INFO_VERSION;
  info.hComPropSheet = &host;
  info.pfnComPropSheet = add_page;
  info.lParamInit = param;
  call(callback, info, PROPSHEETUI_REASON_INIT, param);
  if (host.pages.empty()) {
    call(callback, info, PROPSHEETUI_REASON_DESTROY, param);
    return -1;
  }

  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  header.dwFlags = options.shown ? PSH_MODELESS : PSH_DEFAULT;
  header.hwndParent = owner;
  header.pszCaption = options.caption ? options.caption : u"Properties";
  header.nPages = static_cast<UINT>(host.pages.size());
  header.phpage = host.pages.data();
  // Returns the window handle for a modeless sheet, otherwise a positive, zero or negative result.
  INT_PTR shown = PropertySheetW(&header);
  bool applied = false;
  if (options.shown) {
    HWND sheet = reinterpret_cast<HWND>(shown);
    if (sheet == nullptr) {
      call(callback, info, PROPSHEETUI_REASON_DESTROY, param);
      return -1;
    }
    options.shown(sheet, static_cast<int>(host.pages.size()));
    DestroyWindow(sheet);
  } else {
    if (shown < 0) {
      call(callback, info, PROPSHEETUI_REASON_DESTROY, param);
      return -1;
    }
    applied = shown > 0;
  }
  info.Result = applied ? CPSUI_OK : CPSUI_CANCEL;
  call(callback, info, PROPSHEETUI_REASON_SET_RESULT, param);
  call(callback, info, PROPSHEETUI_REASON_DESTROY, param);
  if (result) *result = applied ? CPSUI_OK : CPSUI_CANCEL;
  return static_cast<int>(host.pages.size());
}

}  // namespace k72::sheet
