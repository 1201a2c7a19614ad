// The colour package list of the file-out dialog.
#include "k72msgr.h"

namespace {

MSGR_PACKAGE* g_packages = nullptr;

// A package folder of the scan; context carries the tag of its directory.
void add_package(colorini_ui* ci, LPCWSTR, void* context) {
  if (!ci) return;
  MSGR_PACKAGE* p = static_cast<MSGR_PACKAGE*>(LocalAlloc(LPTR, sizeof(MSGR_PACKAGE)));
  if (!p) return;
  p->ci = *ci;
  p->tag = *static_cast<const char*>(context);
  p->next = g_packages;
  g_packages = p;
}

void scan(LPCWSTR dir, char tag) { CI_ScanPackageFolders(dir, add_package, &tag); }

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
