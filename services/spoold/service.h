// The state of the spooler service: queues, their jobs, ports and the
// channels to them, and every operation a client request asks for. One lock
// guards the state; port I/O always runs outside it.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "datatypes.h"
#include "k72/clock.h"
#include "k72/spool_protocol.h"
#include "k72/spooler.h"
#include "store.h"

namespace k72::spoold {

using spool::FormRec;
using spool::JobRec;

struct Job {
  uint32_t id = 0;
  std::u16string printer, document, user, machine, datatype;
  uid_t uid = 0;
  std::string output_path;  // empty: the job goes to the printer's port
  int output_fd = -1;       // the open output file the client handed over
  int spool_fd = -1;        // the spool file, open for appending while spooling
  uint64_t submitted_ms = 0;
  uint64_t size = 0;                 // bytes spooled
  uint64_t sent = 0;                 // bytes written to the port
  std::vector<uint64_t> page_ends;   // spool offset at each EndPagePrinter
  uint32_t pages = 0;                // StartPagePrinter calls
  bool direct = false;               // written to the port as it comes
  bool spooling = true, paused = false, deleting = false, printing = false, error = false;
  bool restart = false;
  bool active = false;   // a despooler or a direct document owns it
  bool blocked = false;  // cannot print (its output file could not be reopened)
  bool awaiting_eject = false;  // all bytes sent; the language monitor reports the end
  // Bytes of this job reached the printer: a restart of the service does
  // not send it again by itself (it may have printed part of it).
  bool started = false;
  bool interrupted = false;  // found started at a restart: waits for a restart or cancel
  bool ejected = false;
  std::u16string status_text;  // why the job failed, shown in its record
  std::optional<uint32_t> pages_sent;  // counted by a data-type processor
  std::shared_ptr<Channel> direct_channel;  // held while a direct document is open
  // The idle limit: platform time the document's data last moved (from its
  // client into the service, or to the port), and transfers under way now.
  uint64_t idle_since_ms = 0;
  uint32_t transfers = 0;
  // The despooler has played all that is spooled and waits for more: only
  // then does the printer wait on the client (the driver's own work on a
  // page is not the client's idleness).
  bool awaiting_data = false;
  uint64_t incoming = 0;  // bytes of client writes on their way into the spool file
  ~Job();
  uint32_t status() const;
  uint32_t pages_printed() const;
  // Its client still has the document open (it may write more).
  bool held_by_client() const { return direct ? active : spooling; }
};

// The last record of a job that has left its queue, kept a while so that
// GetJob can still tell how it ended (EnumJobs lists only the queue).
struct FinishedJob {
  JobRec rec;                // status JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, or JOB_STATUS_DELETED
  uint64_t finished_ms = 0;  // platform clock
};

struct Printer {
  spool::PrinterRec rec;
  std::deque<uint32_t> queue;  // job ids, oldest first
  std::thread despooler;
  bool removed = false;
};

// The caller of one connection and the handle it holds.
struct Session {
  uid_t uid = 0;
  std::string user;
  bool admin = false;
  bool opened = false;
  spool::HandleKind kind = spool::HandleKind::Server;
  std::u16string printer;  // the queue of a printer handle (or of a port-read handle's port)
  std::u16string port;     // the port of a port-read handle
  uint32_t granted = 0;
  std::u16string datatype;
  std::shared_ptr<Job> job;  // the document open on this handle
};

// Whether the per-user limits (connections, requests in flight, spool
// quota) apply to uid: everyone but root and the service's own user (the
// service calls itself while it prints).
bool limited_user(uid_t uid);

class Service {
 public:
  explicit Service(std::filesystem::path root);
  ~Service();

  // Loads printers, ports and queued jobs and starts the despoolers.
  uint32_t start();
  // Stops the despoolers and closes the ports.
  void stop();

  // Who the peer is: admin when root or listed in <root>/admins (when that
  // file is absent: the user the service runs as).
  Session make_session(uid_t uid) const;

  uint32_t open_printer(Session& s, const std::optional<std::u16string>& name,
                        const std::optional<std::u16string>& datatype, uint32_t access, bool has_defaults);
  uint32_t add_printer(Session& s, spool::PrinterRec rec);
  uint32_t get_printer(Session& s, spool::PrinterRec& out);
  uint32_t set_printer(Session& s, uint32_t level, uint32_t command, const spool::PrinterRec& rec);
  uint32_t delete_printer(Session& s);
  uint32_t enum_printers(Session& s, std::vector<spool::PrinterRec>& out);

