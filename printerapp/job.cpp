/*
 * Takes a PAPPL job from its first checks to the end of its spooler job. Two ways in share
 * QueueJob: document_filter has a child process render the document to a pages file and reads the
 * pages back, while the raster callbacks build each page from lines as they arrive, with a
 * RasterJob on the PAPPL job holding their state between calls. Both call begin once, then
 * add_page for each page, then finish. QueueJob's fail sets the job's message and aborts a started
 * document, so its callers only have to return false.
 */
#include "job.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "driver.h"
#include "job_threads.h"
#include "k72/clock.h"
#include "k72/strings.h"
#include "media.h"
#include "page_compose.h"
#include "page_file.h"
#include "print_job.h"
#include "queue_settings.h"

extern char** environ;

namespace k72app {

namespace {

namespace fs = std::filesystem;
using k72print::Image;

constexpr uint32_t kFollowPollMs = 100;
// Raster pages larger than this on a side are thinned while they arrive.
constexpr int kMaxRasterSide = 4096;

// Rounds hundredths of a millimetre to whole millimetres for messages: 8560 gives (8560 + 50) /
// 100 = 86.
std::string mm(int hundredths) { return std::to_string((hundredths + 50) / 100); }

// One PAPPL job on its queue, from the checks before the spooler job to
// the end of the spooler job.
class QueueJob {
 public:
  // Null means refused, with the message already set on the job. The checks that need no spooler
  // job come first, and the queue settings are applied before the document starts.
  static std::unique_ptr<QueueJob> begin(pappl_job_t* job, const pappl_pr_options_t* options) {
    std::unique_ptr<QueueJob> q(new QueueJob);
    q->job_ = job;
    q->printer_ = papplJobGetPrinter(job);
    q->queue_ = printer_queue(q->printer_);
    if (server_stopping()) return q->refuse("The printer application is stopping.");
    if (q->queue_.empty()) return q->refuse("The printer has no K-72 queue.");
    const MediaSize* media = match_media(options->media.size_width, options->media.size_length);
    if (!media)
      return q->refuse("The K-72 prints on 120 mm and 80 mm discs and 84 x 59 mm cards; this job asks for " +
                       mm(options->media.size_width) + " x " + mm(options->media.size_length) + " mm.");
    // The printer reports a disc's size but never a card: a card job is not
    // checked against the loaded medium.
    if (auto snap = app().monitor.snapshot(q->queue_); snap && snap->answered && medium_reported(media->medium)) {
      const MediaSize& loaded = media_of(loaded_medium(*snap));
      if (loaded.medium != media->medium)
        return q->refuse(std::string("This job is for ") + media->label + "; the printer holds " + loaded.label +
                         ".");
    }
    const char* intent = nullptr;
    // A job without the attribute leaves intent null, for which icm_intent_for gives none.
    if (ipp_attribute_t* a = papplJobGetAttribute(job, "print-rendering-intent")) intent = ippGetString(a, 0, nullptr);
    std::string error;
    q->settings_ = QueueSettings::apply(q->queue_, media->medium, icm_intent_for(intent), &error);
    if (!q->settings_) return q->refuse(error);
    k72print::PrintOptions po;
    po.printer = q->queue_;
    // Out-of-range counts are bent, not refused: 0 prints 1 copy and 1500 prints 999.
    po.copies = static_cast<uint32_t>(std::clamp(options->copies, 1, 999));
    const char* name = papplJobGetName(job);
    po.document = k72::to_utf16(name && *name ? name : "k72-printer-app");
    k72print::Outcome failed;
    q->doc_ = k72print::Document::start(po, &failed);
    if (!q->doc_) return q->refuse(failed.message);
    // Set only once the document exists, so that the destructor reports job_ended only for a job
    // that reached job_started below.
    q->doc_started_ = true;
    q->grey_ = options->print_color_mode == PAPPL_COLOR_MODE_MONOCHROME;
    // A card's picture fills the card's area, centred on the disc page.
    q->area_width_ = q->page_width();
    q->area_height_ = q->page_height();
    q->card_ = media->medium == Medium::Card;
    if (q->card_) {
      // The driver's page is the upper limit, so a card size from the settings cannot push the
      // area beyond the page.
      q->area_width_ = std::min(q->area_width_, q->settings_->card_width());
      q->area_height_ = std::min(q->area_height_, q->settings_->card_height());
    }
    app().boxes.job_started(q->queue_, job);
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Printing on queue \"%s\" as spooler job %u, %u copies, %s.",
                k72::to_utf8(q->queue_).c_str(), q->doc_->job_id(), po.copies, media->label);
    return q;
  }

