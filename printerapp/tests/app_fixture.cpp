/*
 * Brings up a printer application, a spooler and an emulator for a test and questions them from
 * outside. PrinterRoot::start builds the private root step by step and ends with a queue;
 * AppProcess::start then forks the server on a port from free_port and polls until it answers. The
 * IPP functions each open their own connection, address /ipp/print/ plus the printer name, copy
 * the wanted attributes into plain structs and free the response, so no CUPS object reaches a
 * caller. Failures come back as nullopt, 0, false or an unset status, and the tests turn them into
 * assertions.
 */
#include "app_fixture.h"

#include <arpa/inet.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "k72/strings.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace k72apptest {

namespace {

using k72test::quoted;

// Blocks for at most 5000 ms and gives null when nothing listens; the caller closes the result.
// Inside this namespace the name hides the socket call connect().
http_t* connect(uint16_t port) {
  return httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
}

// Used both as the HTTP target and as the tail of printer-uri, so the two name the same printer.
std::string resource(const std::string& printer) { return "/ipp/print/" + printer; }

}  // namespace

// The zeroed address has port 0, which lets the kernel choose a port. Closing the socket gives the
// number up again, so callers bind it straight away.
uint16_t free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  // bind() does not write the chosen port back into its argument; it has to be read from the
  // socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// May be called again after stop(): the program name and root stay the same, the port is new. If
// the server never answers, the child keeps running and pid_ stays set, so that stop() or the
// destructor ends it.
bool AppProcess::start(std::string* error, const std::vector<std::string>& options) {
  const fs::path real = k72test::build_dir() / "bin" / "k72-printer-app";
  if (!fs::exists(real)) {
    *error = real.string() + " is missing";
    return false;
  }
  program_ = root_ / ("k72pa-" + std::to_string(getpid()));
  std::error_code ec;
  // A second start() in the same test process finds its old link here, and create_symlink throws
  // on an existing name.
  fs::remove(program_, ec);
  fs::create_symlink(real, program_);
  port_ = free_port();
  std::vector<std::string> args = {program_.string(), "server", "-o", "server-port=" + std::to_string(port_),
                                   "-o", "log-file=" + log().string(), "-o", "log-level=debug"};
  for (const auto& o : options) {
    args.push_back("-o");
    args.push_back(o);
  }
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on. Both are built
  // before fork(), which leaves the child nothing to do but exec.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test. The parent reports the raw wait status, so 127 shows as 32512 (127 * 256).
    _exit(127);
  }
  // 400 pauses of 50 ms make 20 s; the time the probes take comes on top.
  for (int i = 0; i < 400; ++i) {
    int status = 0;
    // WNOHANG returns 0 while the child lives. Once it is reaped its pid may be reused, so pid_ is
    // cleared to keep stop() from signalling it.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *error = "k72-printer-app exited early (status " + std::to_string(status) + ")";
      return false;
    }
    // The connection is the cheap test and spares a sub-command while nothing listens. An open
    // port is not enough, as the tests also depend on sub-commands working.
    if (http_t* http = connect(port_)) {
      httpClose(http);
      if (run("printers").status == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "k72-printer-app does not answer on port " + std::to_string(port_);
  return false;
}

// Waits without a time limit for the server to end. A server ended by a signal also gives -1, so a
// result of 0 proves an orderly exit. Clearing pid_ makes a second call, or the destructor after
// it, do nothing.
int AppProcess::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Needs program_ from start(). The args reach the shell unquoted, so they may hold several words
// and the caller quotes what needs it. Error output is mixed into r.out, which is why tests can
// print it as the reason of a failure.
k72test::ProgramResult AppProcess::run(const std::string& args) const {
  k72test::ProgramResult r;
  const std::string cmd = quoted(program_) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string AppProcess::printer_uri(const std::string& printer) const {
  return "ipp://127.0.0.1:" + std::to_string(port_) + resource(printer);
}

bool PrinterState::has(const std::string& reason) const {
  for (const auto& r : reasons)
    if (r == reason) return true;
  return false;
}

// Gives nullopt without a connection or a successful answer. An attribute missing from the answer
// keeps its default, so state 0 means that the printer sent no job-state.
std::optional<JobState> job_state(uint16_t port, const std::string& printer, int job_id) {
  http_t* http = connect(port);
  if (!http) return std::nullopt;
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + resource(printer);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  // cupsDoRequest frees the request whether or not it succeeds; only the response is left to
  // delete, and ippDelete accepts null.
  ipp_t* resp = cupsDoRequest(http, req, resource(printer).c_str());
  std::optional<JobState> out;
  // The codes from 0 to successful-ok-conflicting-attributes are successes, so an answer that
  // ignored or replaced an attribute still counts.
  if (resp && ippGetStatusCode(resp) <= IPP_STATUS_OK_CONFLICTING) {
    JobState s;
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-state", IPP_TAG_ENUM)) s.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-state-message", IPP_TAG_TEXT))
      s.message = ippGetString(a, 0, nullptr);
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-impressions-completed", IPP_TAG_INTEGER))
      s.impressions_completed = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(resp, "copies", IPP_TAG_INTEGER)) s.copies = ippGetInteger(a, 0);
    out = s;
  }
  ippDelete(resp);
  httpClose(http);
  return out;
}