  uint32_t get_data(Session& s, const std::u16string& key, const std::u16string& value, DataValue& out);
  uint32_t set_data(Session& s, const std::u16string& key, const DataValue& value);
  uint32_t enum_data(Session& s, const std::u16string& key, std::vector<DataValue>& out);
  uint32_t delete_data(Session& s, const std::u16string& key, const std::u16string& value);

  uint32_t start_doc(Session& s, const std::u16string& doc, const std::optional<std::u16string>& output,
                     const std::optional<std::u16string>& datatype, int output_fd, uint32_t& job_id);
  uint32_t start_page(Session& s);
  uint32_t end_page(Session& s);
  uint32_t write(Session& s, const std::vector<uint8_t>& data, uint32_t& written);
  uint32_t read(Session& s, uint32_t max, std::vector<uint8_t>& out);
  uint32_t end_doc(Session& s);
  uint32_t abort_doc(Session& s);
  // The connection ended: a cleanly closed handle ends its document, a lost
  // one aborts it.
  void close_session(Session& s, bool clean);

  uint32_t get_job(Session& s, uint32_t id, JobRec& out);
  uint32_t set_job(Session& s, uint32_t id, uint32_t command);
  uint32_t enum_jobs(Session& s, uint32_t first, uint32_t count, std::vector<JobRec>& out);

  uint32_t enum_forms(Session& s, std::vector<FormRec>& out);
  uint32_t get_driver(Session& s, spool::DriverRec& out);
  uint32_t enum_drivers(std::vector<spool::DriverRec>& out);
  uint32_t add_driver(Session& s, spool::DriverRec rec);
  uint32_t delete_driver(Session& s, const std::u16string& name);
  uint32_t enum_ports(std::vector<spool::PortRec>& out);
  uint32_t add_port(Session& s, const spool::PortRec& rec);
  uint32_t delete_port(Session& s, const std::u16string& name);
  uint32_t enum_monitors(std::vector<spool::MonitorRec>& out);
  uint32_t add_monitor(Session& s, const spool::MonitorRec& rec);
  uint32_t delete_monitor(Session& s, const std::u16string& name);
  // A device of the device manager arrived (present) or went: Plug and
  // Play's installation of its staged package, or its queues offline.
  uint32_t device_change(Session& s, const std::u16string& instance_id, bool present, std::u16string& queue);
  // At start: every present device that a staged package serves gets its
  // queue, as when it arrived.
  void install_present_devices();

