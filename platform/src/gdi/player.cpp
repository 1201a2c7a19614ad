// Plays a recorded job through the printer's driver inside the spooler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <algorithm>
#include <cstring>

#include "driver_host.h"
#include "k72/gdi.h"
#include "k72/spooler.h"
#include "k72/gdi_render.h"
#include "k72/gdi_text.h"
#include "record_format.h"
#include "win/winerror.h"
#include "win/wingdi.h"
#include "win/winspool.h"

namespace k72::gdi {
namespace {

// The spool file as far as it is spooled. A complete file is known whole
// at once; one still being spooled grows as the spooler tells.
class SpoolFile {
 public:
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. Without a
  // wait function the file counts as complete and its size is taken once from fstat. If fstat
  // fails the size stays 0, and the first need() for any bytes reports ERROR_INVALID_DATA.
  SpoolFile(const std::filesystem::path& path, const std::function<Spooled(uint64_t)>& wait_spooled)
      : fd_(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)), wait_(wait_spooled) {
    struct stat st {};
    complete_ = !wait_;
    if (fd_ >= 0 && complete_ && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~SpoolFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns the descriptor; a copy would close it a second time.
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  bool is_open() const { return fd_ >= 0; }
  bool streaming() const { return static_cast<bool>(wait_); }
  uint64_t size() const { return size_; }
  // Waits until the first `end` bytes are spooled: 0, ERROR_INVALID_DATA
  // when the file ended shorter, ERROR_CANCELLED when the wait gave up.
  uint32_t need(uint64_t end) {
    // One grow() may bring fewer bytes than asked for, so the size is tested again after each.
    // Once the file is complete, no further wait can help.
    while (size_ < end) {
      if (complete_) return ERROR_INVALID_DATA;
      if (uint32_t err = grow()) return err;
    }
    return 0;
  }
  // Waits until the spooling has ended.
  uint32_t wait_complete() {
    while (!complete_)
      if (uint32_t err = grow()) return err;
    return 0;
  }
  // pread may return less than asked, so it is repeated until n bytes are in; end of file and
  // errors both give false. It neither waits nor looks at size_, so while a file is still being
  // spooled callers must have passed need() for the range first.
  bool read(uint64_t offset, void* out, size_t n) const {
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      ssize_t k = ::pread(fd_, p, n, static_cast<off_t>(offset));
      if (k <= 0) return false;
      p += k;
      n -= static_cast<size_t>(k);
      offset += static_cast<uint64_t>(k);
    }
    return true;
  }

 private:
  uint32_t grow() {
    Spooled now = wait_(size_);
    if (now.size <= size_ && !now.complete) return ERROR_CANCELLED;  // the wait ended without news
    // The known size never goes back, even if the spooler reports a smaller one, so ranges that
    // need() has already granted stay granted.
    size_ = std::max(size_, now.size);
    complete_ = now.complete;
    return 0;
  }

  int fd_ = -1;
  // A reference to the caller's function, not a copy: the function must outlive this object.
  const std::function<Spooled(uint64_t)>& wait_;
  uint64_t size_ = 0;
  bool complete_ = true;
};

// What the header yields: the devmode handed to the driver, and the offset just past the header,
// where the records begin.
struct Recording {
  std::vector<uint8_t> devmode;
  uint64_t first_record = 0;
};

// The bitmap header sits at byte 36, after nine 4-byte fields. The payload must have exactly the
// length that header implies: with a stride of 32 and a height of -5, 160 bytes must follow the
// fixed part. draw() repeats none of this and relies on it.
bool stretch_header_ok(const uint8_t* fixed, uint32_t payload) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, fixed + 36, sizeof h);
  size_t stride = dib_stride(h);
  if (!stride) return false;
  // A negative height means top-down rows. It is widened before the sign is changed because the
  // lowest 32-bit value has no positive counterpart.
  uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
  return payload == rec::kStretchDibFixed + stride * rows;
}

