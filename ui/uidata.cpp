// The per-printer records: one per printer name, found by the name as it is
// written (letter case counts), kept until the DLL unloads.
#include <cstring>

#include "k72b_ui.h"
#include "oplog.h"
#include "trace.h"
#include "von.h"

namespace {
Uidata* uidata_list = nullptr;

// Clears the raw LMEM_FIXED memory first, so fields not set here start at zero.
void init_record(Uidata* p, LPCWSTR devName) {
  std::memset(p, 0, sizeof(*p));
  p->cur_media.outsideDiameter = 120;
  p->cur_media.outsideDiameter80 = 80;
  p->cur_media.insideDiameter = 21;
  p->cur_media.diskWidth = 84;
  p->cur_media.diskHeight = 59;
  p->adjust_yellow = p->adjust_cyan = p->adjust_magenta = p->adjust_black = 100;
  lstrcpynW(p->devName, devName, UI_KEY_CHARS);
}
}  // namespace

Uidata* UID_GetNodeAddress(LPCWSTR devName) {
  if (devName == nullptr || devName[0] == 0) {
    log_line(0, K72_LOG_TAG, u"UID_GetNodeAddress: no printer name");
    return nullptr;
  }
  WCHAR key[UI_KEY_CHARS];
  // The name is cut to UI_KEY_CHARS - 1 characters just as the stored key was. Uncut, a longer
  // name would match no record and get a new one at each call; names alike up to that length share
  // a record.
  lstrcpynW(key, devName, UI_KEY_CHARS);
  for (Uidata* p = uidata_list; p; p = p->next)
    if (lstrcmpW(p->devName, key) == 0) return p;
  auto* p = static_cast<Uidata*>(LocalAlloc(LMEM_FIXED, sizeof(Uidata)));
  if (p == nullptr) {
    MessageBoxW(nullptr, u"Out of memory", u"Error", MB_OK);
    return nullptr;
  }
  init_record(p, key);
  // Linked after init_record, whose memset would wipe next.
  p->next = uidata_list;
  uidata_list = p;
  trace_wtext(p->devName);
  return p;
}

void UID_FreeAll() {
  while (uidata_list) {
    // The link is read before its record is freed.
    Uidata* next = uidata_list->next;
    LocalFree(uidata_list);
    uidata_list = next;
  }
}

// The key returned lies in the printer's record, not in info, so it survives LocalFree but not
// UID_FreeAll.
LPCWSTR printer_key_of_handle(HANDLE hPrinter) {
  DWORD needed = 0;
  // With no buffer this call just reports the size needed.
  GetPrinterW(hPrinter, 4, nullptr, 0, &needed);
  if (needed == 0) {
    log_line(0, K72_LOG_TAG, u"printer name not available");
    return nullptr;
  }
  auto* info = static_cast<PRINTER_INFO_4W*>(LocalAlloc(LPTR, needed + 4));
  if (info == nullptr) return nullptr;
  LPCWSTR key = nullptr;
  if (GetPrinterW(hPrinter, 4, reinterpret_cast<LPBYTE>(info), needed + 4, &needed) && info->pPrinterName) {
    Uidata* p = UID_GetNodeAddress(info->pPrinterName);
    if (p) key = p->devName;
  } else {
    log_line(0, K72_LOG_TAG, u"printer name not available");
  }
  LocalFree(info);
  return key;
}
