/*
 * Turns decoded images into GDI documents on a printer queue and watches the resulting spooler
 * jobs. print_files checks the image headers, starts a Document and feeds it one image at a time;
 * the Document owns the device context, and a null dc_ marks it as ended. The job id from
 * StartDocW is the link to follow_job, which polls the spooler through a printer handle of its
 * own. Failures come back as text in an Outcome or an error string.
 */
#include "print_job.h"

#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "k72/clock.h"
#include "k72/spooler.h"
#include "k72/strings.h"
#include "placement.h"
#include "win/windows.h"
#include "win/wingdi.h"

namespace k72print {

namespace {

// Reads the thread's last error, so it has to run before cleanup such as AbortDoc or DeleteDC can
// overwrite it. The callers therefore build their message first and clean up after.
std::string why(const std::string& what) {
  return what + ": " + k72::spooler::error_text(GetLastError());
}

struct PrinterCloser {
  void operator()(void* h) const { ClosePrinter(h); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// The stride is not passed on: GDI takes 24-bit rows as padded to four bytes, so image.bits must
// be laid out that way. A width of 5 means 15 bytes of pixels in a row of 16.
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
  // The end-to-end test draws its expected page with this same mode, so the two have to change
  // together.
  SetStretchBltMode(hdc, HALFTONE);
  return StretchDIBits(hdc, r.x, r.y, r.width, r.height, 0, 0, image.width, image.height, image.bits.data(), &bmi,
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}

// The queue's devmode from its printer interface DLL; empty when the DLL
// gives none (the queue's stored devmode is then used).
std::vector<BYTE> queue_devmode(const std::u16string& printer) {
  // The spooler calls take a non-const name pointer, hence the copy.
  std::u16string name = printer;
  HANDLE raw = nullptr;
  if (!OpenPrinterW(name.data(), &raw, nullptr)) return {};
  PrinterHandle handle(raw);
  // With no buffer the call only returns the size, which can exceed sizeof(DEVMODEW) because
  // driver data follows the structure. The comparison below is signed so that an error of -1
  // counts as too small; as an unsigned number it would be huge and pass.
  LONG size = DocumentPropertiesW(nullptr, raw, name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW))) return {};
  std::vector<BYTE> devmode(static_cast<size_t>(size));
  if (DocumentPropertiesW(nullptr, raw, name.data(), reinterpret_cast<PDEVMODEW>(devmode.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return {};
  return devmode;
}

}  // namespace

std::unique_ptr<Document> Document::start(const PrintOptions& options, Outcome* failed) {
  *failed = Outcome{};
  // The devmode comes from the printer interface DLL, as a print dialog
  // asks for it; the DLL then also knows this process prints to the queue
  // and notes at each document whether it goes to a file.
  std::vector<BYTE> devmode = queue_devmode(options.printer);
  // The constructor is private, so std::make_unique cannot be used. From here on each early return
  // destroys doc, which releases the device context if there is one.
  std::unique_ptr<Document> doc(new Document);
  doc->keep_aspect_ = options.keep_aspect;
  doc->dc_ = CreateDCW(nullptr, options.printer.c_str(), nullptr,
                       devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
  if (!doc->dc_) {
    failed->message = why("printer \"" + k72::to_utf8(options.printer) + "\" cannot be used");
    return nullptr;
  }
  // Declared outside the branch because di.lpszOutput points into it until StartDocW returns. The
  // path is made absolute so that it does not depend on the working directory of the process that
  // opens it.
  std::u16string output;
  if (options.output) output = k72::to_utf16(std::filesystem::absolute(*options.output).string());
  DOCINFOW di{};
  di.cbSize = sizeof di;
  di.lpszDocName = options.document.c_str();
  di.lpszOutput = options.output ? output.c_str() : nullptr;
  int job = StartDocW(doc->dc_, &di);
  if (job <= 0) {
    failed->message = why("the document could not be started");
    return nullptr;
  }
  doc->job_id_ = static_cast<uint32_t>(job);
  // Filled on success too: print_files passes its own result here, so the id is still there when a
  // later page fails.
  failed->job_id = doc->job_id_;
  // A document prints one copy unless told otherwise, so the escape is sent only for other counts.
  // If it is refused, the document is dropped rather than printed in the wrong number.
  if (options.copies != 1) {
    const DWORD copies = options.copies;
    DWORD set = 0;
    if (Escape(doc->dc_, SETCOPYCOUNT, sizeof copies, reinterpret_cast<LPCSTR>(&copies), &set) <= 0) {
      failed->message = why("the copy count could not be set");
      doc->abort();
      return nullptr;
    }
  }
  return doc;
}

Document::~Document() {
  abort();
}

int Document::page_width() const { return dc_ ? GetDeviceCaps(dc_, HORZRES) : 0; }
int Document::page_height() const { return dc_ ? GetDeviceCaps(dc_, VERTRES) : 0; }

bool Document::add_page(const Image& image, std::string* error) {
  if (!dc_) {
    *error = "the document was aborted";
    return false;
  }
  // Raised before drawing, so messages count from one: a failure in the second call names page 2.
  ++pages_;
  if (StartPage(dc_) <= 0 || !draw_page(dc_, image, keep_aspect_) || EndPage(dc_) <= 0) {
    *error = why("page " + std::to_string(pages_) + " could not be printed");
    abort();
    return false;
  }
  return true;
}

// Leaves dc_ null whether or not EndDoc succeeded, so the destructor has nothing left to abort and
// a second call reports an aborted document.
Outcome Document::finish() {
  Outcome out;
  out.job_id = job_id_;
  if (!dc_) {
    out.message = "the document was aborted";
    return out;
  }
  const bool ended = EndDoc(dc_) > 0;
  if (!ended) out.message = why("the document could not be finished");
  DeleteDC(dc_);
  dc_ = nullptr;
  out.ok = ended;
  return out;
}

// May be called repeatedly, as when add_page fails and the destructor follows; only the first call
// finds a context.
void Document::abort() {
  if (!dc_) return;
  AbortDoc(dc_);
  DeleteDC(dc_);
  dc_ = nullptr;
}

Outcome print_files(const PrintOptions& options, const std::vector<std::filesystem::path>& files,
                    const std::function<void(uint32_t)>& on_job) {
  Outcome out;
  if (files.empty()) {
    out.message = "no image given";
    return out;
  }
  for (const auto& file : files) {
    if (!probe_image(file, &out.message)) {
      out.message = file.string() + ": " + out.message;
      return out;
    }
  }
  // The first image is decoded while the document starts.
  struct Loaded {
    std::optional<Image> image;
    std::string error;
  };
  auto load = [](const std::filesystem::path& file) {
    Loaded l;
    l.image = load_image(file, &l.error);
    return l;
  };
  // A future from std::async waits in its destructor, so returning early, for instance when the
  // queue cannot be used, still waits for the decoding to end.
  std::future<Loaded> first;
  try {
    first = std::async(std::launch::async, load, files.front());
  } catch (const std::system_error&) {
    // No thread to be had: the first image is decoded in the loop.
  }
  auto doc = Document::start(options, &out);
  if (!doc) return out;
  if (on_job) on_job(doc->job_id());
  for (const auto& file : files) {
    // get() leaves the future invalid, so only the first round can use the thread's result; later
    // rounds, or a first one without a thread, decode here.
    Loaded loaded = first.valid() ? first.get() : load(file);
    auto& image = loaded.image;
    const std::string& error = loaded.error;
    if (!image) {
      doc->abort();
      out.message = file.string() + ": " + error;
      return out;
    }
    // add_page has already aborted the document and written the reason into out.message.
    if (!doc->add_page(*image, &out.message)) return out;
  }
  return doc->finish();
}

Outcome follow_job(const std::u16string& printer, uint32_t job_id, uint32_t poll_ms, const FollowHooks& hooks) {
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
  // Once set, the hook is no longer asked, and an error state counts as the end of the cancelling.
  bool cancel_sent = false;
  std::string last_status;
  for (;;) {
    if (!cancel_sent && hooks.cancel && hooks.cancel()) {
      // A job the spooler no longer has needs no cancelling; the next
      // poll tells how it ended.
      SetJobW(raw, job_id, 0, nullptr, JOB_CONTROL_CANCEL);
      cancel_sent = true;
    }
    DWORD needed = 0;
    BOOL got = GetJobW(raw, job_id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed);
    // The job's strings lie in the same buffer as the structure, so the size needed varies.
    // Requiring needed to exceed the present size makes each retry grow the buffer, so it cannot
    // spin on an unchanged one.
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
    // last_status starts empty, so a job without status text causes no call at first, while a text
    // that disappears later is reported as an empty string.
    if (hooks.status) {
      const std::string text = info->pStatus ? k72::to_utf8(info->pStatus) : std::string();
      if (text != last_status) hooks.status(text);
      last_status = text;
    }
    // Must come before the plain error test, or a job cancelled through the hook could be reported
    // as failed.
    if ((status & JOB_STATUS_ERROR) && cancel_sent) {
      out.cancelled = true;
      return out;
    }
    if (status & JOB_STATUS_ERROR) {
      const LPWSTR text = info->pStatus;
      const std::string reason = text && *text ? k72::to_utf8(text) : "the printer or its port reported an error";
      out.message = "job " + std::to_string(job_id) + " failed: " + reason +
                    "; the job stays queued until it is cancelled (k72ctl cancel " + std::to_string(job_id) + ")";
      return out;
    }
    // Tested before completion, so a job showing both states counts as cancelled.
    if (status & JOB_STATUS_DELETED) {
      out.cancelled = true;
      return out;
    }
    if (status & JOB_STATUS_COMPLETE) {
      out.ok = true;
      return out;
    }
    Sleep(k72::poll_period_ms(poll_ms));
  }
}

}  // namespace k72print
