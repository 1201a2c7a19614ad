// The common property-sheet service: asks a printer interface's sheet
// callback for its pages (reason INIT, pages added through the service's
// callback), shows them as one property sheet and reports the result
// (SET_RESULT, then DESTROY), as the printing dialogs of the desktop do.
#pragma once

#include <functional>

#include "win/windows.h"
#include "win/winddiui.h"

namespace k72::sheet {

struct Options {
  LPCWSTR caption = nullptr;
  // Set: the sheet is made modeless, this runs with its window (for
  // screenshots or scripted use), and the sheet is then closed unapplied.
  std::function<void(HWND sheet, int pages)> shown;
};

// Runs the sheet of callback/param. *result gets CPSUI_OK when changes were
// applied, else CPSUI_CANCEL. Returns the number of pages shown, or -1
// when the callback added none or the sheet could not be made.
int run(HWND owner, PFNPROPSHEETUI callback, LPARAM param, DWORD* result, const Options& options = {});

}  // namespace k72::sheet