// Names no requested-attributes, so the printer chooses the full set. Lists keep the order of the
// answer, and one the printer left out stays empty; tests wait on an empty marker_levels for the
// supplies to become known.
std::optional<PrinterState> printer_state(uint16_t port, const std::string& printer) {
  http_t* http = connect(port);
  if (!http) return std::nullopt;
  ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + resource(printer);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ipp_t* resp = cupsDoRequest(http, req, resource(printer).c_str());
  std::optional<PrinterState> out;
  if (resp && ippGetStatusCode(resp) <= IPP_STATUS_OK_CONFLICTING) {
    PrinterState s;
    if (ipp_attribute_t* a = ippFindAttribute(resp, "printer-state", IPP_TAG_ENUM)) s.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(resp, "printer-state-reasons", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i) s.reasons.emplace_back(ippGetString(a, i, nullptr));
    if (ipp_attribute_t* a = ippFindAttribute(resp, "marker-levels", IPP_TAG_INTEGER))
      for (int i = 0; i < ippGetCount(a); ++i) s.marker_levels.push_back(ippGetInteger(a, i));
    // IPP_TAG_ZERO matches any value type, since media names may be sent as keywords or as names.
    if (ipp_attribute_t* a = ippFindAttribute(resp, "media-ready", IPP_TAG_ZERO))
      for (int i = 0; i < ippGetCount(a); ++i) s.media_ready.emplace_back(ippGetString(a, i, nullptr));
    out = s;
  }
  ippDelete(resp);
  httpClose(http);
  return out;
}

// An empty list means a printer without jobs, nullopt a failed request; a polling caller must keep
// the two apart.
std::optional<std::vector<JobState>> all_jobs(uint16_t port, const std::string& printer) {
  std::vector<JobState> out;
  http_t* http = connect(port);
  if (!http) return std::nullopt;
  ipp_t* req = ippNewRequest(IPP_OP_GET_JOBS);
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + resource(printer);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  // Without this list Get-Jobs answers with little more than the job ids. The count passed below
  // must match its length.
  const char* wanted[] = {"job-id", "job-state", "job-impressions-completed", "copies", "job-state-message"};
  ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
  ipp_t* resp = cupsDoRequest(http, req, resource(printer).c_str());
  const bool answered = resp && ippGetStatusCode(resp) <= IPP_STATUS_OK_CONFLICTING;
  if (answered) {
    JobState cur;
    bool in_job = false;
    // The response is one flat sequence: operation attributes, separator, job 1, separator, job 2.
    // The first separator stores nothing because in_job is still false; the next one stores job 1
    // and resets cur, so no value carries over to job 2.
    for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
      if (!ippGetName(a)) {  // a separator between jobs
        if (in_job) out.push_back(cur);
        cur = JobState{};
        in_job = false;
        continue;
      }
      if (ippGetGroupTag(a) != IPP_TAG_JOB) continue;
      in_job = true;
      const std::string name = ippGetName(a);
      if (name == "job-state") cur.state = ippGetInteger(a, 0);
      else if (name == "job-impressions-completed") cur.impressions_completed = ippGetInteger(a, 0);
      else if (name == "copies") cur.copies = ippGetInteger(a, 0);
      else if (name == "job-state-message") cur.message = ippGetString(a, 0, nullptr);
    }
    // No separator needs to follow the last job, so it is stored here.
    if (in_job) out.push_back(cur);
  }
  ippDelete(resp);
  httpClose(http);
  if (!answered) return std::nullopt;
  return out;
}

