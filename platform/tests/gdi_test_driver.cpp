// A stand-in printer driver for the engine tests. It notes every call in
// $K72_GDI_TEST_DIR/calls-<pid>.log, saves the surface it is handed at each
// DrvSendPage as page-<pid>-<n>.bgr (width, height, then the rows top to
// bottom), writes "PAGE n" lines and pass-through bytes to its printer
// handle, and takes its behaviour from the queue's printer data:
//   TestPageSize      surface width and height (default 64)
//   TestFailSendPage  DrvSendPage fails with this last error
//   TestWaitAbort     DrvSendPage of this page and later ones waits until
//                     EngCheckAbort, then fails with ERROR_CANCELLED
//   TestGlyphMode     the answer of DrvGetGlyphMode (default FO_PATHOBJ)
//   TestSlowSendPage  DrvSendPage takes this many milliseconds first
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "win/windows.h"
#include "win/winddi.h"
#include "win/winspool.h"

namespace {

// Supplies a printer driver as a table of functions that DrvEnableDriver hands to the engine.
// EnablePDEV allocates a TestPdev, fills it from the printer data and returns it as the DHPDEV,
// and DisablePDEV frees it. SendPage and Escape reach that state through the surface, so
// EnableSurface must have associated the two first. SendPage ties the settings together: it saves
// the bitmap, then delays, waits, fails or writes its page line. The log is opened and closed for
// each line, so earlier lines survive a later crash; without the directory variable nothing is
// logged.
void note(const std::string& line) {
  const char* dir = std::getenv("K72_GDI_TEST_DIR");
  if (!dir) return;
  std::string path = std::string(dir) + "/calls-" + std::to_string(::getpid()) + ".log";
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Palette and surface are created by this driver and deleted by it; printer and hdev are the
// engine's. The page count runs for the life of the device, not per document. Zero in fail_send,
// wait_abort or slow_send switches that behaviour off.
struct TestPdev {
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  LONG size = 64;
  int copies = 1;
  int pages = 0;
  DWORD fail_send = 0, wait_abort = 0, slow_send = 0, glyph_mode = FO_PATHOBJ;
};

// A missing value, one of another type or one longer than four bytes gives the fallback, so a test
// sets just the values it needs.
DWORD printer_dword(HANDLE printer, const char16_t* name, DWORD fallback) {
  std::u16string n = name;
  DWORD type = 0, value = 0, needed = 0;
  if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) != 0 ||
      type != REG_DWORD)
    return fallback;
  return value;
}

TestPdev* pdev_of(SURFOBJ* pso) { return pso ? reinterpret_cast<TestPdev*>(pso->dhpdev) : nullptr; }

