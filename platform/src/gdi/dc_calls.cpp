// The application side of printing: device contexts on queues, documents
// and pages recorded into the job, capabilities and escapes answered by the
// queue's driver loaded in this process.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "../spooler/client.h"
#include "driver_host.h"
#include "k72/gdi.h"
#include "k72/gdi_render.h"
#include "k72/gdi_text.h"
#include "printer_dc.h"
#include "printer_interface.h"
#include "record_format.h"
#include "win/winbase.h"
#include "win/winddiui.h"
#include "win/winerror.h"
#include "win/winspool.h"

using namespace k72::gdi;

namespace {

// The devmode a device context starts with: the caller's, else the queue's.
std::vector<uint8_t> initial_devmode(HANDLE printer, const DEVMODEW* pdm) {
  // The caller's devmode is taken as it stands; the queue's settings are not merged into it.
  if (pdm) return k72::spool::devmode_bytes(pdm);
  DWORD needed = 0;
  // The first call has no buffer and only learns the size, the second fills it. If either fails
  // the devmode is empty.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<uint8_t> buf(needed);
  if (!needed || !GetPrinterW(printer, 2, buf.data(), needed, &needed)) return {};
  // pDevMode points into buf, so its bytes are taken while buf still lives.
  return k72::spool::devmode_bytes(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pDevMode);
}

// The queue's driver, enabled on a device of the context's devmode for as
// long as the object lives. Its escapes run on a surface object without
// bits that names the device.
struct LoadedDevice {
  std::unique_ptr<DriverLibrary> driver;
  std::unique_ptr<DeviceInstance> device;
  SURFOBJ surface{};