// A recorded devmode must span exactly its own size fields: the driver reads
// through dmSize and dmDriverExtra, and is given no length of its own.
bool devmode_fits(const std::vector<uint8_t>& devmode) {
  if (devmode.empty()) return true;
  if (devmode.size() < offsetof(DEVMODEW, dmFields)) return false;
  DEVMODEW head;
  // Only the bytes before dmFields are copied, and the rest of head stays uninitialised. dmSize
  // and dmDriverExtra, the two fields read below, both lie in the copied part.
  std::memcpy(&head, devmode.data(), offsetof(DEVMODEW, dmFields));
  // For example, a dmSize of 220 with a dmDriverExtra of 100 is accepted only for a devmode of
  // exactly 320 bytes.
  return head.dmSize >= offsetof(DEVMODEW, dmFields) && head.dmSize <= sizeof(DEVMODEW) &&
         size_t{head.dmSize} + head.dmDriverExtra == devmode.size();
}

// The header and its devmode.
uint32_t scan_header(SpoolFile& file, Recording& out) {
  uint8_t head[rec::kHeaderFixed];
  if (uint32_t err = file.need(sizeof head)) return err;
  if (!file.read(0, head, sizeof head)) return ERROR_INVALID_DATA;
  uint32_t header_size = rec::read_u32(head + 8), devmode_size = rec::read_u32(head + 12);
  // The devmode size is held to its limit before it is added to the fixed size, so the sum cannot
  // wrap, and before it sizes the buffer below.
  if (std::memcmp(head, rec::kMagic, 4) != 0 || rec::read_u32(head + 4) != rec::kVersion ||
      devmode_size > rec::kMaxDevmode || header_size != rec::kHeaderFixed + devmode_size)
    return ERROR_INVALID_DATA;
  if (uint32_t err = file.need(header_size)) return err;
  out.devmode.resize(devmode_size);
  if (devmode_size && !file.read(rec::kHeaderFixed, out.devmode.data(), devmode_size)) return ERROR_INVALID_DATA;
  if (!devmode_fits(out.devmode)) return ERROR_INVALID_DATA;
  out.first_record = header_size;
  return 0;
}

// Carried from record to record: whether a page is open, and whether the end-of-document record
// has been seen, after which no further record is accepted.
struct ScanState {
  bool in_page = false, ended = false;
};

// Checks the record at offset once it is wholly spooled; *next is the
// offset after it.
uint32_t check_record(SpoolFile& file, uint64_t offset, ScanState& state, uint64_t* next) {
  // Each record starts with 8 bytes: its type and the length of the payload that follows.
  uint8_t rh[8];
  if (state.ended) return ERROR_INVALID_DATA;
  if (uint32_t err = file.need(offset + 8)) return err;
  if (!file.read(offset, rh, 8)) return ERROR_INVALID_DATA;
  uint32_t type = rec::read_u32(rh), len = rec::read_u32(rh + 4);
  // Checked before waiting for the payload, so a wild length is refused at once. play_records
  // later sizes its buffer from the same length.
  if (len > rec::kMaxPayload) return ERROR_INVALID_DATA;
  if (uint32_t err = file.need(offset + 8 + len)) return err;
  switch (type) {
    case rec::kStartPage:
      if (len != 0 || state.in_page) return ERROR_INVALID_DATA;
      state.in_page = true;
      break;
    case rec::kEndPage:
      if (len != 0 || !state.in_page) return ERROR_INVALID_DATA;
      state.in_page = false;
      break;
    case rec::kStretchDib: {
      uint8_t fixed[rec::kStretchDibFixed];
      // The order matters: the fixed part is read only once len is known to cover it, and its
      // header is judged only after the read has succeeded.
      if (!state.in_page || len < sizeof fixed || !file.read(offset + 8, fixed, sizeof fixed) ||
          !stretch_header_ok(fixed, len))
        return ERROR_INVALID_DATA;
      break;
    }
    case rec::kFillRect:
      if (!state.in_page || len != rec::kFillRectSize) return ERROR_INVALID_DATA;
      break;
    case rec::kEscape:
      // Escapes are allowed inside and outside pages. The first 4 bytes are the escape's number;
      // play_records reads them and subtracts 4 from the length without testing again.
      if (len < 4) return ERROR_INVALID_DATA;
      break;
    case rec::kText:
      // After the fixed part come 2-byte characters, so the remainder must be even. The lower
      // bound is tested first because the subtraction is unsigned and would wrap.
      if (!state.in_page || len < rec::kTextFixed || (len - rec::kTextFixed) % 2 ||
          (len - rec::kTextFixed) / 2 > rec::kMaxTextChars)
        return ERROR_INVALID_DATA;
      break;
    case rec::kEndDoc:
      if (len != 0 || state.in_page) return ERROR_INVALID_DATA;
      state.ended = true;
      break;
    default:
      return ERROR_INVALID_DATA;
  }
  *next = offset + 8 + static_cast<uint64_t>(len);
  return 0;
}

