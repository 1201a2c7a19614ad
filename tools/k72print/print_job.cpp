#include "print_job.h"

#include <memory>
#include <vector>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "placement.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace k72print {

namespace {

std::string why(const std::string& what) {
  return what + ": " + k72::spooler::error_text(GetLastError());
}

struct DcDeleter {
  void operator()(HDC__* hdc) const { DeleteDC(hdc); }
};
using DcHandle = std::unique_ptr<HDC__, DcDeleter>;

struct PrinterCloser {
  void operator()(void* h) const { ClosePrinter(h); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

bool draw_page(HDC hdc, const Image& image, bool keep_aspect) {
  const int page_w = GetDeviceCaps(hdc, HORZRES);
  const int page_h = GetDeviceCaps(hdc, VERTRES);
  const Rect r = place_image(image.width, image.height, page_w, page_h, keep_aspect);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = image.width;
  bmi.bmiHeader.biHeight = -image.height;  // top-down rows
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 24;
  bmi.bmiHeader.biCompression = BI_RGB;
  bmi.bmiHeader.biSizeImage = static_cast<DWORD>(image.bits.size());
  SetStretchBltMode(hdc, HALFTONE);
  return StretchDIBits(hdc, r.x, r.y, r.width, r.height, 0, 0, image.width, image.height, image.bits.data(), &bmi,
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}

// The queue's devmode from its printer interface DLL; empty when the DLL
// gives none (the queue's stored devmode is then used).
std::vector<BYTE> queue_devmode(const std::u16string& printer) {
  std::u16string name = printer;
  HANDLE raw = nullptr;
  if (!OpenPrinterW(name.data(), &raw, nullptr)) return {};
  PrinterHandle handle(raw);
  LONG size = DocumentPropertiesW(nullptr, raw, name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> devmode(static_cast<size_t>(size));
  if (DocumentPropertiesW(nullptr, raw, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return {};
  return devmode;
}

}  // namespace

Outcome print_images(const PrintOptions& options, const std::vector<Image>& images,
                     const std::function<void(uint32_t)>& on_job) {
  Outcome out;
  // The devmode comes from the printer interface DLL, as a print dialog
  // asks for it; the DLL then also knows this process prints to the queue
  // and notes at each document whether it goes to a file.
  std::vector<BYTE> devmode = queue_devmode(options.printer);
  DcHandle dc(CreateDCW(nullptr, options.printer.c_str(), nullptr,
                        devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data())));
  if (!dc) {
    out.message = why("printer \"" + k72::to_utf8(options.printer) + "\" cannot be used");
    return out;
  }
  HDC hdc = dc.get();
  std::u16string output;
  if (options.output) output = k72::to_utf16(std::filesystem::absolute(*options.output).string());
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = options.document.c_str();
  di.lpszOutput = options.output ? output.c_str() : nullptr;
  int job = StartDocW(hdc, &di);
  if (job <= 0) {
    out.message = why("the document could not be started");
    return out;
  }
  out.job_id = static_cast<uint32_t>(job);
  if (on_job) on_job(out.job_id);

  if (options.copies != 1) {
    const DWORD copies = options.copies;
    DWORD set = 0;
    if (Escape(hdc, SETCOPYCOUNT, sizeof copies, reinterpret_cast<LPCSTR>(&copies), &set) <= 0) {
      AbortDoc(hdc);
      out.message = why("the copy count could not be set");
      return out;
    }
  }
  for (const Image& image : images) {
    if (StartPage(hdc) <= 0 || !draw_page(hdc, image, options.keep_aspect) || EndPage(hdc) <= 0) {
      out.message = why("page " + std::to_string(&image - images.data() + 1) + " could not be printed");
      AbortDoc(hdc);
      return out;
    }
  }
  if (EndDoc(hdc) <= 0) {
    out.message = why("the document could not be finished");
    return out;
  }
  out.ok = true;
  return out;
}

Outcome follow_job(const std::u16string& printer, uint32_t job_id, uint32_t poll_ms) {
  Outcome out;
  out.job_id = job_id;
  HANDLE raw = nullptr;
  std::u16string name = printer;
  if (!OpenPrinterW(name.data(), &raw, nullptr)) {
    out.message = why("printer \"" + k72::to_utf8(printer) + "\" cannot be opened");
    return out;
  }
  PrinterHandle handle(raw);
  std::vector<BYTE> buf(1024);
  for (;;) {
    DWORD needed = 0;
    BOOL got = GetJobW(raw, job_id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed);
    if (!got && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > buf.size()) {
      buf.resize(needed);
      continue;
    }
    if (!got) {
      // The spooler keeps a finished job's final state for a while: a job
      // that is simply gone ended unseen (a spooler restart, a deleted queue).
      if (GetLastError() != ERROR_INVALID_PARAMETER)
        out.message = why("job " + std::to_string(job_id) + " cannot be followed");
      else
        out.message = "job " + std::to_string(job_id) + " left the queue without telling how it ended";
      return out;
    }
    const JOB_INFO_1W* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    const DWORD status = info->Status;
    if (status & JOB_STATUS_ERROR) {
      const LPWSTR text = info->pStatus;
      const std::string reason = text && *text ? k72::to_utf8(text) : "the printer or its port reported an error";
      out.message = "job " + std::to_string(job_id) + " failed: " + reason +
                    "; the job stays queued until it is cancelled (k72ctl cancel " + std::to_string(job_id) + ")";
      return out;
    }
    if (status & JOB_STATUS_DELETED) {
      out.cancelled = true;
      return out;
    }
    if (status & JOB_STATUS_COMPLETE) {
      out.ok = true;
      return out;
    }
    Sleep(poll_ms);
  }
}

}  // namespace k72print