  // Returns 0 or a Windows error code. After a failure the members hold what was opened so far,
  // and the destructor releases it.
  uint32_t open(const PrinterDC& dc) {
    std::u16string path;
    if (uint32_t err = driver_path_of(dc.hprinter, &path)) return err;
    uint32_t error = 0;
    driver = DriverLibrary::load(path, &error);
    if (!driver) return error;
    device = DeviceInstance::enable(*driver, dc.devmode, dc.printer, dc.hprinter, nullptr, &error);
    if (!device) return error;
    surface.dhpdev = device->dhpdev();
    surface.hdev = device->hdev();
    surface.iType = STYPE_DEVICE;
    surface.iBitmapFormat = BMF_24BPP;
    return ERROR_SUCCESS;
  }
  ~LoadedDevice() {
    // The device was enabled through the library's code, so it must go before the library does.
    device.reset();
    driver.reset();
  }
};

HDC create_dc(LPCWSTR device, const DEVMODEW* pdm, bool info_only) {
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_unique<PrinterDC>();
  dc->info_only = info_only;
  dc->printer = device;
  std::u16string name = dc->printer;
  if (!OpenPrinterW(name.data(), &dc->hprinter, nullptr)) {
    dc->hprinter = nullptr;
    return nullptr;
  }
  dc->devmode = initial_devmode(dc->hprinter, pdm);
  {
    // The driver is loaded only for this block. Its device data is kept in dc, so GetDeviceCaps
    // answers without it, while ExtEscape loads it again for its own call.
    LoadedDevice loaded;
    if (uint32_t err = loaded.open(*dc)) {
      SetLastError(err);
      return nullptr;
    }
    dc->gdiinfo = loaded.device->gdiinfo();
    dc->devinfo = loaded.device->devinfo();
  }
  // A driver without a printer interface DLL still prints; its documents
  // simply go without events.
  if (!info_only) dc->document_event = document_events_of(dc->hprinter);
  return add_dc(std::move(dc));
}

// Writes into the job; a failed write breaks the document.
bool emit(PrinterDC& dc, std::span<const uint8_t> bytes) {
  // After one failed write the job has a gap, so everything later is refused until StartDocW
  // clears the flag for a new job.
  if (dc.broken) {
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  DWORD written = 0;
  // A short write counts as failure too; it may leave no error behind, so one is supplied.
  if (!WritePrinter(dc.hprinter, const_cast<uint8_t*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) ||
      written != bytes.size()) {
    dc.broken = true;
    if (!GetLastError()) SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

bool emit_record(PrinterDC& dc, rec::Type type, std::span<const uint8_t> payload = {}) {
  return emit(dc, rec::record(type, payload));
}

// A drawing call needs a memory context or an open page of a printing
// context.
PrinterDC* drawing_dc(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return nullptr;
  // An information context can never have a page, so its handle is wrong for the call; a printing
  // context only lacks StartPage.
  if (!dc->memory && !dc->in_page) {
    SetLastError(dc->info_only ? ERROR_INVALID_HANDLE : ERROR_INVALID_PRINTER_STATE);
    return nullptr;
  }
  return dc;
}

// A solid rectangle in logical units: drawn at once or recorded.
bool record_fill(PrinterDC& dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF color) {
  // Corners may arrive in either order, as from PatBlt with a negative width; after this left <=
  // right and top <= bottom hold.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The sum is made in 64 bits and clamped: 2147483640 + 100 stays at 2147483647 instead of
  // wrapping to a negative edge.
  auto shift = [](LONG v, LONG by) { return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX)); };
  left = shift(left, dc.origin.x), right = shift(right, dc.origin.x);
  top = shift(top, dc.origin.y), bottom = shift(bottom, dc.origin.y);
  if (dc.memory) {
    SURFOBJ so;
    // A memory context without a surface draws nothing and still succeeds.
    if (memory_surface(dc, &so)) fill_rect(&so, RECTL{left, top, right, bottom}, color);
    return true;
  }
  rec::Builder b;
  b.i32(left).i32(top).i32(right).i32(bottom).u32(color & 0x00FFFFFF);
  return emit_record(dc, rec::kFillRect, b.bytes());
}

// Escapes that change the printed job are recorded for the driver at
// playing time; before StartDoc they wait for the document.
bool record_escape(PrinterDC& dc, int escape, int cj, const void* in) {
  rec::Builder b;
  b.u32(static_cast<uint32_t>(escape)).raw(in, cj > 0 ? static_cast<size_t>(cj) : 0);
  // StartDocW writes these waiting payloads right after the job's header; they are stored without
  // a record type, which emit_record adds then.
  if (!dc.in_doc) {
    dc.pending.push_back(std::move(b.bytes()));
    return true;
  }
  return emit_record(dc, rec::kEscape, b.bytes());
}

}  // namespace

LOGFONTW k72::gdi::resolved_font(const PrinterDC& dc) {
  LOGFONTW lf{};
  if (dc.font) font_of(dc.font, &lf);
  if (lf.lfHeight == 0) {
    LONG dpi = dc.gdiinfo.ulLogPixelsY ? static_cast<LONG>(dc.gdiinfo.ulLogPixelsY) : 96;
    // Twelve points in device units, rounded by adding half of 72: at 600 dpi (7200 + 36) / 72
    // gives 100. The minus sign asks for character height, not cell height.
    lf.lfHeight = -(12 * dpi + 36) / 72;
  }
  return lf;
}

bool k72::gdi::text_out(PrinterDC& dc, int x, int y, const std::u16string& text, const RECT* clip) {
  LOGFONTW lf = resolved_font(dc);
  if (!font_size_supported(lf) || text.size() > rec::kMaxTextChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  POINT at = aligned_text_origin(lf, text, x, y, dc.text_align);
  int32_t dx = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.x} + dc.origin.x, INT32_MIN, INT32_MAX));
  int32_t dy = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.y} + dc.origin.y, INT32_MIN, INT32_MAX));
  if (dc.memory) {
    SURFOBJ so;
    if (!memory_surface(dc, &so) || text.empty()) return true;
    TextRun run{dx, dy, dc.text_color, dc.bk_mode, dc.bk_color, lf, text};
    // The clip comes in logical units and is moved by the same origin as the text.
    RECTL device_clip{};
    if (clip)
      device_clip = RECTL{clip->left + dc.origin.x, clip->top + dc.origin.y, clip->right + dc.origin.x,
                          clip->bottom + dc.origin.y};
    uint32_t err = draw_text(&so, run, lf.lfQuality == NONANTIALIASED_QUALITY ? FO_GLYPHBITS : FO_PATHOBJ,
                             clip ? &device_clip : nullptr);
    if (err) SetLastError(err);
    return err == ERROR_SUCCESS;
  }
  rec::Builder b;
  // The record holds the resolved font itself, not a handle, since the job is played later, apart
  // from this context.
  b.i32(dx).i32(dy).u32(dc.text_color).i32(dc.bk_mode).u32(dc.bk_color).raw(&lf, sizeof lf);
  for (char16_t c : text) b.raw(&c, 2);
  return emit_record(dc, rec::kText, b.bytes());
}

namespace {

int close_page(PrinterDC& dc) {
  // Cleared first, so the page counts as closed even when the record or the spooler call fails.
  dc.in_page = false;
  bool ok = emit_record(dc, rec::kEndPage);
  // EndPagePrinter stands on the left so that it runs even if the record failed.
  return EndPagePrinter(dc.hprinter) && ok ? 1 : SP_ERROR;
}

}  // namespace