  int page_width() const { return doc_->page_width(); }
  int page_height() const { return doc_->page_height(); }
  int area_width() const { return area_width_; }
  int area_height() const { return area_height_; }
  bool grey() const { return grey_; }

  bool add_page(const Image& page) {
    // Copied, because the preview is made in finish, long after the caller has reused or dropped
    // its page.
    if (pages_ == 0) first_page_ = page;
    std::string error;
    // fail has already set the message and aborted the document here; callers must not go on to
    // finish.
    if (!doc_->add_page(page, &error)) return fail(error);
    ++pages_;
    return true;
  }

  // Returns false in every case, so that callers can write "return fail(...)". Before the document
  // has started there is nothing to abort and only the message is set.
  bool fail(const std::string& message) {
    papplJobSetMessage(job_, "%s", message.c_str());
    papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s", message.c_str());
    if (doc_) doc_->abort();
    return false;
  }

  // Cancelled, or the server stops, or its printer is deleted.
  bool canceled() const {
    return papplJobIsCanceled(job_) || server_stopping() || app().job_threads.ending(printer_);
  }

  // Ends the document and follows the spooler job to its end.
  bool finish() {
    if (pages_ == 0) return fail("The document has no pages.");
    papplJobSetImpressions(job_, pages_);
    k72print::Outcome ended = doc_->finish();
    if (!ended.ok) return fail(ended.message);
    k72print::FollowHooks hooks;
    hooks.cancel = [this] { return canceled(); };
    hooks.status = [this](const std::string& text) {
      // An empty status text leaves the last message standing.
      if (!text.empty()) papplJobSetMessage(job_, "%s", text.c_str());
    };
    k72print::Outcome done = k72print::follow_job(queue_, ended.job_id, kFollowPollMs, hooks);
    if (done.ok) {
      papplJobSetImpressionsCompleted(job_, pages_);
      make_preview();
      return true;
    }
    if (done.cancelled) {
      // A cancel has two sources. If canceled() does not hold, the spooler job was cancelled from
      // outside this program and the user is told so; otherwise the cancel came from this side and
      // needs no message.
      if (!canceled()) return fail("The job was cancelled at the printer.");
      return false;
    }
    // A failed spooler job would hold the queue: it goes, the job fails.
    cancel_spooler_job(ended.job_id);
    // Comes after the failed job is cancelled, since the queue takes one job at a time and the
    // preview uses the same queue.
    make_preview();
    return fail(done.message);
  }

 private:
  QueueJob() = default;
 public:
  ~QueueJob() {
    if (doc_started_) app().boxes.job_ended(queue_);
  }

 private:

  // Usable as soon as begin has set job_, which fail writes the message to.
  std::unique_ptr<QueueJob> refuse(const std::string& message) {
    fail(message);
    return nullptr;
  }

  // The picture of the first page for the job's page in the web
  // interface. Made once the print's spooler job has ended: the queue
  // takes one job at a time and streams a job while it is spooled, so a
  // preview before the print's end would wait behind the print that waits
  // for it. The job's settings still hold here; the next job waits only
  // as long as the driver takes to make the print file.
  static_assert(kJobEndWait > kPreviewLimit, "a printer's end waits for a preview");
  void make_preview() {
    // The bits are empty when no page was added.
    if (first_page_.bits.empty() || canceled()) return;
    app().previews.make(job_, queue_, first_page_, card_);
  }

