// Local, global and process heaps: one allocator with a size header and a
// set of live blocks, so a foreign or freed pointer fails instead of
// corrupting memory.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "win/winbase.h"

namespace {

// Serves the Local, Global and Heap calls from one malloc-based allocator. Each block is a Header
// followed by the caller's bytes, and callers see just the address after the Header. That address
// goes into a process-wide set guarded by a mutex. Freeing, resizing and size queries look a
// pointer up there before stepping back to its Header, so an unknown address is refused without
// being read.
struct alignas(16) Header {
  size_t size;
};

struct Live {
  std::mutex mutex;
  std::unordered_set<void*> blocks;
};
Live& live() {
  // Never deleted, so heap calls made by static destructors at exit still find a working mutex and
  // set.
  static auto* l = new Live;
  return *l;
}

Header* header_of(void* p) { return static_cast<Header*>(p) - 1; }

void* allocate(SIZE_T n, bool zero) {
  // Keeps the sum below from wrapping, which would turn a huge request into a tiny block. A size
  // of 0 passes and still yields a distinct pointer, as the Header takes space.
  if (n > SIZE_MAX - sizeof(Header)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<Header*>(zero ? std::calloc(1, sizeof(Header) + n) : std::malloc(sizeof(Header) + n));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->size = n;
  void* p = h + 1;
  std::lock_guard lock(live().mutex);
  live().blocks.insert(p);
  return p;
}

bool is_live(void* p) {
  std::lock_guard lock(live().mutex);
  return live().blocks.count(p) != 0;
}

bool release(void* p) {
  {
    std::lock_guard lock(live().mutex);
    // The erase is check and claim in one: of two threads freeing the same pointer, one succeeds.
    // It must come before std::free, because malloc may reuse the address at once and another
    // thread's insert would be undone.
    if (live().blocks.erase(p) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
  }
  std::free(header_of(p));
  return true;
}

void* reallocate(void* p, SIZE_T n, bool zero) {
  if (!p) return allocate(n, zero);
  // Held across realloc and the set update, so no other thread can free p meanwhile. The mutex is
  // not recursive, hence the call to allocate comes first.
  std::lock_guard lock(live().mutex);
  if (live().blocks.count(p) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (n > SIZE_MAX - sizeof(Header)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  size_t old = header_of(p)->size;
  auto* h = static_cast<Header*>(std::realloc(header_of(p), sizeof(Header) + n));
  // A failed realloc leaves the old block intact and still listed, so the caller keeps p.
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->size = n;
  void* q = h + 1;
  // Growing from 10 to 16 bytes clears bytes 10 to 15; shrinking clears nothing.
  if (zero && n > old) std::memset(static_cast<char*>(q) + old, 0, n - old);
  live().blocks.erase(p);
  live().blocks.insert(q);
  return q;
}

SIZE_T size_of(void* p) {
  if (!is_live(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return header_of(p)->size;
}

// Heap handles only need to be distinct and non-NULL.
char g_process_heap;

}  // namespace

extern "C" {

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T n) { return allocate(n, flags & LMEM_ZEROINIT); }
HLOCAL WINAPI LocalReAlloc(HLOCAL h, SIZE_T n, UINT flags) {
  // reallocate would treat null as a new allocation.
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reallocate(h, n, flags & LMEM_ZEROINIT);
}
HLOCAL WINAPI LocalFree(HLOCAL h) { return (!h || release(h)) ? nullptr : h; }
SIZE_T WINAPI LocalSize(HLOCAL h) { return size_of(h); }
LPVOID WINAPI LocalLock(HLOCAL h) { return is_live(h) ? h : nullptr; }
BOOL WINAPI LocalUnlock(HLOCAL h) {
  SetLastError(is_live(h) ? NO_ERROR : ERROR_INVALID_HANDLE);
  return FALSE;
}

// The global heap is the same allocator; the flag values agree.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T n) { return allocate(n, flags & GMEM_ZEROINIT); }
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL h, SIZE_T n, UINT flags) { return LocalReAlloc(h, n, flags); }
HGLOBAL WINAPI GlobalFree(HGLOBAL h) { return LocalFree(h); }
SIZE_T WINAPI GlobalSize(HGLOBAL h) { return LocalSize(h); }
LPVOID WINAPI GlobalLock(HGLOBAL h) {
  if (!is_live(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return h;
}
BOOL WINAPI GlobalUnlock(HGLOBAL h) {
  // Blocks never move while in use, so there is no lock count: the result is
  // FALSE with NO_ERROR, as for an unlocked block.
  SetLastError(is_live(h) ? NO_ERROR : ERROR_INVALID_HANDLE);
  return FALSE;
}

HANDLE WINAPI GetProcessHeap() { return &g_process_heap; }
HANDLE WINAPI HeapCreate(DWORD, SIZE_T, SIZE_T) { return &g_process_heap; }
BOOL WINAPI HeapDestroy(HANDLE h) { return h ? TRUE : FALSE; }

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return allocate(n, flags & HEAP_ZERO_MEMORY);
}
LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID p, SIZE_T n) {
  if (!heap || !p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reallocate(p, n, flags & HEAP_ZERO_MEMORY);
}
BOOL WINAPI HeapFree(HANDLE, DWORD, LPVOID p) { return (!p || release(p)) ? TRUE : FALSE; }
SIZE_T WINAPI HeapSize(HANDLE, DWORD, LPCVOID p) {
  SIZE_T n = size_of(const_cast<void*>(p));
  // size_of returns 0 for an empty live block too; the second lookup tells the two apart.
  return n == 0 && !is_live(const_cast<void*>(p)) ? static_cast<SIZE_T>(-1) : n;
}

}  // extern "C"