extern "C" {

HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  return create_dc(pwszDevice, pdm, false);
}

HDC WINAPI CreateICW(LPCWSTR, LPCWSTR pwszDevice, LPCWSTR, const DEVMODEW* pdm) {
  return create_dc(pwszDevice, pdm, true);
}

BOOL WINAPI DeleteDC(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return FALSE;
  if (dc->in_doc) {
    document_event(*dc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    AbortPrinter(dc->hprinter);
  }
  document_event(*dc, hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr);
  delete_dc(hdc);
  return TRUE;
}

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return SP_ERROR;
  if (dc->info_only || dc->memory || dc->in_doc || !lpdi) {
    SetLastError(dc->info_only || dc->memory ? ERROR_INVALID_HANDLE : dc->in_doc ? ERROR_INVALID_PRINTER_STATE
                                                                   : ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The printer interface DLL sees the document first (where it goes) and
  // may refuse it.
  const DOCINFOW* docinfo = lpdi;
  // The event takes the address of the pointer, hence the size of a pointer and not of the
  // structure.
  if (document_event(*dc, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof docinfo, &docinfo) == DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  // DOC_INFO_1W wants writable strings, so copies are made that outlive the call. An empty output
  // name is passed as null, as if none was given.
  std::u16string doc = lpdi->lpszDocName ? lpdi->lpszDocName : u"";
  std::u16string output = lpdi->lpszOutput ? lpdi->lpszOutput : u"";
  std::u16string datatype = kRecordedDatatype;
  DOC_INFO_1W info{doc.data(), output.empty() ? nullptr : output.data(), datatype.data()};
  DWORD id = StartDocPrinterW(dc->hprinter, 1, reinterpret_cast<LPBYTE>(&info));
  if (!id) return SP_ERROR;
  dc->in_doc = true;
  dc->broken = false;
  dc->job_id = id;
  // The header opens the job, then the waiting escapes follow in the order they were made. After a
  // failure the loop writes nothing more, and the list is emptied either way so that it serves one
  // document only.
  bool ok = emit(*dc, rec::header(dc->devmode));
  for (auto& e : dc->pending) ok = ok && emit_record(*dc, rec::kEscape, e);
  dc->pending.clear();
  if (!ok) {
    AbortPrinter(dc->hprinter);
    dc->in_doc = false;
    return SP_ERROR;
  }
  LONG job = static_cast<LONG>(id);
  document_event(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
  return static_cast<int>(id);
}

int WINAPI StartPage(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->in_doc || dc->in_page) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  if (document_event(*dc, hdc, DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    SetLastError(ERROR_CANCELLED);
    return SP_ERROR;
  }
  if (!StartPagePrinter(dc->hprinter)) return SP_ERROR;
  // Set once the spooler has its page, before the record is written: if the record fails, EndPage
  // can still close the page.
  dc->in_page = true;
  return emit_record(*dc, rec::kStartPage) ? 1 : SP_ERROR;
}

int WINAPI EndPage(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->in_page) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  document_event(*dc, hdc, DOCUMENTEVENT_ENDPAGE, 0, nullptr);
  return close_page(*dc);
}

int WINAPI EndDoc(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->in_doc) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  document_event(*dc, hdc, DOCUMENTEVENT_ENDDOCPRE, 0, nullptr);
  // A page left open is closed here, without its own page event.
  bool ok = !dc->in_page || close_page(*dc) > 0;
  ok = ok && emit_record(*dc, rec::kEndDoc);
  // Cleared whatever the outcome, so that the context can start another document.
  dc->in_doc = false;
  if (!ok) {
    // The caller should see why the document failed, not what AbortPrinter leaves as last error.
    uint32_t err = GetLastError();
    AbortPrinter(dc->hprinter);
    SetLastError(err);
    return SP_ERROR;
  }
  if (!EndDocPrinter(dc->hprinter)) return SP_ERROR;
  document_event(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  return 1;
}

int WINAPI AbortDoc(HDC hdc) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return SP_ERROR;
  if (!dc->in_doc) {
    SetLastError(ERROR_INVALID_PRINTER_STATE);
    return SP_ERROR;
  }
  // The state is reset before the spooler is asked, so a failed abort does not leave the context
  // in a document.
  dc->in_doc = dc->in_page = false;
  document_event(*dc, hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr);
  return AbortPrinter(dc->hprinter) ? 1 : SP_ERROR;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return 0;
  const GDIINFO& g = dc->gdiinfo;
  auto i = [](ULONG v) { return static_cast<int>(v); };
  if (dc->memory) {  // a display-like context of its bitmap's size
    SURFOBJ so{};
    // With no surface the size is 1 by 1, like the bitmap a new memory context has on Windows.
    bool has = memory_surface(*dc, &so);
    switch (index) {
      case TECHNOLOGY: return DT_RASDISPLAY;
      case HORZRES: return has ? so.sizlBitmap.cx : 1;
      case VERTRES: return has ? so.sizlBitmap.cy : 1;
      case BITSPIXEL: return 24;
      case PLANES: return 1;
      case LOGPIXELSX: return i(g.ulLogPixelsX);
      case LOGPIXELSY: return i(g.ulLogPixelsY);
      default: return 0;
    }
  }
  switch (index) {
    case DRIVERVERSION: return i(g.ulVersion);
    case TECHNOLOGY: return i(g.ulTechnology);
    case HORZSIZE: return i(g.ulHorzSize);
    case VERTSIZE: return i(g.ulVertSize);
    case HORZRES: return i(g.ulHorzRes);
    case VERTRES: return i(g.ulVertRes);
    case BITSPIXEL: return i(g.cBitsPixel);
    case PLANES: return i(g.cPlanes);
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return i(dc->devinfo.cFonts);
    case NUMCOLORS: return i(g.ulNumColors);
    // The three bitmap bits are added whatever the driver reports, since StretchDIBits here takes
    // DIBs without asking it.
    case RASTERCAPS: return i(g.flRaster | RC_BITMAP64 | RC_DIBTODEV | RC_STRETCHDIB);
    case TEXTCAPS: return i(g.flTextCaps);
    case CLIPCAPS: return 1;
    case ASPECTX: return i(g.ulAspectX);
    case ASPECTY: return i(g.ulAspectY);
    case ASPECTXY: return i(g.ulAspectXY);
    case LOGPIXELSX: return i(g.ulLogPixelsX);
    case LOGPIXELSY: return i(g.ulLogPixelsY);
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    default: return 0;
  }
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return 0;
  // The modes start at 1, so the 0 returned for a failure cannot be mistaken for an old mode.
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->stretch_mode;
  dc->stretch_mode = mode;
  return old;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT,
                         DWORD rop) {
  PrinterDC* dc = drawing_dc(hdc);
  if (!dc) return 0;
  if (!lpBits || !lpbmi || rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  size_t stride = dib_stride(h);
  if (stride && h.biCompression == BI_BITFIELDS) {
    // Masks follow the 40-byte header (or are its V4/V5 extension).
    const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(lpbmi) + 40);
    // Only the masks of the usual layout pass, with blue in the lowest byte, so no masks have to
    // be recorded. Others get stride 0, which leads to the error below.
    if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF) stride = 0;
  }
  if (!stride) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A negative height means rows from the top down. It is widened before the sign change, because
  // -2147483648 has no positive 32-bit counterpart.
  size_t rows = static_cast<size_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  if (dc->memory) {
    SURFOBJ so;
    if (!memory_surface(*dc, &so)) return SrcHeight < 0 ? -SrcHeight : SrcHeight;
    StretchDib op{xDest + dc->origin.x, yDest + dc->origin.y, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight,
                  dc->stretch_mode, &h, static_cast<const uint8_t*>(lpBits), stride * rows};
    if (uint32_t err = stretch_dib(&so, op)) {
      SetLastError(err);
      return 0;
    }
    return SrcHeight < 0 ? -SrcHeight : SrcHeight;
  }
  // The fixed fields share the record's limit with the rows, so their size is taken off first.
  if (stride * rows > rec::kMaxPayload - rec::kStretchDibFixed) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  BITMAPINFOHEADER header = h;
  // A V4 or V5 header gives a larger biSize, but only the plain header is recorded, so the size
  // must say so.
  header.biSize = sizeof header;
  rec::Builder b;
  b.i32(xDest).i32(yDest).i32(DestWidth).i32(DestHeight).i32(xSrc).i32(ySrc).i32(SrcWidth).i32(SrcHeight);
  b.i32(dc->stretch_mode).raw(&header, sizeof header);
  // The rows go into the job as they lie in the caller's bitmap: a page's
  // image is not copied once more for its record.
  const size_t bits = stride * rows;
  rec::Builder head;
  // The record's type and length are written by hand, since the payload leaves in two writes. The
  // length covers both: fixed fields plus rows.
  head.u32(rec::kStretchDib).u32(static_cast<uint32_t>(b.bytes().size() + bits)).raw(b.bytes().data(), b.bytes().size());
  // If the rows fail after the head went out, emit marks the context broken and nothing can follow
  // the half record.
  if (!emit(*dc, head.bytes()) || !emit(*dc, std::span(static_cast<const uint8_t*>(lpBits), bits))) return 0;
  return SrcHeight < 0 ? -SrcHeight : SrcHeight;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  PrinterDC* dc = drawing_dc(hdc);
  if (!dc) return FALSE;
  COLORREF color;
  switch (rop) {
    case WHITENESS: color = RGB(255, 255, 255); break;
    case BLACKNESS: color = RGB(0, 0, 0); break;
    case PATCOPY:
      if (!brush_color(dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH), &color)) return TRUE;  // null brush
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  // The far edge is summed in 64 bits to avoid int overflow. With x 100 and w -30 it is 70, and
  // record_fill swaps the two edges.
  return record_fill(*dc, x, y, static_cast<LONG>(static_cast<int64_t>(x) + w),
                     static_cast<LONG>(static_cast<int64_t>(y) + h), color)
             ? TRUE
             : FALSE;
}

int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
  PrinterDC* dc = drawing_dc(hdc);
  if (!dc) return 0;
  COLORREF color;
  if (!lprc || !brush_color(hbr, &color)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // An empty rectangle is done without drawing. The test is needed here because record_fill would
  // swap reversed edges and paint them.
  if (lprc->right <= lprc->left || lprc->bottom <= lprc->top) return 1;
  return record_fill(*dc, lprc->left, lprc->top, lprc->right, lprc->bottom, color) ? 1 : 0;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return CLR_INVALID;
  // Colours are stored with a zero top byte, so CLR_INVALID, 0xFFFFFFFF, cannot be a colour set
  // here.
  return std::exchange(dc->text_color, color & 0x00FFFFFF);
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bk_color, color & 0x00FFFFFF);
}

