// Library attach and detach of the user interface DLL.
#include "colorini.h"
#include "devdesc.h"
#include "k72b_ui.h"
#include "oplog.h"
#include "pattern_image.h"
#include "settings_readers.h"
#include "settings_store.h"
#include "trace.h"
#include "von.h"

HINSTANCE hInstUI = nullptr;
HANDLE hPatternSemaphore = nullptr;
int f_defaults_seeded = 0;

K72_EXPORT BOOL WINAPI PlotUIDLLEntryFunc(HINSTANCE hModule, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    hPatternSemaphore = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    if (hPatternSemaphore) init_pattern_image();  // without it the pattern buttons print nothing
    trace_start();  // socket library 2.0 and the trace settings
    hInstUI = hModule;
    // Stay loaded until the process ends: pages and worker threads may
    // outlive the caller's last FreeLibrary.
    WCHAR self[292];
    if (GetModuleFileNameW(hModule, self, 292) != 0) LoadLibraryW(self);
    InitDeviceDescriptionCache();
    VON_Init();
    CI_GetColoriniInfo();
    trace_text("k72b_ui attached");
  } else if (reason == DLL_PROCESS_DETACH) {
    trace_stop();
    DestroyDeviceDescriptionCache();
    UID_FreeAll();
    CI_FreeColoriniInfo();
    free_pattern_image();
    if (hPatternSemaphore) CloseHandle(hPatternSemaphore);
    hPatternSemaphore = nullptr;
  }
  return TRUE;
}

// The platform's loader attaches a library through its DllMain export.
K72_EXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
  return PlotUIDLLEntryFunc(hModule, reason, reserved);
}
