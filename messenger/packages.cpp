// The colour package list of the file-out dialog.
#include "k72msgr.h"

namespace {

MSGR_PACKAGE* g_packages = nullptr;

BOOL append(LPWSTR path, LPCWSTR more) {
  int have = lstrlenW(path), add = lstrlenW(more);
  if (have + add >= MAX_PATH) return FALSE;
  lstrcpyW(path + have, more);
  return TRUE;
}

void scan(LPCWSTR dir, char tag) {
  WCHAR pattern[MAX_PATH];
  lstrcpynW(pattern, dir, MAX_PATH);
  if (!append(pattern, u"*")) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == u'.') continue;
    WCHAR path[MAX_PATH];
    lstrcpynW(path, dir, MAX_PATH);
    if (!append(path, found.cFileName) || !append(path, u"\\color.ini")) continue;
    colorini_ui* ci = CI_readini(path);
    if (!ci) continue;
    MSGR_PACKAGE* p = static_cast<MSGR_PACKAGE*>(LocalAlloc(LPTR, sizeof(MSGR_PACKAGE)));
    if (!p) continue;
    p->ci = *ci;
    p->tag = tag;
    p->next = g_packages;
    g_packages = p;
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

void build_package_list(LPCWSTR dirC, LPCWSTR dirB) {
  free_package_list();
  scan(dirC, 'C');
  scan(dirB, ' ');
}

void free_package_list() {
  while (g_packages) {
    MSGR_PACKAGE* next = g_packages->next;
    LocalFree(g_packages);
    g_packages = next;
  }
}

MSGR_PACKAGE* first_package() { return g_packages; }

char package_tag_of(int printerType) {
  int type = printerType & 7;
  return type == 0 ? ' ' : type == 1 ? 'C' : 0;
}