void write_text(TestPdev* p, const std::string& text) {
  DWORD written = 0;
  WritePrinter(p->printer, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG, HSURF*, ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo,
                  DEVINFO* pdi, HDEV hdev, LPWSTR, HANDLE hDriver) {
  auto owned = std::make_unique<TestPdev>();
  TestPdev* p = owned.get();
  p->printer = hDriver;
  p->hdev = hdev;
  p->size = static_cast<LONG>(printer_dword(hDriver, u"TestPageSize", 64));
  p->fail_send = printer_dword(hDriver, u"TestFailSendPage", 0);
  p->wait_abort = printer_dword(hDriver, u"TestWaitAbort", 0);
  p->slow_send = printer_dword(hDriver, u"TestSlowSendPage", 0);
  p->glyph_mode = printer_dword(hDriver, u"TestGlyphMode", FO_PATHOBJ);
  // The size check makes sure the devmode reaches past the two-byte dmCopies field; a shorter or
  // absent one leaves one copy.
  if (pdm && pdm->dmSize >= offsetof(DEVMODEW, dmCopies) + 2) p->copies = pdm->dmCopies;
  note("EnablePDEV copies=" + std::to_string(p->copies));
  GDIINFO gi{};
  gi.ulVersion = 0x500;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzRes = gi.ulVertRes = static_cast<ULONG>(p->size);
  // Millimetres at 400 dots per inch: size * 25.4 / 400, kept in integers. 64 pixels give 16256 /
  // 4000 = 4.
  gi.ulHorzSize = gi.ulVertSize = static_cast<ULONG>(p->size * 254 / 4000);
  gi.cBitsPixel = 24;
  gi.cPlanes = 1;
  gi.ulLogPixelsX = gi.ulLogPixelsY = 400;
  gi.szlPhysSize = {p->size, p->size};
  // The engine passes its own buffer sizes, so the copy stops at the smaller of the two
  // structures.
  std::memcpy(pdevcaps, &gi, std::min<size_t>(cjCaps, sizeof gi));
  DEVINFO di{};
  di.iDitherFormat = BMF_24BPP;
  di.hpalDefault = p->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  std::memcpy(pdi, &di, std::min<size_t>(cjDevInfo, sizeof di));
  // Ownership passes to the engine here, until DisablePDEV takes the pointer back into a
  // unique_ptr.
  return reinterpret_cast<DHPDEV>(owned.release());
}

VOID CompletePDEV(DHPDEV, HDEV) { note("CompletePDEV"); }

VOID DisablePDEV(DHPDEV dhpdev) {
  std::unique_ptr<TestPdev> p(reinterpret_cast<TestPdev*>(dhpdev));
  note("DisablePDEV");
  EngDeletePalette(p->palette);
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<TestPdev*>(dhpdev);
  // Top-down puts the first row at pvScan0. The memory starts out undefined, and StartPage whitens
  // it before drawing.
  HBITMAP bm = EngCreateBitmap(SIZEL{p->size, p->size}, 3 * p->size, BMF_24BPP, BMF_TOPDOWN | BMF_NOZEROINIT,
                               nullptr);
  note(std::string("EnableSurface ") + (bm ? "ok" : "failed"));
  if (!bm) return nullptr;
  p->surface = reinterpret_cast<HSURF>(bm);
  // Lets pdev_of find the device from the surface. No hook flags are given, so the engine does the
  // drawing into the bitmap itself.
  EngAssociateSurface(p->surface, p->hdev, 0);
  return p->surface;
}

VOID DisableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<TestPdev*>(dhpdev);
  note("DisableSurface");
  EngDeleteSurface(p->surface);
}

BOOL StartDoc(SURFOBJ* pso, LPWSTR name, DWORD job) {
  std::string doc;
  // Each UTF-16 unit is cut to one byte, so names are logged readably just for ASCII.
  for (const WCHAR* c = name; c && *c; ++c) doc += static_cast<char>(*c);
  note("StartDoc " + doc + " " + std::to_string(job) + (pdev_of(pso) ? "" : " no-pdev"));
  return TRUE;
}

BOOL EndDoc(SURFOBJ*, FLONG fl) {
  note("EndDoc " + std::to_string(fl));
  return TRUE;
}

BOOL StartPage(SURFOBJ* pso) {
  note("StartPage");
  // All bytes 0xFF is white in 24-bit colour; without it the previous page would show through, as
  // the surface is reused.
  std::memset(pso->pvBits, 0xFF, pso->cjBits);
  return TRUE;
}