  // Best effort: if the queue cannot be opened nothing is cancelled, and the caller carries on
  // with failing the PAPPL job.
  void cancel_spooler_job(uint32_t id) {
    std::u16string name = queue_;
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return;
    SetJobW(h, id, 0, nullptr, JOB_CONTROL_CANCEL);
    ClosePrinter(h);
  }

  pappl_job_t* job_ = nullptr;
  pappl_printer_t* printer_ = nullptr;
  std::u16string queue_;
  // Declared before doc_ on purpose: members are destroyed in reverse order, so the document goes
  // first and the settings hold for as long as it exists.
  std::unique_ptr<QueueSettings> settings_;
  std::unique_ptr<k72print::Document> doc_;
  bool grey_ = false;
  int area_width_ = 0, area_height_ = 0;
  bool card_ = false;
  bool doc_started_ = false;
  int pages_ = 0;
  Image first_page_;
};

// Frees the print options on every way out of document_filter. The page count is not known before
// rendering, so INT_MAX is given for it.
struct Options {
  pappl_pr_options_t* p;
  explicit Options(pappl_job_t* job) : p(papplJobCreatePrintOptions(job, INT_MAX, true)) {}
  ~Options() { papplJobDeletePrintOptions(p); }
};

// Runs k72-render on the document; true when it made the pages. The
// renderer is ended when the job is cancelled.
bool render_document(QueueJob& q, const char* document, const fs::path& pages, std::string* error) {
  const std::string size = std::to_string(q.page_width()) + "x" + std::to_string(q.page_height());
  const std::string renderer = app().renderer.string();
  const std::string out = pages.string();
  const std::string area = std::to_string(q.area_width()) + "x" + std::to_string(q.area_height());
  std::vector<std::string> args = {renderer, "--size", size, "--area", area, "--out", out};
  if (q.grey()) args.push_back("--grey");
  args.push_back(document);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go away before posix_spawn
  // has returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path messages = pages.string() + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The renderer's error output goes to a file beside the pages; its first line becomes the reason
  // shown to the user.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The server's threads keep the stop signals blocked; the renderer has
  // none blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, renderer.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, 0 for success.
  if (spawned != 0) {
    *error = "The document renderer " + renderer + " cannot be started.";
    return false;
  }
  int status = 0;
  for (;;) {
    // Polls instead of blocking, so that a cancel is noticed within about 20 ms while the renderer
    // runs.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) {
      *error = "The document renderer went missing.";
      return false;
    }
    if (q.canceled()) {
      kill(pid, SIGKILL);
      // Collects the killed child, which would otherwise stay as a zombie.
      waitpid(pid, &status, 0);
      *error = "The job was cancelled.";
      return false;
    }
    usleep(20000);
  }
  std::string why;
  if (std::FILE* f = std::fopen(messages.c_str(), "r")) {
    char line[512];
    // Takes one line of at most 511 characters. The line ending is stripped because the text is
    // put into the middle of a sentence.
    if (std::fgets(line, sizeof line, f)) why = line;
    std::fclose(f);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  }
  fs::remove(messages);
  // Only a normal exit with code 0 counts. A renderer ended by a signal has no exit code, so that
  // case is told apart below.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFSIGNALED(status))
    *error = "The document cannot be printed: rendering it ended with signal " + std::to_string(WTERMSIG(status)) +
             " (damaged, or beyond the renderer's limits).";
  else
    *error = "The document cannot be printed: " + (why.empty() ? std::string("it cannot be rendered") : why) + ".";
  return false;
}