// Final states are canceled (7), aborted (8) and completed (9); pending (3) to stopped (6) keep it
// waiting. After the timeout the result may be an unfinished state, or nullopt if the last request
// failed, so callers check the state too.
std::optional<JobState> wait_job(uint16_t port, const std::string& printer, int job_id, int timeout_s) {
  std::optional<JobState> last;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  while (std::chrono::steady_clock::now() < until) {
    last = job_state(port, printer, job_id);
    if (last && last->state >= IPP_JSTATE_CANCELED) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return last;
}

// A null format leaves document-format out, and copies of 1 or less send no copies attribute.
// Operation attributes are added before job attributes because IPP sends the groups in that order.
int print_file(uint16_t port, const std::string& printer, const fs::path& file, const char* format,
               const std::vector<std::pair<std::string, std::string>>& keywords, int copies, std::string* error) {
  http_t* http = connect(port);
  if (!http) {
    *error = "no connection";
    return 0;
  }
  ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + resource(printer);
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "test");
  ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, file.filename().c_str());
  if (format) ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  if (copies > 1) ippAddInteger(req, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies);
  for (const auto& [name, value] : keywords)
    ippAddString(req, IPP_TAG_JOB, IPP_TAG_KEYWORD, name.c_str(), nullptr, value.c_str());
  ipp_t* resp = cupsDoFileRequest(http, req, resource(printer).c_str(), file.c_str());
  int id = 0;
  if (resp && ippGetStatusCode(resp) <= IPP_STATUS_OK_CONFLICTING) {
    if (ipp_attribute_t* a = ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER)) id = ippGetInteger(a, 0);
  } else {
    *error = std::string("Print-Job: ") + ippErrorString(resp ? ippGetStatusCode(resp) : cupsLastError()) + " " +
             cupsLastErrorString();
  }
  ippDelete(resp);
  httpClose(http);
  return id;
}

// A null form means GET, otherwise POST with a body the caller has already URL-encoded. The status
// stays 0 when connecting or sending fails, which no HTTP answer can have.
HttpAnswer http_request(uint16_t port, const std::string& path, const std::string* form) {
  HttpAnswer out;
  http_t* http = connect(port);
  if (!http) return out;
  httpClearFields(http);
  if (form) {
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/x-www-form-urlencoded");
    // The length goes out with the headers, so it must be set before httpPost.
    httpSetLength(http, form->size());
    if (httpPost(http, path.c_str()) || httpWrite2(http, form->data(), form->size()) < 0) {
      httpClose(http);
      return out;
    }
  } else if (httpGet(http, path.c_str())) {
    httpClose(http);
    return out;
  }
  http_status_t status;
  // CONTINUE comes back while header lines are still arriving; the first other value is the real
  // status, and the body can be read after it.
  while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {}
  out.status = status;
  char buf[8192];
  ssize_t n;
  while ((n = httpRead2(http, buf, sizeof buf)) > 0) out.body.append(buf, static_cast<size_t>(n));
  httpClose(http);
  return out;
}