 private:
  Printer* find_printer(const std::u16string& name);  // lock held
  std::shared_ptr<Job> find_job(uint32_t id);          // lock held
  std::shared_ptr<Channel> channel_for(const spool::PrinterRec& rec);  // lock held
  JobRec job_record(const Job& job, uint32_t position) const;  // lock held
  uint32_t printer_of(Session& s, Printer*& out);      // lock held
  // The queue of a printer handle, checking administer rights when asked.
  uint32_t queue_name(Session& s, bool administer, std::u16string& name);
  void start_despooler(Printer& p);                    // lock held
  void despool(std::u16string printer);
  // One job from its port to its settled state (lock held on entry and
  // exit): acquire the port, play a rendered job or stream a raw one, settle.
  bool despool_job(const std::shared_ptr<Job>& job, const std::shared_ptr<Channel>& channel,
                   std::unique_lock<std::mutex>& lock);
  // Lock free: takes the port (false when it cannot be had at all), then
  // starts its document, retrying while the port refuses; *started is false
  // when the job or the service gave up first.
  bool acquire_port(const std::shared_ptr<Job>& job, const DespoolJob& names, Channel& channel,
                    std::unique_lock<std::mutex>& lock, bool* started);
  // Lock free: a registered processor turns the finished spool file into
  // port data; 0 when done, else why it gave up. work holds the job's names.
  uint32_t play_job(const std::shared_ptr<Job>& job, DespoolJob& work, Channel* channel,
                    std::unique_lock<std::mutex>& lock);
  // Lock free: the raw spool file to the port as it grows; true when all
  // of it went.
  bool stream_job(const std::shared_ptr<Job>& job, Channel* channel, int fd, std::unique_lock<std::mutex>& lock);
  // Lock held: the job's state after its run; reported is why its driver
  // said the job failed (empty: it did not).
  void settle_job(const std::shared_ptr<Job>& job, Channel* channel, bool complete, uint32_t failure,
                  std::u16string reported);
  bool send(const std::shared_ptr<Job>& job, Channel* channel, const uint8_t* data, size_t size,
            std::unique_lock<std::mutex>& lock);
  // Lock held: removes the job; unless forget, its final record is kept
  // for GetJob (deleted when it was being deleted, else printed).
  void finish_job(const std::shared_ptr<Job>& job, bool forget = false);
  // Lock held: the kept record of a finished job of the printer, or null.
  const FinishedJob* find_finished(const std::u16string& printer, uint32_t id);
  void drop_old_finished();                            // lock held
  void complete_sent_job(const std::shared_ptr<Job>& job);  // lock held
  uint32_t new_job_id(uint32_t& id);                   // lock held; an error when it cannot be kept
  void save_job(const Job& job);                       // lock held
  void load_jobs();
  std::filesystem::path spool_file(uint32_t id) const;
  std::filesystem::path meta_file(uint32_t id) const;
  // Lock held on entry and exit: ends a direct document on its port.
  void end_direct(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock);
  // The limits a client's open document meets (limits.cpp).
  void watch_idle_documents();                          // the idle watch's thread
  bool idle(const Job& job) const;                      // lock held: it counts as idle now
  void end_idle_document(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock);
  // Waits (lock held) until ready(); meanwhile the job waits on its client's
  // data, from now on, for the idle watch.
  template <class Ready>
  void await_data(const std::shared_ptr<Job>& job, std::unique_lock<std::mutex>& lock, Ready ready) {
    if (ready()) return;
    job->awaiting_data = true;
    job->idle_since_ms = k72::platform_ms();
    changed_.notify_all();
    changed_.wait(lock, ready);
    job->awaiting_data = false;
  }
  uint64_t spooled_bytes(uid_t uid) const;              // lock held: the user's pending spool data
  // Lock held: ERROR_NOT_ENOUGH_QUOTA when more bytes of uid would pass
  // the user's spool quota.
  uint32_t check_quota(uid_t uid, uint64_t more) const;
  // Lock held: the printer data the driver rendering the job sees for it
  // alone ("FileOut" from the job's own output).
  std::vector<spooler::DataOverlayValue> job_printer_data(const Job& job);
  // Lock held: whether a plain user may read the port's replies now, i.e.
  // a document of that user holds the port.
  bool reads_allowed(uid_t uid, const std::u16string& port);

  std::filesystem::path root_, spool_dir_;
  uid_t service_uid_;
  ServiceSettings settings_;
  std::thread idle_watch_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::atomic<bool> stop_flag_{false};
  std::map<std::u16string, std::unique_ptr<Printer>> printers_;  // by folded name
  std::map<std::u16string, spool::PortRec> ports_;               // by folded name
  std::map<std::u16string, std::shared_ptr<Channel>> channels_;  // by folded port + monitor
  std::map<uint32_t, std::shared_ptr<Job>> jobs_;
  std::deque<FinishedJob> finished_;  // oldest first
  uint32_t next_job_id_ = 1;
};

// The status text of a print-to-file job found after a restart.
inline constexpr const char16_t* kOutputLostText =
    u"printing failed: the output file is not reopened after a restart of the spooler; print the job again";

// How long and how many finished jobs' records are kept.
inline constexpr uint32_t kFinishedKeepMs = 60'000;  // platform time
// Kept no shorter than this in real time, also on a fast platform clock: a
// client that asks how its job ended is not always quick to ask.
inline constexpr uint64_t kFinishedKeepRealFloorMs = 2'000;
inline constexpr size_t kFinishedKeepCount = 64;

// The built-in form list (sizes in thousandths of a millimetre).
const std::vector<FormRec>& builtin_forms();
// The driver every installation knows, with its files in library_dir().
spool::DriverRec default_driver();
inline constexpr const char16_t* kDefaultDriverName = u"Vorn K-72B(1xx)";
using k72::spooler::kDriversFromSetupMarker;

}  // namespace k72::spoold
