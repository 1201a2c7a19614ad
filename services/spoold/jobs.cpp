// Documents and jobs: spooling, direct printing, job records and controls,
// and the job files that carry queued jobs over a restart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "k72/clock.h"
#include "k72/strings.h"
#include "datatypes.h"
#include "service.h"
#include "spool_files.h"
#include "win/winspool.h"

namespace k72::spoold {
namespace {

// Takes documents in, queues them, and keeps their state until they are printed or cancelled. A
// session runs start_doc, pages and writes, then end_doc or abort_doc; its Job is shared with
// jobs_ and the printer's queue. Spooled data goes to a file with a job file beside it, which
// load_jobs reads after a restart, while direct data goes straight to a channel or the client's
// descriptor. lock_ guards the shared state and is let go around slow writes and channel calls;
// changed_ wakes those waiting for a change. Submission times use the wall clock, so they still
// hold after a restart.
uint64_t now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

// Job-file text: one "key=value" per line; '%', CR and LF in values escaped.
std::string escape(const std::string& s) {
  // The percent sign is escaped along with the line ends so that unescape can tell its own marks
  // from text: "50%" and a line feed become "50%25%0A". A raw line feed would start a new line in
  // the job file.
  std::string out;
  for (char c : s) {
    if (c == '%') out += "%25";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

// Returns -1 for anything but a hex digit, so the caller can tell a bad digit from the value 0.
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    // A mark counts only with two hex digits behind it; otherwise the percent sign is kept as
    // text. In "%0A" the digits give 0 * 16 + 10, a line feed, while "5%" comes back unchanged.
    if (s[i] == '%' && i + 2 < s.size() && (hi = hex(s[i + 1])) >= 0 && (lo = hex(s[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The name has no ".job" ending, so the scan in load_jobs passes over it.
constexpr const char* kNextIdFile = "next-id";

std::u16string interrupted_text(uint32_t printed) {
  return u"interrupted after page " + k72::to_utf16(std::to_string(printed)) +
         u" when the spooler stopped: restart or cancel it";
}

}  // namespace

// Runs when the last holder lets go. A write under way has its own reference, so the descriptors
// stay open under it. Code that closes one earlier has to set it to -1, or it would be closed
// twice here.
Job::~Job() {
  if (output_fd >= 0) ::close(output_fd);
  if (spool_fd >= 0) ::close(spool_fd);
}

// Worked out from the flags at each call, so there is no stored status to keep in step. Several
// bits can be set at once, such as paused and spooling.
uint32_t Job::status() const {
  uint32_t s = 0;
  if (paused) s |= JOB_STATUS_PAUSED;
  // Three causes share the one error bit; for an interrupted or blocked job from an earlier run,
  // status_text says which it is.
  if (error || blocked || interrupted) s |= JOB_STATUS_ERROR;
  if (deleting) s |= JOB_STATUS_DELETING;
  if (spooling && !direct) s |= JOB_STATUS_SPOOLING;
  if (printing) s |= JOB_STATUS_PRINTING;
  if (awaiting_eject) s |= JOB_STATUS_PRINTED;
  if (restart) s |= JOB_STATUS_RESTART;
  return s;
}

uint32_t Job::pages_printed() const {
  // A known number wins over counting. load_jobs sets it for an interrupted job, whose progress is
  // known only from its job file.
  if (pages_sent) return *pages_sent;
  // A page counts once all its bytes are sent: with page ends 100, 250 and 400 and 250 bytes sent,
  // two are printed. An end at 0 belongs to a page without data and is left out.
  return static_cast<uint32_t>(std::count_if(page_ends.begin(), page_ends.end(),
                                             [&](uint64_t end) { return end <= sent && end > 0; }));
}

// Data and job file share the id as their name, such as 7.spl and 7.job, so either can be found
// from the id alone.
std::filesystem::path Service::spool_file(uint32_t id) const {
  return spool_dir_ / (std::to_string(id) + ".spl");
}

std::filesystem::path Service::meta_file(uint32_t id) const {
  return spool_dir_ / (std::to_string(id) + ".job");
}

// The caller holds lock_. The returned pointer keeps the job alive even if it leaves the table
// later.
std::shared_ptr<Job> Service::find_job(uint32_t id) {
  auto it = jobs_.find(id);
  return it == jobs_.end() ? nullptr : it->second;
}

// Hands out the current number and stores the one after it: with 12 current, the file gets 13 and
// the caller 12. If the file cannot be written, the counter stays put and no id is given.
uint32_t Service::new_job_id(uint32_t& id) {
  uint32_t next = next_job_id_ + 1;
  // After 4294967295 the counter wraps to 0, which is skipped, so numbering goes on at 1.
  if (next == 0) next = 1;
  // Kept before the id is handed out, so that no id comes back after a
  // restart; a disk that refuses it refuses the job.
  if (!replace_file(spool_dir_, kNextIdFile, std::to_string(next) + "\n")) return ERROR_DISK_FULL;
  id = next_job_id_;
  next_job_id_ = next;
  return ERROR_SUCCESS;
}

// Writes the whole job file from the job's present state. A failure is only logged: the job goes
// on, but a restart may find an older state or none.
void Service::save_job(const Job& j) {
  if (j.direct) return;  // nothing spooled, nothing to carry over
  std::ostringstream out;
  out << "id=" << j.id << "\n"
      << "printer=" << escape(k72::to_utf8(j.printer)) << "\n"
      << "document=" << escape(k72::to_utf8(j.document)) << "\n"
      << "user=" << escape(k72::to_utf8(j.user)) << "\n"
      << "machine=" << escape(k72::to_utf8(j.machine)) << "\n"
      << "datatype=" << escape(k72::to_utf8(j.datatype)) << "\n"
      << "uid=" << j.uid << "\n"
      << "output=" << escape(j.output_path) << "\n"
      << "submitted=" << j.submitted_ms << "\n"
      << "size=" << j.size << "\n"
      << "pages=" << j.pages << "\n"
      << "page_ends=";
  for (size_t i = 0; i < j.page_ends.size(); ++i) out << (i ? "," : "") << j.page_ends[i];
  // The first state that fits wins, so a job still spooling is saved as such even if it has
  // started printing. load_jobs keeps "queued" and "printing" and drops the rest.
  out << "\n"
      << "state="
      << (j.spooling ? "spooling" : j.awaiting_eject ? "sent" : j.started || j.interrupted ? "printing" : "queued")
      << "\n"
      << "printed=" << j.pages_printed() << "\n"
      << "paused=" << (j.paused ? 1 : 0) << "\n";
  // Rewritten at every page: whole after a kill, not synced each time.
  if (!replace_file(spool_dir_, meta_file(j.id).filename().string(), out.str(), false))
    std::fprintf(stderr, "k72spoold: cannot keep job %u: %s\n", j.id, std::strerror(errno));
}

void Service::load_jobs() {
  std::error_code ec;
  if (auto text = read_own_file(spool_dir_ / kNextIdFile)) {
    std::istringstream in(*text);
    uint64_t next = 0;
    // Read as 64 bits so that a number too large is noticed: 4294967296 is refused here, where a
    // plain cast would make it 0.
    if (in >> next && next > 0 && next <= UINT32_MAX) next_job_id_ = static_cast<uint32_t>(next);
  }
  std::vector<std::shared_ptr<Job>> found;
  for (auto& entry : std::filesystem::directory_iterator(spool_dir_, ec)) {
    if (entry.path().extension() != ".job") continue;
    // Only a job file the service wrote itself says whose job it is and
    // where it goes.
    auto text = read_own_file(entry.path());
    if (!text) {
      std::fprintf(stderr, "k72spoold: %s was not written by this service; ignored\n", entry.path().c_str());
      continue;
    }
    std::istringstream in(*text);
    std::map<std::string, std::string> kv;
    std::string line;
    while (std::getline(in, line)) {
      // Split at the first equals sign, so a value may contain more of them.
      auto eq = line.find('=');
      if (eq != std::string::npos) kv[line.substr(0, eq)] = unescape(line.substr(eq + 1));
    }
    auto job = std::make_shared<Job>();
    try {
      // Keys read with at() are required, and a missing one throws, as does text where a number
      // belongs; both end in the catch below. Keys read with [] may be missing and then give an
      // empty string.
      job->id = static_cast<uint32_t>(std::stoul(kv.at("id")));
      job->printer = k72::to_utf16(kv.at("printer"));
      job->document = k72::to_utf16(kv["document"]);
      job->user = k72::to_utf16(kv["user"]);
      job->machine = k72::to_utf16(kv["machine"]);
      job->datatype = k72::to_utf16(kv["datatype"]);
      job->uid = static_cast<uid_t>(std::stoul(kv.at("uid")));
      job->output_path = kv["output"];
      job->submitted_ms = std::stoull(kv.at("submitted"));
      job->pages = static_cast<uint32_t>(std::stoul(kv.at("pages")));
      std::istringstream ends(kv["page_ends"]);
      for (std::string e; std::getline(ends, e, ',');)
        if (!e.empty()) job->page_ends.push_back(std::stoull(e));
      job->paused = kv["paused"] == "1";
    } catch (...) {
      continue;  // a damaged job file: its job cannot be trusted
    }
    std::string state = kv["state"];
    // No client is connected to a job from an earlier run, so nothing is still being added to it.
    job->spooling = false;
    struct stat data {};
    // Opened just to learn whether the data is there and how long it is; the descriptor is closed
    // again at once.
    int data_fd = open_spool_file(spool_file(job->id));
    bool have_data = data_fd >= 0 && ::fstat(data_fd, &data) == 0;
    if (data_fd >= 0) ::close(data_fd);
    // The printers have to be loaded before the jobs: a job whose printer is not found is deleted
    // together with its data.
    Printer* p = find_printer(job->printer);
    // A job still spooling lost its client; a sent one was finished by the
    // printer; a job without its printer or data cannot print.
    if ((state != "queued" && state != "printing") || !p || !have_data) {
      std::filesystem::remove(spool_file(job->id), ec);
      std::filesystem::remove(entry.path(), ec);
      continue;
    }
    // The length comes from the data file itself, not from the job file's "size" line, as the two
    // are written at different times.
    job->size = static_cast<uint64_t>(data.st_size);
    if (state == "printing") {
      // It was being sent when the service went: part of it may be on a
      // disc already. It waits for its user to restart or cancel it.
      uint32_t printed = 0;
      try {
        printed = static_cast<uint32_t>(std::stoul(kv["printed"]));
      } catch (...) {
      }
      job->interrupted = true;
      // Makes pages_printed() answer with the saved number. A restart through set_job clears it
      // again.
      job->pages_sent = printed;
      job->status_text = interrupted_text(printed);
    }
    if (!job->output_path.empty()) {
      // The output file was opened by its client when the job began; the
      // service never opens it by its name, which may lead elsewhere now.
      job->blocked = true;
      // For a job that was also interrupted, this text replaces the earlier one.
      job->status_text = kOutputLostText;
    }
    // Covers a lost or outdated number file: with jobs 5 and 9 kept, the next id is at least 10.
    next_job_id_ = std::max(next_job_id_, job->id + 1);
    found.push_back(job);
  }
  // A directory lists its files in no set order. Sorting by id brings the queues back into the
  // order in which the ids were given out.
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a->id < b->id; });
  for (auto& job : found) {
    jobs_[job->id] = job;
    // The printer was found for this job above, so the pointer is not null here.
    find_printer(job->printer)->queue.push_back(job->id);
  }
}

JobRec Service::job_record(const Job& j, uint32_t position) const {
  JobRec r;
  r.id = j.id;
  r.printer = j.printer;
  r.machine = j.machine;
  r.user = j.user;
  r.document = j.document;
  r.datatype = j.datatype;
  r.status = j.status();
  if (!j.status_text.empty()) r.status_text = j.status_text;
  r.priority = 1;
  // Counted from 1 for a job in the queue; finish_job passes 0 for one that has left it.
  r.position = position;
  r.total_pages = j.pages;
  r.pages_printed = j.pages_printed();
  r.submitted_ms = j.submitted_ms;
  r.size = j.size;
  return r;
}

// The caller holds lock_ and a job pointer of its own: the erase below drops the table's
// reference, which may not be the last. With forget set, no record of the job stays, as for a
// direct document whose port could not be had.
void Service::finish_job(const std::shared_ptr<Job>& job, bool forget) {
  if (auto it = printers_.find(k72::fold_case(job->printer)); it != printers_.end()) {
    auto& q = it->second->queue;
    q.erase(std::remove(q.begin(), q.end(), job->id), q.end());
  }
  jobs_.erase(job->id);
  if (!forget) {
    FinishedJob done{job_record(*job, 0), k72::platform_ms()};
    // The flags describe a live job, so the final status is put in by hand: deleted if it was
    // cancelled, otherwise printed and complete.
    done.rec.status = job->deleting ? JOB_STATUS_DELETED : JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE;
    // One record per id, so that a lookup cannot meet an older job that had the same number.
    std::erase_if(finished_, [&](const FinishedJob& f) { return f.rec.id == job->id; });
    finished_.push_back(std::move(done));
    drop_old_finished();
  }
  std::error_code ec;
  std::filesystem::remove(spool_file(job->id), ec);
  std::filesystem::remove(meta_file(job->id), ec);
  changed_.notify_all();
}

void Service::drop_old_finished() {
  const uint64_t now = k72::platform_ms();
  const uint64_t keep = k72::at_least_real_ms(kFinishedKeepMs, kFinishedKeepRealFloorMs);
  // Records are added at the back, so the oldest is in front and the loop can stop at the first
  // one that is neither surplus nor too old.
  while (!finished_.empty() &&
         (finished_.size() > kFinishedKeepCount || now - finished_.front().finished_ms > keep))
    finished_.pop_front();
}

// The pointer leads into finished_ and holds only until records are dropped again, so the caller
// copies the record while it still has lock_.
const FinishedJob* Service::find_finished(const std::u16string& printer, uint32_t id) {
  drop_old_finished();
  auto it = std::find_if(finished_.begin(), finished_.end(), [&](const FinishedJob& f) {
    return f.rec.id == id && k72::equal_nocase(f.rec.printer, printer);
  });
  return it == finished_.end() ? nullptr : &*it;
}

// Everything that can refuse a spooled document comes before the job enters jobs_ and the queue,
// so an early return needs no undoing: the Job's destructor closes its descriptors, and at most an
// id is used up. A direct document is queued first and taken back with finish_job if its port
// cannot be had.
uint32_t Service::start_doc(Session& s, const std::u16string& doc, const std::optional<std::u16string>& output,
                            const std::optional<std::u16string>& datatype, int output_fd, uint32_t& job_id) {
  std::unique_lock guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  if (!(s.granted & PRINTER_ACCESS_USE)) return ERROR_ACCESS_DENIED;
  // One document at a time per session; the job is cleared by end_doc, abort_doc or a failed
  // start.
  if (s.job) return ERROR_INVALID_PRINTER_STATE;
  if (output && output_fd < 0) return ERROR_INVALID_PARAMETER;
  auto job = std::make_shared<Job>();
  // The first type that is not empty wins: the call's, the session's, the printer's, then RAW. A
  // call with an empty string on a session set to "TEXT" thus gets "TEXT".
  job->datatype = datatype && !datatype->empty() ? *datatype : !s.datatype.empty() ? s.datatype : p->rec.datatype;
  if (job->datatype.empty()) job->datatype = u"RAW";
  // Raw data goes to the port as it is; other types need their processor.
  if (!is_raw_datatype(job->datatype) && !find_datatype(job->datatype)) return ERROR_INVALID_DATATYPE;
  // Only raw data goes straight to the port on a direct-printing queue; a
  // rendered job is always spooled and played through the driver, which
  // decides what the printer gets (and may refuse).
  job->direct = (p->rec.attributes & PRINTER_ATTRIBUTE_DIRECT) != 0 && is_raw_datatype(job->datatype);
  // A document that spools needs room in its user's quota.
  if (!job->direct)
    if (uint32_t err = check_quota(s.uid, 0)) return err;
  if (uint32_t err = new_job_id(job->id)) return err;
  job->printer = p->rec.name;
  job->document = doc;
  job->user = k72::to_utf16(s.user);
  job->machine = u"localhost";
  job->uid = s.uid;
  job->submitted_ms = now_ms();
  if (output) {
    job->output_path = k72::to_utf8(*output);
    // The job keeps its own duplicate, so the caller can close the one it received without cutting
    // off the document.
    job->output_fd = ::dup(output_fd);
  }
  if (!job->direct) {
    job->spool_fd = create_spool_file(spool_file(job->id));
    if (job->spool_fd < 0) return ERROR_DISK_FULL;
    save_job(*job);
  }
  jobs_[job->id] = job;
  p->queue.push_back(job->id);
  s.job = job;
  job_id = job->id;
  if (!job->direct) {
    // Unlocked before the wake-up, so that a woken thread can take lock_ at once.
    guard.unlock();
    changed_.notify_all();
    return ERROR_SUCCESS;
  }

  // Direct: the port belongs to this document from now to its end.
  job->spooling = false;
  job->active = true;
  // The data goes to the client's own file, so no channel has to be acquired.
  if (job->output_fd >= 0) {
    job->printing = true;
    job->idle_since_ms = k72::platform_ms();
    guard.unlock();
    changed_.notify_all();
    return ERROR_SUCCESS;
  }
  auto channel = channel_for(p->rec);
  guard.unlock();
  // The port may be busy with another document, so lock_ is not held here. The stop flag is passed
  // so that a stopping service does not leave this call waiting.
  bool ok = channel->acquire(&stop_flag_, job->uid);
  if (ok && !channel->start_doc(job->printer, job->id, job->document, job->datatype)) {
    // Fetched before release(), which could overwrite the last error.
    uint32_t err = GetLastError();
    channel->release();
    guard.lock();
    s.job.reset();
    finish_job(job, true);
    return err ? err : ERROR_GEN_FAILURE;
  }
  guard.lock();
  if (!ok) {
    s.job.reset();
    finish_job(job, true);
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  job->printing = true;
  job->idle_since_ms = k72::platform_ms();
  // Set only once the channel is held and its document begun, because end_direct ends and releases
  // whatever it finds here.
  job->direct_channel = channel;
  guard.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

uint32_t Service::start_page(Session& s) {
  std::lock_guard guard(lock_);
  if (!s.job) return ERROR_SPL_NO_STARTDOC;
  // Counted when the page begins, while its end is noted in end_page, so the count is one ahead
  // while a page is open.
  ++s.job->pages;
  if (!s.job->direct) save_job(*s.job);
  return ERROR_SUCCESS;
}

uint32_t Service::end_page(Session& s) {
  std::lock_guard guard(lock_);
  if (!s.job) return ERROR_SPL_NO_STARTDOC;
  // The end is the number of bytes taken so far: pages of 100 and 150 bytes give 100 and 250.
  // pages_printed() compares these with the bytes sent.
  s.job->page_ends.push_back(s.job->size);
  if (!s.job->direct) save_job(*s.job);
  changed_.notify_all();
  return ERROR_SUCCESS;
}

uint32_t Service::write(Session& s, const std::vector<uint8_t>& data, uint32_t& written) {
  written = 0;
  std::unique_lock guard(lock_);
  // The session's pointer is copied, as the job has to outlive the stretch below where lock_ is
  // not held.
  auto job = s.job;
  if (!job) return ERROR_SPL_NO_STARTDOC;
  // This is how a client learns of a cancel made through set_job while it is still sending.
  if (job->deleting) return ERROR_PRINT_CANCELLED;
  // Bytes that would pass the user's spool quota are refused whole.
  if (!job->direct)
    if (uint32_t err = check_quota(job->uid, data.size())) return err;
  auto channel = job->direct_channel;
  // Under way: counted in the quota, and the document is not idle.
  ++job->transfers;
  // The bytes are reserved before lock_ is let go; otherwise several writes at once could each
  // pass the quota check on the same free room.
  if (!job->direct) job->incoming += data.size();
  guard.unlock();
  uint32_t err = ERROR_SUCCESS;
  if (!job->direct || job->output_fd >= 0) {
    int fd = job->direct ? job->output_fd : job->spool_fd;
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      // A signal that interrupts the write is no failure, and a short write goes on from where it
      // stopped.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = ERROR_DISK_FULL;
        break;
      }
      done += static_cast<size_t>(n);
    }
    written = static_cast<uint32_t>(done);
  } else if (!channel->write(data.data(), static_cast<uint32_t>(data.size()), &written)) {
    err = GetLastError();
    if (!err) err = ERROR_WRITE_FAULT;
  }
  guard.lock();
  --job->transfers;
  // The reservation is taken back whole, and what really arrived moves into size. If 600 of 1000
  // bytes were written, incoming falls by 1000 and size grows by 600.
  if (!job->direct) job->incoming -= data.size();
  job->size += written;
  // Direct data is at its target once written, so sent and size go together.
  if (job->direct) job->sent = job->size;
  // A write that moved nothing does not count as a sign of life.
  if (written > 0) job->idle_since_ms = k72::platform_ms();
  guard.unlock();
  changed_.notify_all();
  return err;
}

uint32_t Service::read(Session& s, uint32_t max, std::vector<uint8_t>& out) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard guard(lock_);
    if (!s.opened || s.kind == spool::HandleKind::Server) return ERROR_INVALID_HANDLE;
    Printer* p = s.printer.empty() ? nullptr : find_printer(s.printer);
    if (s.kind == spool::HandleKind::PortRead) {
      if (!ports_.count(k72::fold_case(s.port))) return ERROR_UNKNOWN_PORT;
      spool::PrinterRec on_port;
      on_port.port = s.port;
      // The printer's monitor is taken over only if the printer is on this very port, so that
      // channel_for sees the same port and monitor as it does for that printer's documents.
      if (p && k72::equal_nocase(p->rec.port, s.port)) on_port.monitor = p->rec.monitor;
      channel = channel_for(on_port);
    } else {
      if (!p) return ERROR_INVALID_PRINTER_NAME;
      channel = channel_for(p->rec);
    }
    // The printer's replies belong to the document on the port: another
    // user's reads would take them from it.
    if (!s.admin && !reads_allowed(s.uid, channel->port())) return ERROR_ACCESS_DENIED;
  }
  // Limits the buffer to one chunk, whatever size was asked for. The read runs without lock_, as a
  // printer may take its time to answer.
  out.resize(std::min<uint32_t>(max, spool::kMaxWriteChunk));
  uint32_t got = 0;
  if (!channel->read(out.data(), static_cast<uint32_t>(out.size()), &got)) {
    uint32_t err = GetLastError();
    return err ? err : ERROR_READ_FAULT;
  }
  out.resize(got);
  return ERROR_SUCCESS;
}

// Several channels can name the same port, so all are looked at. One held by another user refuses
// at once; otherwise at least one has to be held by this user, so a port that nobody holds is
// refused too.
bool Service::reads_allowed(uid_t uid, const std::u16string& port) {
  bool own = false;
  for (auto& [key, c] : channels_) {
    if (!k72::equal_nocase(c->port(), port)) continue;
    if (auto holder = c->holder()) {
      if (*holder != uid) return false;
      own = true;
    }
  }
  return own;
}

// Entered and left with the lock held, but open in between, so callers have to check the job's
// flags again afterwards. The channel is moved out first, which makes a second call harmless.
void Service::end_direct(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock) {
  auto channel = std::move(job->direct_channel);
  job->active = false;
  job->printing = false;
  if (!channel) return;
  // The monitor's report comes back through set_job, which takes lock_ itself; holding it here
  // would block both for good.
  lock.unlock();
  channel->end_doc();  // a language monitor reports the job's end from here
  channel->release();
  lock.lock();
}

uint32_t Service::end_doc(Session& s) {
  std::unique_lock guard(lock_);
  auto job = s.job;
  if (!job) return ERROR_SPL_NO_STARTDOC;
  if (job->direct) {
    // Asked before end_direct, which takes the channel out of the job.
    bool monitored = job->direct_channel && !job->direct_channel->monitor().empty();
    end_direct(job, guard);
    s.job.reset();
    // With a monitor the job stays until the last page is reported out. If that report came during
    // end_direct, or the job was cancelled, it is finished right here.
    if (monitored && !job->ejected && !job->deleting) {
      job->awaiting_eject = true;
    } else {
      finish_job(job);
    }
    return ERROR_SUCCESS;
  }
  ::close(job->spool_fd);
  job->spool_fd = -1;
  job->spooling = false;
  s.job.reset();
  // A cancel during spooling left the job standing for its writer, and that ends now. If it is
  // being printed already, the deleting flag is left for the sending side.
  if (job->deleting && !job->active) {
    finish_job(job);
  } else {
    save_job(*job);
  }
  guard.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

uint32_t Service::abort_doc(Session& s) {
  std::unique_lock guard(lock_);
  auto job = s.job;
  if (!job) return ERROR_SPL_NO_STARTDOC;
  // Set first, so that finish_job records the job as deleted rather than printed.
  job->deleting = true;
  if (job->direct) {
    end_direct(job, guard);
  } else {
    ::close(job->spool_fd);
    job->spool_fd = -1;
    job->spooling = false;
  }
  s.job.reset();
  // A job that is already being sent is not taken away here; its deleting flag stays set.
  if (!job->active) finish_job(job);
  guard.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

// Without an open document there is nothing to do. A clean close finishes the document; otherwise
// the client went away midway, and a part of a document is not worth printing.
void Service::close_session(Session& s, bool clean) {
  if (!s.job) return;
  if (clean) {
    end_doc(s);
  } else {
    abort_doc(s);
  }
}

uint32_t Service::get_job(Session& s, uint32_t id, JobRec& out) {
  std::lock_guard guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  auto it = std::find(p->queue.begin(), p->queue.end(), id);
  auto job = find_job(id);
  if (it != p->queue.end() && job) {
    // The position is the index in the queue plus one, so the job in front has position 1.
    out = job_record(*job, static_cast<uint32_t>(it - p->queue.begin()) + 1);
    return ERROR_SUCCESS;
  }
  // A client may ask about a job shortly after it is done, so the kept records are searched next,
  // for the same printer only.
  if (const FinishedJob* done = find_finished(p->rec.name, id)) {
    out = done->rec;
    return ERROR_SUCCESS;
  }
  return ERROR_INVALID_PARAMETER;
}

uint32_t Service::enum_jobs(Session& s, uint32_t first, uint32_t count, std::vector<JobRec>& out) {
  std::lock_guard guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  // first counts from 0, positions from 1: first 2 and count 2 in a queue of five give positions 3
  // and 4. A start beyond the end gives an empty list and no error.
  for (uint32_t i = first; i < p->queue.size() && out.size() < count; ++i)
    if (auto job = find_job(p->queue[i])) out.push_back(job_record(*job, i + 1));
  return ERROR_SUCCESS;
}

uint32_t Service::set_job(Session& s, uint32_t id, uint32_t command) {
  std::unique_lock guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  auto job = find_job(id);
  // The job has to be in this handle's own queue, as the access checked below was granted for this
  // printer and not for others.
  if (!job || std::find(p->queue.begin(), p->queue.end(), id) == p->queue.end()) return ERROR_INVALID_PARAMETER;
  if (command == JOB_CONTROL_LAST_PAGE_EJECTED || command == JOB_CONTROL_SENT_TO_PRINTER) {
    // Reported by the language monitor, which runs inside this service.
    if (s.uid != service_uid_ && s.uid != 0) return ERROR_ACCESS_DENIED;
  } else if (!(s.granted & PRINTER_ACCESS_ADMINISTER) && s.uid != job->uid) {
    return ERROR_ACCESS_DENIED;
  }
  switch (command) {
    case 0:
      return ERROR_SUCCESS;
    case JOB_CONTROL_PAUSE:
      job->paused = true;
      break;
    case JOB_CONTROL_RESUME:
      job->paused = false;
      break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      job->deleting = true;
      // With no one writing or sending, the job can go at once. Otherwise just the flag is set:
      // write then refuses more data, and the job is finished when its user is done with it.
      if (!job->active && !job->spooling) {
        finish_job(job);
        return ERROR_SUCCESS;
      }
      break;
    case JOB_CONTROL_RESTART:
      // What a restart needs depends on where the job is: one interrupted by a stop becomes an
      // ordinary waiting job, one being sent is flagged for its sender, and one waiting for its
      // last page is set back to byte 0.
      if (job->interrupted) {
        // From its start, as its user asked.
        job->interrupted = job->started = false;
        job->pages_sent.reset();
        job->status_text.clear();
      } else if (job->active) {
        job->restart = true;
      } else if (job->awaiting_eject) {
        job->awaiting_eject = false;
        job->sent = 0;
      }
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
      return ERROR_SUCCESS;
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      // Remembered even if the job is not waiting yet, since the report can come before end_doc
      // has got that far.
      job->ejected = true;
      if (job->awaiting_eject) {
        finish_job(job);
        return ERROR_SUCCESS;
      }
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  // Keeps a pause or restart over a stop of the service. The commands that finished the job have
  // returned before this, so its job file is not written again.
  save_job(*job);
  guard.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

}  // namespace k72::spoold
