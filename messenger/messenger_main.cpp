// Start-up of the messenger: one copy only, then the hidden main dialog's
// message loop until it is told to end.
#include "k72msgr.h"

int messenger_main() {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, MSGR_MUTEX_NAME);
  if (!mutex) return 1;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return 0;
  }
  HWND main = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_DLGMAIN), nullptr, MainDlgProc, 0);
  if (!main) {
    CloseHandle(mutex);
    return 1;
  }
  ShowWindow(main, SW_HIDE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  free_package_list();
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
