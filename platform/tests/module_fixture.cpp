// A small loadable module for the LoadLibrary tests: its DllMain records
// attach and detach in the file named by K72_TEST_MODULE_LOG and refuses to
// attach when K72_TEST_MODULE_FAIL is set.
#include <cstdio>
#include <cstdlib>

#include "win/windows.h"

K72_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (const char* log = std::getenv("K72_TEST_MODULE_LOG")) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fputc(reason == DLL_PROCESS_ATTACH ? 'A' : reason == DLL_PROCESS_DETACH ? 'D' : '?', f);
      std::fclose(f);
    }
  }
  if (reason == DLL_PROCESS_ATTACH && std::getenv("K72_TEST_MODULE_FAIL")) return FALSE;
  return TRUE;
}

K72_EXPORT int TestExport(int x) { return x * 3 + GetLastError() * 0; }