// Checks the whole of a complete recording before anything is played.
uint32_t scan(SpoolFile& file, Recording& out) {
  if (uint32_t err = scan_header(file, out)) return err;
  ScanState state;
  uint64_t offset = out.first_record;
  // offset goes in by value and comes back through the pointer as the start of the next record. A
  // record reaching past the end fails in need(), and bytes after the end-of-document record fail
  // because state.ended is set, so the loop can only succeed at the exact end of the file.
  while (offset < file.size())
    if (uint32_t err = check_record(file, offset, state, &offset)) return err;
  // A file that stops without an end-of-document record is refused, even if each of its records
  // was good.
  return state.ended ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

// Closes the printer handle on each way out of play_recorded_job, which has many early returns.
class PrinterHandle {
 public:
  ~PrinterHandle() {
    if (h_) ClosePrinter(h_);
  }
  HANDLE* out() { return &h_; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// Reads fields at fixed offsets without testing the payload's length, so it may only be given
// records that check_record has accepted. Any type other than kFillRect is taken as a stretch
// record.
uint32_t draw(SURFOBJ* so, uint32_t type, const std::vector<uint8_t>& p) {
  if (type == rec::kFillRect) {
    RECTL r{rec::read_i32(&p[0]), rec::read_i32(&p[4]), rec::read_i32(&p[8]), rec::read_i32(&p[12])};
    return fill_rect(so, r, rec::read_u32(&p[16]));
  }
  BITMAPINFOHEADER h;
  std::memcpy(&h, &p[36], sizeof h);
  StretchDib op;
  op.x_dest = rec::read_i32(&p[0]);
  op.y_dest = rec::read_i32(&p[4]);
  op.w_dest = rec::read_i32(&p[8]);
  op.h_dest = rec::read_i32(&p[12]);
  op.x_src = rec::read_i32(&p[16]);
  op.y_src = rec::read_i32(&p[20]);
  op.w_src = rec::read_i32(&p[24]);
  op.h_src = rec::read_i32(&p[28]);
  op.mode = rec::read_i32(&p[32]);
  // The header and the pixel bits are borrowed from this function's local and from the payload
  // buffer, which is enough because the operation is carried out before returning.
  op.header = &h;
  op.bits = p.data() + rec::kStretchDibFixed;
  op.bits_size = p.size() - rec::kStretchDibFixed;
  return stretch_dib(so, op);
}

// Text: the driver chooses how glyphs reach the engine (DrvGetGlyphMode);
// without the entry point bitmap fonts give glyph bits, others outlines.
uint32_t draw_text_record(SURFOBJ* so, const std::vector<uint8_t>& p, PFN_DrvGetGlyphMode glyph_mode) {
  TextRun run;
  run.x = rec::read_i32(&p[0]);
  run.y = rec::read_i32(&p[4]);
  run.color = rec::read_u32(&p[8]);
  run.bk_mode = rec::read_i32(&p[12]);
  run.bk_color = rec::read_u32(&p[16]);
  std::memcpy(&run.font, &p[20], sizeof run.font);
  // Characters are stored low byte first: the bytes 0x41 0x00 become U+0041.
  for (size_t i = rec::kTextFixed; i + 1 < p.size(); i += 2)
    run.text.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
  FLONG tech = font_technology(run.font);
  IFIMETRICS ifi{sizeof(IFIMETRICS), tech};
  FONTOBJ fo{};
  fo.iUniq = 1;
  fo.flFontType = tech == FM_INFO_TECH_BITMAP ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE;
  fo.sizLogResPpi = {400, 400};
  fo.pvProducer = &ifi;
  // The driver's own choice wins when it has the entry point. Otherwise the font's technology
  // decides between glyph bits and outlines.
  ULONG mode = glyph_mode ? glyph_mode(so->dhpdev, &fo) : tech == FM_INFO_TECH_BITMAP ? FO_GLYPHBITS : FO_PATHOBJ;
  // Any answer other than FO_PATHOBJ is treated as glyph bits.
  return draw_text(so, run, mode == FO_PATHOBJ ? FO_PATHOBJ : FO_GLYPHBITS);
}

// The document on an enabled device and surface: every record in order.
// A recording still being spooled is checked as it is played: a page once
// all its records are spooled, a record outside pages by itself.
uint32_t play_records(const PlayJob& job, SpoolFile& file, uint64_t offset, const DriverLibrary& driver,
                      SURFOBJ* so) {
  auto start_page = driver.get<PFN_DrvStartPage>(INDEX_DrvStartPage);
  auto send_page = driver.get<PFN_DrvSendPage>(INDEX_DrvSendPage);
  auto escape = driver.get<PFN_DrvEscape>(INDEX_DrvEscape);
  auto glyph_mode = driver.get<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode);
  std::vector<uint8_t> payload;
  ScanState state;
  // Records before this offset have been checked. A complete file went through scan(), so all of
  // it counts; a streamed one starts with nothing checked beyond its header.
  uint64_t checked = file.streaming() ? offset : file.size();
  for (;;) {
    // Asked before each record, so a cancelled job stops between records and not in the middle of
    // one.
    if (job.cancelled && job.cancelled()) return ERROR_CANCELLED;
    if (offset >= checked) {
      if (!file.streaming()) return ERROR_INVALID_DATA;
      // Checks ahead of playing. A record outside pages ends the loop after one pass, while a
      // start-page record sets in_page and keeps it going until the matching end-page record is
      // checked. The driver is therefore not asked to start a page whose records are incomplete or
      // malformed.
      do {
        if (uint32_t err = check_record(file, checked, state, &checked)) return err;
      } while (state.in_page);
    }
    uint8_t rh[8];
    if (!file.read(offset, rh, 8)) return ERROR_INVALID_DATA;
    uint32_t type = rec::read_u32(rh), len = rec::read_u32(rh + 4);
    payload.resize(len);
    if (len && !file.read(offset + 8, payload.data(), len)) return ERROR_INVALID_DATA;
    // Moved on before the record is played, so at the end of the document offset is already the
    // position just after the last record.
    offset += 8 + static_cast<uint64_t>(len);
    switch (type) {
      case rec::kStartPage:
        // Cleared first, so that a code left by an earlier call cannot be taken for the driver's
        // reason.
        SetLastError(0);
        if (!start_page || !start_page(so)) return last_error_or(ERROR_GEN_FAILURE);
        break;
      case rec::kEndPage:
        SetLastError(0);
        if (!send_page || !send_page(so)) return last_error_or(ERROR_GEN_FAILURE);
        // Reported only after the driver has accepted the page.
        if (job.page_sent) job.page_sent();
        break;
      case rec::kStretchDib:
      case rec::kFillRect:
        if (uint32_t err = draw(so, type, payload)) return err;
        break;
      case rec::kText:
        if (uint32_t err = draw_text_record(so, payload, glyph_mode)) return err;
        break;
      case rec::kEscape:
        // The driver's answer was given to the application when it was
        // recorded; here only its effect counts.
        if (escape)
          escape(so, rec::read_u32(payload.data()), len - 4, len > 4 ? payload.data() + 4 : nullptr, 0, nullptr);
        break;
      case rec::kEndDoc:
        // Nothing may follow the end of the document.
        if (file.streaming()) {
          // More bytes could still arrive behind this record, so the final size must be known
          // before it can be compared. For a complete file scan() has already ruled out trailing
          // bytes.
          if (uint32_t err = file.wait_complete()) return err;
          if (file.size() != offset) return ERROR_INVALID_DATA;
        }
        return ERROR_SUCCESS;
      default:
        return ERROR_INVALID_DATA;
    }
  }
}

// The driver's printer handle writes into the job's stream and reads the
// printer's replies from it.
class JobStream final : public spooler::JobChannel {
 public:
  // Keeps a reference, so the job must outlive the stream.
  explicit JobStream(const PlayJob& job) : job_(job) {}
  bool write(const uint8_t* data, uint32_t size, uint32_t* done) override {
    *done = 0;
    // All or nothing: the caller sees either the full size or 0 as written.
    if (!job_.write(data, size)) return false;
    *done = size;
    return true;
  }
  bool read(uint8_t* data, uint32_t size, uint32_t* got) override {
    *got = 0;
    // A job without a read function makes each read fail with 0 bytes.
    return job_.read && job_.read(data, size, got);
  }
  void report_status(uint32_t job_id, uint32_t status, std::u16string_view text) override {
    // Passed on only when the status is for this job and has the error bit; other reports are
    // dropped.
    if (job_id == job_.id && (status & JOB_STATUS_ERROR) && job_.failed) job_.failed(text);
  }

 private:
  const PlayJob& job_;
};

}  // namespace

// Plays one job from start to end: checks the recording, opens the printer and routes its output
// to the job, loads and enables the driver, has it make a surface, and plays the records between
// the driver's StartDoc and EndDoc. Returns 0 or an error code. The locals are destroyed in
// reverse order, so the device goes before the driver library and the library before the printer
// handle.
uint32_t play_recorded_job(const PlayJob& job) {
  SpoolFile file(job.spool_file, job.wait_spooled);
  if (!file.is_open()) return ERROR_FILE_NOT_FOUND;
  Recording recording;
  // A complete recording is checked in full before the printer is opened. For a streamed one only
  // the header can be checked here; play_records checks the rest as it arrives.
  if (uint32_t err = file.streaming() ? scan_header(file, recording) : scan(file, recording)) {
    // Cancelling can surface as some other error while waiting, so the job's own flag decides what
    // is reported.
    if (job.cancelled && job.cancelled()) return ERROR_CANCELLED;
    return err;
  }

  PrinterHandle printer;
  std::u16string name = job.printer;
  if (!OpenPrinterW(name.data(), printer.out(), nullptr)) return last_error_or(ERROR_INVALID_PRINTER_NAME);
  JobStream stream(job);
  // Must come before the device is enabled, since the driver is given this same handle and may
  // write to it from then on.
  if (!spooler::route_to_channel(printer.get(), &stream)) return ERROR_INVALID_HANDLE;
  // The driver runs on this thread: its reads of the printer data see the job's own values.
  spooler::DataOverlay overlay(job.printer, job.printer_data);

  std::u16string path;
  if (uint32_t err = driver_path_of(printer.get(), &path)) return err;
  uint32_t error = 0;
  auto driver = DriverLibrary::load(path, &error);
  if (!driver) return error;
  auto device = DeviceInstance::enable(*driver, recording.devmode, job.printer, printer.get(), job.cancelled, &error);
  if (!device) return error;

  auto enable_surface = driver->get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
  auto disable_surface = driver->get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface);
  auto start_doc = driver->get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  auto end_doc = driver->get<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
  // These two are required, while StartDoc and EndDoc may be absent. Testing for both before a
  // surface exists means that one is not made that could not be taken down again.
  if (!enable_surface || !disable_surface) return ERROR_PROC_NOT_FOUND;
  SetLastError(0);
  HSURF hsurf = enable_surface(device->dhpdev());
  if (!hsurf) return last_error_or(ERROR_NOT_ENOUGH_MEMORY);
  uint32_t result = ERROR_SUCCESS;
  // From here on errors go into result instead of returning, so that disable_surface below is
  // reached for each surface the driver has made.
  SURFOBJ* so = EngLockSurface(hsurf);
  if (!so) {
    result = ERROR_INVALID_HANDLE;  // not a surface of this engine
  } else {
    // Only needed when the driver did not associate the surface with its device itself.
    if (!so->hdev) EngAssociateSurface(hsurf, device->hdev(), 0);
    std::u16string document = job.document;
    SetLastError(0);
    if (start_doc && !start_doc(so, document.data(), job.id)) {
      result = last_error_or(ERROR_GEN_FAILURE);
    } else {
      result = play_records(job, file, recording.first_record, *driver, so);
      // Called after a failure too, with ED_ABORTDOC, so the driver can close the document it
      // started. A document that StartDoc refused gets no EndDoc.
      if (end_doc) end_doc(so, result ? ED_ABORTDOC : 0);
    }
    EngUnlockSurface(so);
  }
  disable_surface(device->dhpdev());
  // A driver that stops because of cancelling may give any error; the caller is told of the
  // cancelling instead.
  if (result && job.cancelled && job.cancelled()) result = ERROR_CANCELLED;
  return result;
}

}  // namespace k72::gdi