// Up to begin, a refusal only sets the job's message. From there on a document is open on the
// spooler, so failures go through q->fail, or through add_page, which calls it itself.
bool document_filter(pappl_job_t* job, pappl_device_t*, void*) {
  InJobCallback inside(job);
  if (!inside) return false;
  const char* document = papplJobGetFilename(job);
  std::error_code ec;
  // ec is set when the size cannot be read, and the 0 used for a null name never reaches the size
  // check.
  const auto bytes = document ? fs::file_size(document, ec) : 0;
  if (!document || ec) {
    papplJobSetMessage(job, "The document cannot be read.");
    return false;
  }
  if (bytes > app().max_document_bytes) {
    // Shifting by 20 turns bytes into MiB: the default of 256 << 20 is shown as 256.
    papplJobSetMessage(job, "The document is larger than %zu MiB.", app().max_document_bytes >> 20);
    return false;
  }
  Options options(job);
  auto q = QueueJob::begin(job, options.p);
  if (!q) return false;
  char pages_name[1024];
  const int fd = papplJobOpenFile(job, pages_name, sizeof pages_name, nullptr, "pages", "w");
  if (fd < 0) return q->fail("No room for the rendered pages.");
  // Only the name is needed: the renderer writes the file by path, and it is opened again for
  // reading below.
  close(fd);
  const fs::path pages = pages_name;
  // Removes the pages file on every return from here on. It is declared before the stream, so the
  // stream is closed first.
  struct Remove {
    fs::path p;
    ~Remove() {
      std::error_code e;
      fs::remove(p, e);
    }
  } remove{pages};
  std::string error;
  if (!render_document(*q, document, pages, &error)) return q->fail(error);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(pages.c_str(), "rb"), &std::fclose);
  if (!in) return q->fail("The rendered pages cannot be read.");
  Image page;
  while (read_page(in.get(), q->page_width(), q->page_height(), &page, &error)) {
    if (q->canceled()) return q->fail("The job was cancelled.");
    if (!q->add_page(page)) return false;
  }
  // read_page returns false both at the end of the file and on an error; only the text in error
  // tells them apart.
  if (!error.empty()) return q->fail(error);
  return q->finish();
}

// ---- Raster documents ---------------------------------------------------------

struct RasterJob {
  // Null when begin refused the job, so each callback tests it before use.
  std::unique_ptr<QueueJob> q;
  Image picture;     // the page as it arrives, thinned to at most kMaxRasterSide
  unsigned step = 1;  // every step-th line and column is kept
  unsigned bytes_per_pixel = 0;
  // Set once a page has been refused or could not be added. The document is aborted by then, and
  // this keeps raster_end_job from finishing it.
  bool failed = false;
};

RasterJob* raster(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

bool raster_start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*) {
  InJobCallback inside(job);
  if (!inside) return false;
  auto* r = new RasterJob;
  // Attached before begin runs, so that even a refused job has its record here, with q left null.
  papplJobSetData(job, r);
  r->q = QueueJob::begin(job, options);
  return r->q != nullptr;
}

bool raster_start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned) {
  InJobCallback inside(job);
  if (!inside) return false;
  RasterJob* r = raster(job);
  if (!r || !r->q || r->q->canceled()) return false;
  const cups_page_header2_t& h = options->header;
  if (h.cupsBitsPerColor != 8 || (h.cupsBitsPerPixel != 24 && h.cupsBitsPerPixel != 8) || h.cupsWidth == 0 ||
      h.cupsHeight == 0) {
    r->failed = true;
    return r->q->fail("Raster pages of " + std::to_string(h.cupsBitsPerPixel) +
                      " bits per pixel are not supported (sRGB or grey, 8 bits per colour).");
  }
  r->bytes_per_pixel = h.cupsBitsPerPixel / 8;
  const unsigned side = std::max(h.cupsWidth, h.cupsHeight);
  // Rounds up, so the longer side ends at or below the limit: 4096 gives step 1, and 5000 gives
  // 9095 / 4096 = 2 and a side of 2500. One step for both directions keeps the proportions.
  r->step = (side + kMaxRasterSide - 1) / kMaxRasterSide;
  // Rounds up to match the columns that raster_write_line keeps: a width of 5001 at step 2 keeps
  // columns 0, 2, ... 5000, which is 2501.
  r->picture.width = static_cast<int>((h.cupsWidth + r->step - 1) / r->step);
  r->picture.height = static_cast<int>((h.cupsHeight + r->step - 1) / r->step);
  r->picture.stride = k72print::dib_row_bytes(r->picture.width);
  // Starts out white, so lines that never arrive stay blank.
  r->picture.bits.assign(r->picture.stride * static_cast<size_t>(r->picture.height), 0xFF);
  return true;
}