BOOL SendPage(SURFOBJ* pso) {
  TestPdev* p = pdev_of(pso);
  // Counted before the outcome is known, so a page that fails still uses up a number and leaves
  // its bitmap file.
  ++p->pages;
  note("SendPage " + std::to_string(p->pages) + " copies=" + std::to_string(p->copies));
  if (const char* dir = std::getenv("K72_GDI_TEST_DIR")) {
    std::string path = std::string(dir) + "/page-" + std::to_string(::getpid()) + "-" + std::to_string(p->pages) + ".bgr";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      int32_t size[2] = {pso->sizlBitmap.cx, pso->sizlBitmap.cy};
      std::fwrite(size, sizeof size, 1, f);
      // Stepping by lDelta while writing 3 * cx bytes keeps row padding out of the file. A 64 by
      // 64 page takes 8 + 12288 = 12296 bytes.
      for (LONG y = 0; y < pso->sizlBitmap.cy; ++y)
        std::fwrite(static_cast<uint8_t*>(pso->pvScan0) + y * pso->lDelta, 3, static_cast<size_t>(pso->sizlBitmap.cx), f);
      std::fclose(f);
    }
  }
  if (p->slow_send) std::this_thread::sleep_for(std::chrono::milliseconds(p->slow_send));
  // With TestWaitAbort at 2, page 1 passes and pages 2, 3 and so on wait here.
  if (p->wait_abort && static_cast<DWORD>(p->pages) >= p->wait_abort) {
    // The 20 second limit keeps a test from hanging when no abort comes; the page fails either
    // way, and the log tells which happened.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!EngCheckAbort(pso) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    note(EngCheckAbort(pso) ? "abort seen" : "no abort");
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  if (p->fail_send) {
    SetLastError(p->fail_send);
    return FALSE;
  }
  // Reached just by pages that succeed, so the printer output shows which ones got through.
  write_text(p, "PAGE " + std::to_string(p->pages) + "\n");
  return TRUE;
}

ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  TestPdev* p = pdev_of(pso);
  note("Escape " + std::to_string(iEsc) + " " + std::to_string(cjIn));
  auto* in = static_cast<const uint8_t*>(pvIn);
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      if (cjIn != 4) return 0;
      DWORD which;
      std::memcpy(&which, in, 4);
      return which == QUERYESCSUPPORT || which == SETCOPYCOUNT || which == PASSTHROUGH;
    }
    case SETCOPYCOUNT: {
      if (cjIn < 4) return 0;
      DWORD n;
      std::memcpy(&n, in, 4);
      // Capped at 99: a request for 150 stores 99 and reports 99 back if the output buffer has
      // room. Later SendPage log lines show the new count.
      p->copies = static_cast<int>(std::min<DWORD>(n, 99));
      if (pvOut && cjOut >= 4) std::memcpy(pvOut, &p->copies, 4);
      return 1;
    }
    case PASSTHROUGH: {
      // The data starts with a 16-bit little-endian length: bytes 05 01 mean 5 + 256 = 261 bytes
      // following.
      ULONG len = in[0] | (in[1] << 8);
      write_text(p, std::string(reinterpret_cast<const char*>(in + 2), len));
      return len;
    }
    default:
      SetLastError(ERROR_INVALID_FUNCTION);
      return 0;
  }
}

ULONG GetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  note("GlyphMode info=" + std::to_string(ifi ? ifi->flInfo : 0) + " type=" + std::to_string(pfo->flFontType));
  return reinterpret_cast<TestPdev*>(dhpdev)->glyph_mode;
}

VOID DisableDriver() { note("DisableDriver"); }

template <class F>
PFN fn(F* f) {
  return reinterpret_cast<PFN>(f);
}

// Entries are matched by index, not position. The casts in fn drop type checking, so each
// signature must agree with its DDI function.
DRVFN g_table[] = {
    {INDEX_DrvEnablePDEV, fn(EnablePDEV)},     {INDEX_DrvCompletePDEV, fn(CompletePDEV)},
    {INDEX_DrvDisablePDEV, fn(DisablePDEV)},   {INDEX_DrvEnableSurface, fn(EnableSurface)},
    {INDEX_DrvDisableSurface, fn(DisableSurface)}, {INDEX_DrvDisableDriver, fn(DisableDriver)},
    {INDEX_DrvStartDoc, fn(StartDoc)},         {INDEX_DrvEndDoc, fn(EndDoc)},
    {INDEX_DrvStartPage, fn(StartPage)},       {INDEX_DrvSendPage, fn(SendPage)},
    {INDEX_DrvEscape, fn(Escape)},             {INDEX_DrvGetGlyphMode, fn(GetGlyphMode)},
};

}  // namespace

K72_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  note(reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "thread");
  return TRUE;
}

K72_EXPORT BOOL DrvEnableDriver(ULONG version, ULONG cj, DRVENABLEDATA* ded) {
  note("EnableDriver");
  if (version < DDI_DRIVER_VERSION_NT5 || cj < sizeof(DRVENABLEDATA)) return FALSE;
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
  ded->c = sizeof g_table / sizeof g_table[0];
  ded->pdrvfn = g_table;
  return TRUE;
}
