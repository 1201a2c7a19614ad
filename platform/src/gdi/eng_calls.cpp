// The engine services a printer driver calls: bitmaps and surfaces, the
// abort check, palettes, semaphores, printer data and job output.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine_objects.h"
#include "win/winbase.h"
#include "win/winddi.h"
#include "win/winerror.h"
#include "win/winspool.h"

using namespace k72::gdi;

namespace {

// Largest bitmap the engine allocates (K72_GDI_MAX_BITMAP_BYTES overrides
// it, so that a failing allocation can be shown without exhausting memory).
uint64_t max_bitmap_bytes() {
  // Read on every call, so a change applies to the next bitmap. Text without a leading number
  // parses as 0, which refuses every bitmap the engine would have to allocate.
  if (const char* v = std::getenv("K72_GDI_MAX_BITMAP_BYTES"); v && *v) return std::strtoull(v, nullptr, 10);
  return uint64_t{1} << 31;
}

// What colors holds depends on mode: the entries for PAL_INDEXED, the red, green and blue masks in
// that order for PAL_BITFIELDS, and nothing for PAL_RGB or PAL_BGR.
struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
};

// Recursive, so a thread that already holds it can acquire it again; it must then release it as
// many times.
struct Semaphore {
  std::recursive_mutex mutex;
};

// Built on first use. Each kind of object has its own table, so equal numbers in two tables do not
// conflict.
HandleTable<Palette>& palettes() {
  static HandleTable<Palette> t(0x1000);
  return t;
}
HandleTable<Semaphore>& semaphores() {
  static HandleTable<Semaphore> t(0x3000);
  return t;
}

}  // namespace

extern "C" {

// Accepts 24-bit bitmaps only. lWidth is the distance between scan lines in bytes and must hold
// three bytes per pixel: a width of 10 needs at least 30, and 32 leaves two bytes of padding. The
// comparison is done in 64 bits so that a large width cannot overflow.
HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  if (iFormat != BMF_24BPP || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0 ||
      static_cast<int64_t>(lWidth) < 3 * static_cast<int64_t>(sizl.cx)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint64_t bytes = static_cast<uint64_t>(lWidth) * static_cast<uint64_t>(sizl.cy);
  // cjBits is a 32-bit field, so a larger size could not be recorded. The size limit further down
  // covers only memory allocated here, not the caller's.
  if (bytes > UINT32_MAX) {
    SetLastError(pvBits ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  uint8_t* bits = static_cast<uint8_t*>(pvBits);
  if (!bits) {
    if (bytes > max_bitmap_bytes()) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    try {
      // Leaves the bytes uninitialised, so that BMF_NOZEROINIT really saves the cost of clearing
      // them.
      surface->owned = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    bits = surface->owned.get();
    if (!(fl & BMF_NOZEROINIT)) std::memset(bits, 0, static_cast<size_t>(bytes));
  }
  SURFOBJ& so = surface->so;
  so.sizlBitmap = sizl;
  so.cjBits = static_cast<ULONG>(bytes);
  so.pvBits = bits;
  bool top_down = (fl & BMF_TOPDOWN) != 0;
  // pvScan0 is the top scan line, which a bottom-up bitmap stores last. With lWidth 32 and height
  // 4 it is bits + 96 and lDelta is -32, so stepping three lines down arrives at bits.
  so.pvScan0 = top_down ? bits : bits + static_cast<size_t>(lWidth) * static_cast<size_t>(sizl.cy - 1);
  so.lDelta = top_down ? lWidth : -lWidth;
  so.iUniq = 1;
  so.iBitmapFormat = BMF_24BPP;
  so.iType = STYPE_BITMAP;
  so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM));
  // Caller memory is flagged even if fl did not say so; owned stays empty, so deleting the surface
  // leaves those bits alone.
  if (pvBits) so.fjBitmap |= BMF_USERMEM;
  return reinterpret_cast<HBITMAP>(add_surface(std::move(surface)));
}

// Copies the device's DHPDEV as it is now; a later change to the device does not reach the
// surface.
BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* s = find_surface(hsurf);
  auto device = find_device(hdev);
  if (!s || !device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  s->so.hdev = hdev;
  s->so.dhpdev = device->dhpdev;
  s->hooks = flHooks;
  return TRUE;
}

BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
  if (!delete_surface(hsurf)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Takes no lock and keeps no count: the pointer is simply valid until the surface is deleted,
// which is why unlocking does nothing.
SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
  Surface* s = find_surface(hsurf);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &s->so;
}

VOID WINAPI EngUnlockSurface(SURFOBJ*) {}

BOOL WINAPI EngCheckAbort(SURFOBJ* pso) {
  if (!pso) return FALSE;
  // A surface not yet associated has a null hdev, which finds no device and so reports no abort.
  // The shared reference keeps the device alive during the callback even if it is removed
  // meanwhile.
  auto device = find_device(pso->hdev);
  return device && device->aborted && device->aborted() ? TRUE : FALSE;
}

HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                 FLONG flBlue) {
  auto pal = std::make_unique<Palette>();
  pal->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Without a colour array the entries start as zero, so the palette still has cColors of
      // them.
      if (pulColors)
        pal->colors.assign(pulColors, pulColors + cColors);
      else
        pal->colors.assign(cColors, 0);
      break;
    case PAL_BITFIELDS:
      if (!flRed || !flGreen || !flBlue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      pal->colors = {flRed, flGreen, flBlue};
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return reinterpret_cast<HPALETTE>(palettes().add(std::move(pal)));
}

BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
  if (!palettes().erase(reinterpret_cast<uintptr_t>(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HSEMAPHORE WINAPI EngCreateSemaphore(VOID) {
  return reinterpret_cast<HSEMAPHORE>(semaphores().add(std::make_unique<Semaphore>()));
}

VOID WINAPI EngAcquireSemaphore(HSEMAPHORE hsem) {
  // The table's own lock is released before this waits, so a blocked thread does not hold up other
  // semaphores. An unknown handle is ignored.
  if (Semaphore* s = semaphores().find(reinterpret_cast<uintptr_t>(hsem))) s->mutex.lock();
}

VOID WINAPI EngReleaseSemaphore(HSEMAPHORE hsem) {
  // Must run on the thread that acquired it, as the mutex requires.
  if (Semaphore* s = semaphores().find(reinterpret_cast<uintptr_t>(hsem))) s->mutex.unlock();
}

// Destroys the mutex, so no thread may still hold it or be waiting for it.
VOID WINAPI EngDeleteSemaphore(HSEMAPHORE hsem) { semaphores().erase(reinterpret_cast<uintptr_t>(hsem)); }

DWORD WINAPI EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD cjSize,
                               LPDWORD pcjNeeded) {
  return GetPrinterDataW(hPrinter, pValueName, pType, pData, cjSize, pcjNeeded);
}

DWORD WINAPI EngSetPrinterData(HANDLE hPrinter, LPWSTR pType, DWORD dwType, LPBYTE lpbPrinterData,
                               DWORD cjPrinterData) {
  return SetPrinterDataW(hPrinter, pType, dwType, lpbPrinterData, cjPrinterData);
}

BOOL WINAPI EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cjBuf, LPDWORD pcWritten) {
  return WritePrinter(hPrinter, pBuf, cjBuf, pcWritten);
}

}  // extern "C"