bool raster_write_line(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned y,
                       const unsigned char* line) {
  InJobCallback inside(job);
  if (!inside) return false;
  RasterJob* r = raster(job);
  if (!r || !r->q || r->failed) return false;
  // A skipped line is still a success; false would report an error.
  if (y % r->step != 0) return true;
  const unsigned row = y / r->step;
  if (row >= static_cast<unsigned>(r->picture.height)) return true;
  uint8_t* out = r->picture.bits.data() + r->picture.stride * row;
  // Must be the width that raster_start_page sized the picture from, since the loop does not check
  // i against the picture.
  const unsigned width = options->header.cupsWidth;
  for (unsigned x = 0, i = 0; x < width; x += r->step, ++i) {
    const unsigned char* p = line + static_cast<size_t>(x) * r->bytes_per_pixel;
    if (r->bytes_per_pixel == 3) {
      // Raster pixels come as red, green, blue; the bitmap stores blue first.
      out[3 * i] = p[2];
      out[3 * i + 1] = p[1];
      out[3 * i + 2] = p[0];
    } else {
      out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = p[0];
    }
  }
  return true;
}

bool raster_end_page(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
  InJobCallback inside(job);
  if (!inside) return false;
  RasterJob* r = raster(job);
  if (!r || !r->q || r->failed || r->q->canceled()) return false;
  // The area equals the whole page for discs and is smaller only for cards.
  Image page =
      fit_onto_page(r->picture, r->q->page_width(), r->q->page_height(), r->q->area_width(), r->q->area_height());
  // Raster pages are turned grey here; for rendered documents the renderer does it, through
  // --grey.
  if (r->q->grey()) make_grey(page);
  if (!r->q->add_page(page)) {
    r->failed = true;
    return false;
  }
  return true;
}

bool raster_end_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  InJobCallback inside(job);
  // Takes ownership before any check, so the record is freed on each return. Declared after
  // inside, it is also destroyed before it, and the QueueJob ends while the callback guard still
  // stands.
  std::unique_ptr<RasterJob> r(raster(job));
  papplJobSetData(job, nullptr);
  if (!inside || !r || !r->q || r->failed) return false;
  return r->q->finish();
}

bool refuse_raw(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
  papplJobSetMessage(job, "Raw jobs are not taken; print PDF, PNG, JPEG or raster documents.");
  return false;
}

}  // namespace

void install_job_callbacks(pappl_pr_driver_data_t* d) {
  d->printfile_cb = refuse_raw;
  d->rstartjob_cb = raster_start_job;
  d->rstartpage_cb = raster_start_page;
  d->rwriteline_cb = raster_write_line;
  d->rendpage_cb = raster_end_page;
  d->rendjob_cb = raster_end_job;
  // Must be the same string as the target in register_document_filters, because PAPPL chooses a
  // filter by the document's type and this format.
  d->format = kDeviceFormat;
}

void register_document_filters(pappl_system_t* system) {
  for (const char* type : {"application/pdf", "image/png", "image/jpeg"})
    papplSystemAddMIMEFilter(system, type, kDeviceFormat, document_filter, nullptr);
}

}  // namespace k72app