// Cairo measures PDF pages in points: 120 mm / 25.4 * 72 is about 340 points. The square leaves a
// tenth of the page free on each side, and its colour alternates so that neighbouring pages
// differ.
bool write_pdf(const fs::path& file, int pages, double size_mm) {
  const double pt = size_mm / 25.4 * 72.0;
  cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), pt, pt);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < pages; ++i) {
    cairo_set_source_rgb(cr, i % 2 ? 0.1 : 0.9, 0.3, i % 2 ? 0.8 : 0.2);
    cairo_rectangle(cr, pt * 0.1, pt * 0.1, pt * 0.8, pt * 0.8);
    cairo_fill(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the PDF, so the status is read after it to include write errors,
  // and before the surface is released.
  cairo_surface_finish(s);
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

bool PrinterRoot::start(std::string* error, const fs::path& scenario) {
  WCHAR path[MAX_PATH];
  // Called for CSIDL_FLAG_CREATE, which makes the folders exist before the colour package is
  // installed; the returned path is not used.
  for (int folder : {CSIDL_COMMON_APPDATA, CSIDL_PROGRAM_FILES})
    SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, 0, path);
  auto pack = k72test::run("k72ctl", "colorpack install");
  if (pack.status != 0) {
    *error = pack.out;
    return false;
  }
  emulator_.emplace();
  if (!emulator_->start(root_.path() / "emu.sock", root_.path() / "emu-state", scenario, error)) return false;
  if (!spooler_.start(error)) return false;
  // The queue refers to USB001, so the port is added first. Both results are checked together and
  // both outputs go into the error.
  auto port = k72test::run("k72ctl", "port add USB001 --socket " + quoted(root_.path() / "emu.sock"));
  auto queue = k72test::run("k72ctl", std::string("printer add ") + kQueue + " --port USB001 --monitor vorn_dralo_mn");
  if (port.status != 0 || queue.status != 0) {
    *error = port.out + queue.out;
    return false;
  }
  return true;
}

// The old emulator is destroyed before the new one starts on the same socket path and state
// folder. Tests therefore compare counts with those from before a restart.
bool PrinterRoot::restart_emulator(const fs::path& scenario, std::string* error) {
  emulator_.reset();
  emulator_.emplace();
  return emulator_->start(root_.path() / "emu.sock", root_.path() / "emu-state", scenario, error);
}

// A missing prints folder sets ec and counts as 0.
size_t PrinterRoot::print_count() const {
  // Pictures still being written count once they are complete.
  (void)k72test::EmulatorProcess::wait_for_pictures(root_.path() / "emu-state");
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(prints(), ec))
    if (e.path().extension() == ".png") ++n;
  return n;
}

// rfind with position 0 can match only at the start of a line. A log that does not exist yet
// counts as 0.
size_t PrinterRoot::commands(const std::string& text) const {
  std::ifstream in(root_.path() / "emu-state" / "commands.log");
  size_t n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(text, 0) == 0) ++n;
  return n;
}

// Gives nullopt for an unknown queue, a missing value or one that is not a REG_DWORD, so a test
// can tell an absent setting from a stored 0.
std::optional<uint32_t> PrinterRoot::queue_dword(const std::string& name) const {
  std::u16string q = k72::to_utf16(kQueue), n = k72::to_utf16(name);
  HANDLE h = nullptr;
  if (!OpenPrinterW(q.data(), &h, nullptr)) return std::nullopt;
  DWORD type = 0, value = 0, got = 0;
  const DWORD r = GetPrinterDataW(h, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &got);
  ClosePrinter(h);
  if (r != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

bool PrinterRoot::pause_queue(bool paused) const {
  std::u16string q = k72::to_utf16(kQueue);
  // Pausing is an administrative action, so the handle must be opened with full access; level 0
  // with a null buffer makes SetPrinterW carry out just the command.
  PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  if (!OpenPrinterW(q.data(), &h, &all)) return false;
  const BOOL ok = SetPrinterW(h, 0, nullptr, paused ? PRINTER_CONTROL_PAUSE : PRINTER_CONTROL_RESUME);
  ClosePrinter(h);
  return ok != 0;
}

}  // namespace k72apptest