int WINAPI SetBkMode(HDC hdc, int mode) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return 0;
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(dc->bk_mode, mode);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  PrinterDC* dc = drawing_dc(hdc);
  if (!dc) return FALSE;
  if (c < 0 || (c > 0 && !lpString) || static_cast<uint32_t>(c) > rec::kMaxTextChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return text_out(*dc, x, y, std::u16string(lpString, lpString + c), nullptr) ? TRUE : FALSE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  // Measuring needs no open page, so this uses find_dc and works on information contexts too. It
  // takes the same resolved font as text_out, which keeps measured and drawn text in step.
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return FALSE;
  if (c < 0 || (c > 0 && !lpString) || !psizl) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *psizl = text_extent(resolved_font(*dc), std::u16string(lpString, lpString + c));
  return TRUE;
}

int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  PrinterDC* dc = find_dc(hdc);
  if (!dc) return 0;
  if (cjInput < 0 || (cjInput > 0 && !lpInData) || cjOutput < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (iEscape == PASSTHROUGH) {
    // Bytes for the printer: recorded as they are; the driver writes them
    // when the job plays. The answer is the count it will write.
    if (dc->info_only) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    // The input starts with a two-byte length, so at least one byte of data must follow.
    if (cjInput <= 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    auto* in = reinterpret_cast<const uint8_t*>(lpInData);
    // Low byte first: 05 01 means 0x0105, 261 bytes, and needs cjInput of at least 263.
    int length = in[0] | (in[1] << 8);
    if (length == 0 || length > cjInput - 2) {
      SetLastError(ERROR_INVALID_DATA);
      return 0;
    }
    return record_escape(*dc, iEscape, cjInput, lpInData) ? length : 0;
  }
  // Everything else is answered by the driver in this process; a copy
  // count it accepts is recorded for the job as well.
  LoadedDevice loaded;
  if (uint32_t err = loaded.open(*dc)) {
    SetLastError(err);
    return 0;
  }
  auto escape = loaded.driver->get<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!escape) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  // The driver takes a non-const pointer, so it works on a copy and the caller's input stays as it
  // was.
  std::vector<uint8_t> in(lpInData, lpInData + cjInput);
  ULONG result = escape(&loaded.surface, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                        in.empty() ? nullptr : in.data(), static_cast<ULONG>(cjOutput), lpOutData);
  // Recorded only after the driver accepted the count. If recording fails the caller gets 0,
  // because the job would not carry the count.
  if (iEscape == SETCOPYCOUNT && result > 0 && !dc->info_only && !record_escape(*dc, iEscape, cjInput, lpInData))
    return 0;
  return static_cast<int>(result);
}

int WINAPI Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  // The old call does not say how large the answer may be: a copy count
  // answers one int.
  int cjOut = pvOut && iEscape == SETCOPYCOUNT ? static_cast<int>(sizeof(int)) : 0;
  return ExtEscape(hdc, iEscape, cjIn, pvIn, cjOut, static_cast<LPSTR>(pvOut));
}

}  // extern "C"
