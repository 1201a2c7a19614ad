/*
 * Makes a preview by running a real one-page job into a temporary print file and rendering the
 * driver's stream as a PNG. The queue's file dialog is switched off first, and the job is finished
 * and followed to its end before the file is read. Queue settings then select the ribbon and disc
 * size for the rendering. Scope guards put the queue's setting back and delete the temporary
 * folder on each return.
 */
#include "preview.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "k72/spooler.h"
#include "k72/strings.h"
#include "render_png.h"
#include "ribbon.h"
#include "settings_store.h"
#include "stream_prints.h"
#include "win/windows.h"

namespace k72print {

namespace {

// The driver asks a user to confirm the file options of a print-to-file
// job unless the queue says not to; a preview asks nobody, so the queue's
// "DisableFileout" is 1 for the preview's job and put back afterwards (the
// driver itself writes it back at the job's end as well).
class NoFileDialog {
 public:
  // printer_ is set only while a changed value has to be undone. A value that was absent is
  // deleted again and not written as 0, so the queue's data ends as it began.
  ~NoFileDialog() {
    if (!printer_) return;
    std::u16string n = SV_DISABLE_FILEOUT;
    if (before_) {
      DWORD v = *before_;
      SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v);
    } else {
      DeletePrinterDataW(printer_, n.data());
    }
    ClosePrinter(printer_);
  }
  // Reads with ordinary rights first. If the value is already nonzero it returns with printer_
  // null, so a user without administrator rights can preview and nothing is restored later. An
  // absent value and 0 both lead to the write.
  bool apply(const std::u16string& queue, std::string* error) {
    std::u16string name = queue;
    HANDLE reader = nullptr;
    if (!OpenPrinterW(name.data(), &reader, nullptr)) {
      *error = "printer \"" + k72::to_utf8(queue) + "\" cannot be opened: " + k72::spooler::error_text(GetLastError());
      return false;
    }
    before_ = k72::spooler::printer_data_dword(reader, SV_DISABLE_FILEOUT);
    ClosePrinter(reader);
    if (before_.value_or(0) != 0) return true;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &printer_, &defaults)) {
      // The destructor takes a handle as a sign of something to undo, so none may remain after a
      // failure.
      printer_ = nullptr;
      *error = "a preview prints into a file without the driver's file options dialog: that needs the queue's "
               "DisableFileout set to 1 or an administrator of the root (" +
               k72::spooler::error_text(GetLastError()) + ")";
      return false;
    }
    DWORD one = 1;
    std::u16string n = SV_DISABLE_FILEOUT;
    if (SetPrinterDataW(printer_, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), sizeof one) != ERROR_SUCCESS) {
      ClosePrinter(printer_);
      printer_ = nullptr;
      *error = "the queue's DisableFileout cannot be written";
      return false;
    }
    return true;
  }

 private:
  HANDLE printer_ = nullptr;
  // Empty when the queue had no such value, which is kept apart from a stored 0.
  std::optional<DWORD> before_;
};

constexpr uint32_t kFollowPollMs = 100;

struct TempDir {
  std::filesystem::path path;
  ~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

Outcome preview_image(const PrintOptions& options, const Image& image, const std::filesystem::path& png,
                      const FollowHooks& hooks, bool card) {
  Outcome out;
  std::error_code ec;
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards; they must
  // come last in it.
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "k72-preview-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) {
    out.message = "no temporary folder for the preview";
    return out;
  }
  TempDir temp{pattern};
  const std::filesystem::path prn = temp.path / "page.prn";

  // Declared after temp, so the setting is put back before the folder is removed.
  NoFileDialog no_dialog;
  if (!no_dialog.apply(options.printer, &out.message)) return out;

  // A changed copy: the caller's copies and output do not apply to a preview.
  PrintOptions file_options = options;
  file_options.copies = 1;
  file_options.output = prn;
  auto doc = Document::start(file_options, &out);
  if (!doc) return out;
  const int page_side = doc->page_width();
  if (!doc->add_page(image, &out.message)) return out;
  Outcome ended = doc->finish();
  if (!ended.ok) return ended;
  // The print file is opened only once this reports success, since the job may still be writing it
  // before then.
  Outcome done = follow_job(options.printer, ended.job_id, kFollowPollMs, hooks);
  if (!done.ok) return done;
  out.job_id = done.job_id;

  // The ribbon the driver made the file for (the one last seen on the
  // printer) and the disc the page is for.
  DWORD ribbon = RIBBON_PHOTO, outside80 = SD_OUTSIDE_DIAMETER80;
  {
    std::u16string name = options.printer;
    HANDLE reader = nullptr;
    // If the queue cannot be opened or lacks a value, the defaults above stand.
    if (OpenPrinterW(name.data(), &reader, nullptr)) {
      ribbon = k72::spooler::printer_data_dword(reader, SV_RIBBON_KIND).value_or(RIBBON_PHOTO);
      outside80 = k72::spooler::printer_data_dword(reader, SV_OUTSIDE_DIAMETER80).value_or(SD_OUTSIDE_DIAMETER80);
      ClosePrinter(reader);
    }
  }
  if (ribbon > RIBBON_COLOR_P) {
    out.message = "the queue knows no ribbon for the preview";
    return out;
  }
  std::ifstream in(prn, std::ios::binary);
  if (!in) {
    out.message = "the driver made no print file";
    return out;
  }
  std::vector<uint8_t> stream{std::istreambuf_iterator<char>(in), {}};
  // A side equal to the limit still counts as small; an unknown side of 0 does not.
  const bool small_disc = page_side > 0 && static_cast<DWORD>(page_side) <= outside80;
  k72emu::StreamPrints prints = k72emu::prints_of_stream(stream, static_cast<int>(ribbon), small_disc, card);
  if (prints.prints.empty()) {
    out.message = "the driver's print file starts no print";
    // The last note serves as the reason.
    if (!prints.notes.empty()) out.message += " (" + prints.notes.back() + ")";
    return out;
  }
  // Written next to the target so that the rename stays within one file system; a failure before
  // it leaves an existing picture untouched.
  const std::filesystem::path part = png.string() + ".tmp";
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(part.c_str(), "wb"), &std::fclose);
  if (!f) {
    out.message = "cannot create " + part.string();
    return out;
  }
  std::string error;
  bool ok = k72emu::encode_print_png(f.get(), prints.prints.front().image, &error);
  // release() keeps the deleter from closing the file twice. fclose stands first so that it runs
  // even after a failed encode, and its result counts because buffered data may fail to be written
  // only here.
  ok = std::fclose(f.release()) == 0 && ok;
  if (!ok) {
    std::filesystem::remove(part, ec);
    out.message = png.string() + ": " + (error.empty() ? "cannot write the file" : error);
    return out;
  }
  std::filesystem::rename(part, png, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    out.message = "cannot write " + png.string();
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace k72print
