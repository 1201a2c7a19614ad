// The process-wide cache of device descriptions, one list under one
// critical section; the file is read inside it so that two threads never
// read the same description twice.
#include "devdesc.h"

namespace {

constexpr DWORD kCacheKeep = 16;

// The list is kept in order of use, the latest request at the head, and an entry owns its
// description until free_entry releases both.
struct CacheEntry {
  CacheEntry* pNext;
  // Counts the callers still holding pDD. It is changed only under the lock, and trim_cache frees
  // an entry only when it is 0.
  LONG cRef;
  PDEVICEDESCRIPTION pDD;
  WCHAR wDataFile[MAX_PATH];
};

struct DeviceDescriptionCache {
  CRITICAL_SECTION lock;
  BOOL fInitialized;
  CacheEntry* pHead;
  DWORD cEntries;
};

DeviceDescriptionCache g_cache;

// The caller has already unlinked the entry and holds the lock, since the shared count is lowered
// here.
void free_entry(CacheEntry* e) {
  FreeDeviceDescription(e->pDD);
  LocalFree(e);
  --g_cache.cEntries;
}

// Frees unreferenced entries from the least recently used end until at most
// 16 remain; referenced entries stay whatever the count.
void trim_cache() {
  while (g_cache.cEntries > kCacheKeep) {
    CacheEntry** victim = nullptr;
    // The walk does not stop at the first match, so victim ends on the last unreferenced link, the
    // least recently used one. Keeping the link rather than the entry lets the head be unlinked
    // like any other.
    for (CacheEntry** pp = &g_cache.pHead; *pp; pp = &(*pp)->pNext)
      if ((*pp)->cRef == 0) victim = pp;
    if (!victim) return;
    CacheEntry* e = *victim;
    *victim = e->pNext;
    free_entry(e);
  }
}

}  // namespace

// The flag is read outside the lock here and in the other functions, so set-up and destruction
// must not run while another thread uses the cache.
void InitDeviceDescriptionCache() {
  if (g_cache.fInitialized) return;
  InitializeCriticalSection(&g_cache.lock);
  g_cache.pHead = nullptr;
  g_cache.cEntries = 0;
  g_cache.fInitialized = TRUE;
}

void DestroyDeviceDescriptionCache() {
  if (!g_cache.fInitialized) return;
  EnterCriticalSection(&g_cache.lock);
  // Entries go whatever their reference count, so pointers handed out earlier are dead after this
  // call.
  while (CacheEntry* e = g_cache.pHead) {
    g_cache.pHead = e->pNext;
    free_entry(e);
  }
  LeaveCriticalSection(&g_cache.lock);
  DeleteCriticalSection(&g_cache.lock);
  g_cache.fInitialized = FALSE;
}

// Returns a description that the cache still owns. Each successful call must be matched by one
// ReleaseCachedDeviceDescription, not by FreeDeviceDescription.
PDEVICEDESCRIPTION GetCachedDeviceDescription(LPCWSTR pwDataFile) {
  // A path of MAX_PATH characters or more would be cut when stored in wDataFile and then never
  // match again, so it is refused.
  if (!g_cache.fInitialized || !pwDataFile || lstrlenW(pwDataFile) >= MAX_PATH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  EnterCriticalSection(&g_cache.lock);
  PDEVICEDESCRIPTION pDD = nullptr;
  for (CacheEntry** pp = &g_cache.pHead; *pp; pp = &(*pp)->pNext) {
    CacheEntry* e = *pp;
    if (lstrcmpiW(e->wDataFile, pwDataFile) != 0) continue;
    *pp = e->pNext;
    // The entry moves to the head to keep the order that trim_cache relies on.
    e->pNext = g_cache.pHead;
    g_cache.pHead = e;
    ++e->cRef;
    pDD = e->pDD;
    break;
  }
  if (!pDD) {
    pDD = ReadDeviceDescription(pwDataFile);
    if (pDD) {
      auto* e = static_cast<CacheEntry*>(LocalAlloc(LPTR, sizeof(CacheEntry)));
      if (!e) {
        FreeDeviceDescription(pDD);
        pDD = nullptr;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      } else {
        // The first reference is counted before trim_cache runs below, so the new entry cannot be
        // its victim.
        e->cRef = 1;
        e->pDD = pDD;
        lstrcpynW(e->wDataFile, pwDataFile, MAX_PATH);
        e->pNext = g_cache.pHead;
        g_cache.pHead = e;
        ++g_cache.cEntries;
      }
    }
  }
  trim_cache();
  LeaveCriticalSection(&g_cache.lock);
  return pDD;
}

BOOL ReleaseCachedDeviceDescription(PDEVICEDESCRIPTION pDD) {
  if (!g_cache.fInitialized || !pDD) return FALSE;
  EnterCriticalSection(&g_cache.lock);
  BOOL found = FALSE;
  for (CacheEntry* e = g_cache.pHead; e; e = e->pNext) {
    if (e->pDD != pDD) continue;
    // At zero the entry stays in the list for reuse until trimming picks it.
    if (e->cRef > 0) --e->cRef;
    found = TRUE;
    break;
  }
  trim_cache();
  LeaveCriticalSection(&g_cache.lock);
  return found;
}

DWORD CachedDeviceDescriptionCount() {
  if (!g_cache.fInitialized) return 0;
  EnterCriticalSection(&g_cache.lock);
  DWORD n = g_cache.cEntries;
  LeaveCriticalSection(&g_cache.lock);
  return n;
}

#ifdef K72_COMMON_UI
PDEVICEDESCRIPTION GetPrinterDeviceDescription(HANDLE hPrinter, WCHAR* pwDriverName) {
  DWORD needed = 0;
  // The call without a buffer is expected to fail with the needed size; any other outcome ends
  // here.
  if (GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return nullptr;
  auto* info = static_cast<DRIVER_INFO_2W*>(LocalAlloc(LPTR, needed));
  if (!info) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  PDEVICEDESCRIPTION pDD = nullptr;
  if (GetPrinterDriverW(hPrinter, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    // The caller's name buffer must hold 32 characters, terminator included.
    if (pwDriverName) lstrcpynW(pwDriverName, info->pName ? info->pName : u"", 32);
    pDD = GetCachedDeviceDescription(info->pDataFile);
  }
  LocalFree(info);
  return pDD;
}
#endif
