/*
 * Collects the local print queues into one block and tests names against the K-72 prefix, so
 * callers can filter the list.
 */
#include "local_printers.h"

PRINTER_INFO_2W* enum_local_printers(DWORD* count) {
  *count = 0;
  DWORD needed = 0, returned = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
  if (needed == 0) return nullptr;
  auto* list = static_cast<PRINTER_INFO_2W*>(LocalAlloc(LPTR, needed));
  if (list == nullptr) return nullptr;
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(list), needed, &needed, &returned) ||
      returned == 0) {
    LocalFree(list);
    return nullptr;
  }
  *count = returned;
  return list;
}

int is_k72_queue_name(LPCWSTR name) {
  if (name == nullptr) return 0;
  // A shorter name fails at its terminating zero, before anything beyond is read.
  for (const char16_t* p = K72_QUEUE_PREFIX; *p; ++p, ++name)
    if (*name != *p) return 0;
  return 1;
}
