// Printers, printer data, drivers, ports and monitors; who may do what.
#include "service.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "k72/root.h"
#include "k72/strings.h"
#include "port_monitor.h"
#include "spool_files.h"
#include "win/winspool.h"

namespace k72::spoold {
namespace {

// Windows printer names may not hold a backslash or a comma; the comma also
// separates the ", Port" suffix.
bool valid_printer_name(const std::u16string& name) {
  return !name.empty() && name.size() <= 220 && name.find_first_of(u"\\,") == std::u16string::npos;
}

bool valid_port_name(const std::u16string& name) {
  return !name.empty() && name.size() <= 64 && name.find_first_of(u"\\,") == std::u16string::npos;
}

// Swaps the generic bits for the specific rights of a server or printer handle. Other bits pass
// through, among them MAXIMUM_ALLOWED, which open_printer resolves itself.
uint32_t map_generic(uint32_t access, bool server) {
  uint32_t out = access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
  if (access & GENERIC_ALL) out |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  if (access & GENERIC_READ) out |= server ? SERVER_READ : PRINTER_READ;
  if (access & GENERIC_WRITE) out |= server ? SERVER_WRITE : PRINTER_WRITE;
  if (access & GENERIC_EXECUTE) out |= server ? SERVER_EXECUTE : PRINTER_EXECUTE;
  return out;
}

}  // namespace

Service::Service(std::filesystem::path root)
    : root_(std::move(root)), spool_dir_(root_ / "spool"), service_uid_(::geteuid()) {}

Service::~Service() { stop(); }

// The admin flag is settled once per session; the methods below test s.admin and do not consult
// the admin list again. Root is admin even when the list leaves it out, while the service's own
// user must be on the list once there is one.
Session Service::make_session(uid_t uid) const {
  Session s;
  s.uid = uid;
  s.user = k72::account_name(uid);
  // Listed by account name only; without the file, the service's own user.
  if (uid == 0) {
    s.admin = true;
  } else if (const auto admins = k72::root_admins(root_)) {
    s.admin = std::find(admins->begin(), admins->end(), s.user) != admins->end();
  } else {
    s.admin = uid == service_uid_;
  }
  return s;
}

// Everything is read into locals before lock_ is taken, so an unreadable store ends the start with
// an error while no thread runs yet. Under the lock the order matters: printers_ is filled before
// load_jobs, and the despoolers start only after it.
uint32_t Service::start() {
  // The spool folder is the service's alone: its files name owners and
  // output files.
  if (std::string why = own_folder(spool_dir_, 0700); !why.empty()) {
    std::fprintf(stderr, "k72spoold: %s\n", why.c_str());
    return ERROR_ACCESS_DENIED;
  }

  settings_ = load_service_settings();
  std::vector<spool::PrinterRec> printers;
  std::vector<spool::PortRec> ports;
  std::vector<spool::DriverRec> drivers;
  if (uint32_t err = load_printers(printers)) return err;
  if (uint32_t err = load_ports(ports)) return err;
  if (uint32_t err = load_drivers(drivers)) return err;
  bool have_default = std::any_of(drivers.begin(), drivers.end(), [](const spool::DriverRec& d) {
    return k72::equal_nocase(d.name, kDefaultDriverName);
  });
  // A root whose drivers come from setup's packages (k72ctl init
  // --drivers-from-setup) gets no built-in entry.
  std::error_code marker_ec;
  bool from_setup = std::filesystem::exists(root_ / kDriversFromSetupMarker, marker_ec);
  if (!have_default && !from_setup) {
    if (uint32_t err = save_driver(default_driver())) return err;
  }
  // The lookup takes lock_ itself, so it must not be called by code that already holds it. It
  // returns a copy, which stays valid after the lock is released even if the port is deleted.
  set_port_lookup([this](const std::u16string& name) -> std::optional<spool::PortRec> {
    std::lock_guard guard(lock_);
    auto it = ports_.find(k72::fold_case(name));
    if (it == ports_.end()) return std::nullopt;
    return it->second;
  });

  std::lock_guard guard(lock_);
  // Map keys are case-folded while the records keep their spelling, so names differing only in
  // case reach the same entry. Every lookup in ports_ and printers_ has to fold its key the same
  // way.
  for (auto& port : ports) ports_[k72::fold_case(port.name)] = port;
  for (auto& rec : printers) {
    auto p = std::make_unique<Printer>();
    p->rec = rec;
    printers_[k72::fold_case(rec.name)] = std::move(p);
  }
  load_jobs();
  for (auto& [key, p] : printers_) start_despooler(*p);
  // A timeout of zero means no watcher thread at all; stop then finds idle_watch_ not joinable and
  // skips it.
  if (settings_.idle_timeout_ms) idle_watch_ = std::thread([this] { watch_idle_documents(); });
  return ERROR_SUCCESS;
}

// Runs its work once: stopping_ turns a later call, such as the destructor's after an explicit
// stop, into a plain return. The threads are moved out under lock_ but joined without it, since a
// thread waiting for the lock could otherwise never end.
void Service::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard guard(lock_);
    if (stopping_) return;
    stopping_ = true;
    stop_flag_ = true;
    for (auto& [key, p] : printers_)
      if (p->despooler.joinable()) threads.push_back(std::move(p->despooler));
    if (idle_watch_.joinable()) threads.push_back(std::move(idle_watch_));
  }
  changed_.notify_all();
  for (auto& t : threads) t.join();
  // Channels are closed only after the joins, when no despooler is left that could still be
  // writing through one.
  std::lock_guard guard(lock_);
  for (auto& [key, c] : channels_) c->close();
  channels_.clear();
}

// The caller must hold lock_, and may use the pointer only while holding it. A removed printer
// stays in the map for a time but counts as not found here.
Printer* Service::find_printer(const std::u16string& name) {
  auto it = printers_.find(k72::fold_case(name));
  return it == printers_.end() || it->second->removed ? nullptr : it->second.get();
}

// The session stores the printer's name, not a pointer, so each call looks it up again. A handle
// whose printer has since been deleted gets ERROR_INVALID_PRINTER_NAME; a server or port handle
// gets ERROR_INVALID_HANDLE. The caller holds lock_.
uint32_t Service::printer_of(Session& s, Printer*& out) {
  out = nullptr;
  if (!s.opened || s.kind != spool::HandleKind::Printer) return ERROR_INVALID_HANDLE;
  out = find_printer(s.printer);
  return out ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

// Queues with the same port and the same monitor share one Channel, created on first use. The same
// port under another monitor gets a separate one, which is why delete_port has to search all of
// channels_.
std::shared_ptr<Channel> Service::channel_for(const spool::PrinterRec& rec) {
  std::u16string monitor = rec.monitor;
  std::u16string key = k72::fold_case(rec.port) + u"|" + k72::fold_case(monitor);
  auto& c = channels_[key];
  if (!c) c = std::make_shared<Channel>(rec.port, monitor);
  return c;
}

// Settles the access rights first, then what the name refers to: the server for a missing or empty
// name, the read side of a port, or a printer. A session opens once. Error returns leave the
// session untouched, so the client may try again on the same connection.
uint32_t Service::open_printer(Session& s, const std::optional<std::u16string>& name,
                               const std::optional<std::u16string>& datatype, uint32_t access, bool has_defaults) {
  if (s.opened) return ERROR_INVALID_HANDLE;
  bool server = !name || name->empty();
  uint32_t wanted = map_generic(has_defaults ? access : 0, server);
  uint32_t allowed = server ? (s.admin ? SERVER_ALL_ACCESS : (SERVER_ACCESS_ENUMERATE | READ_CONTROL))
                            : (s.admin ? PRINTER_ALL_ACCESS : (PRINTER_ACCESS_USE | READ_CONTROL));
  // MAXIMUM_ALLOWED replaces the whole request with what the user may have, so it cannot fail. No
  // rights at all, as when the caller passed no defaults, becomes the plain enumerate or use
  // right.
  if (wanted & MAXIMUM_ALLOWED) wanted = allowed;
  if (wanted == 0) wanted = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  // Excess rights refuse the open instead of being trimmed. A user who is not admin and asks
  // GENERIC_ALL on a printer gets PRINTER_ALL_ACCESS from map_generic, which exceeds use plus
  // READ_CONTROL, and is denied.
  if (wanted & ~allowed) return ERROR_ACCESS_DENIED;

  std::lock_guard guard(lock_);
  if (server) {
    s.kind = spool::HandleKind::Server;
  } else if (auto comma = name->rfind(u','); comma != std::u16string::npos &&
                                              k72::equal_nocase(std::u16string_view(*name).substr(comma + 1), u" Port")) {
    // "NAME, Port": the read side of a port, named by the port or by a
    // queue on it. Reads pass through the language monitor of a queue on
    // that port when one names a monitor.
    std::u16string target = name->substr(0, comma);
    std::u16string port;
    // A port of that name wins over a queue of the same name. The stored spelling is taken, not
    // the caller's.
    if (ports_.count(k72::fold_case(target))) {
      port = ports_[k72::fold_case(target)].name;
    } else if (Printer* p = find_printer(target)) {
      port = p->rec.port;
    } else {
      return ERROR_INVALID_PRINTER_NAME;
    }
    s.printer.clear();
    // The first queue on the port is taken, then replaced only if it has no monitor and a later
    // one has. With A (none), B and C (both with a monitor) in map order, the result is B. With no
    // queue on the port, s.printer stays empty.
    for (auto& [key, p] : printers_) {
      if (p->removed || !k72::equal_nocase(p->rec.port, port)) continue;
      if (s.printer.empty() || (!p->rec.monitor.empty() && find_printer(s.printer)->rec.monitor.empty()))
        s.printer = p->rec.name;
    }
    s.port = port;
    s.kind = spool::HandleKind::PortRead;
  } else {
    Printer* p = find_printer(*name);
    if (!p) return ERROR_INVALID_PRINTER_NAME;
    s.printer = p->rec.name;
    s.kind = spool::HandleKind::Printer;
  }
  s.granted = wanted;
  s.datatype = datatype && !datatype->empty() ? *datatype : u"";
  s.opened = true;
  return ERROR_SUCCESS;
}

// Creates the queue and turns the calling session into an open handle on it with full access. Gaps
// in the record are filled from the driver and from defaults, and the driver and port names are
// stored in their registered spelling.
uint32_t Service::add_printer(Session& s, spool::PrinterRec rec) {
  if (s.opened) return ERROR_INVALID_HANDLE;
  if (!s.admin) return ERROR_ACCESS_DENIED;
  if (!valid_printer_name(rec.name)) return ERROR_INVALID_PRINTER_NAME;
  std::vector<spool::DriverRec> drivers;
  if (uint32_t err = load_drivers(drivers)) return err;
  auto driver = std::find_if(drivers.begin(), drivers.end(),
                             [&](const spool::DriverRec& d) { return k72::equal_nocase(d.name, rec.driver); });
  if (driver == drivers.end()) return ERROR_UNKNOWN_PRINTER_DRIVER;
  rec.driver = driver->name;
  if (rec.monitor.empty()) rec.monitor = driver->monitor;
  if (rec.print_processor.empty()) rec.print_processor = u"WinPrint";
  if (rec.datatype.empty()) rec.datatype = u"RAW";
  if (!(rec.attributes & (PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT)))
    rec.attributes |= PRINTER_ATTRIBUTE_QUEUED;
  rec.attributes |= PRINTER_ATTRIBUTE_LOCAL;
  // Status and job count are live values of this service, so whatever the client sent in them is
  // dropped.
  rec.status = 0;
  rec.jobs = 0;

  std::lock_guard guard(lock_);
  auto port = ports_.find(k72::fold_case(rec.port));
  if (port == ports_.end()) return ERROR_UNKNOWN_PORT;
  rec.port = port->second.name;
  auto key = k72::fold_case(rec.name);
  if (auto it = printers_.find(key); it != printers_.end()) {
    if (!it->second->removed) return ERROR_PRINTER_ALREADY_EXISTS;
    if (it->second->despooler.joinable()) return ERROR_BUSY;  // still winding down
    printers_.erase(it);
  }
  // The record is saved before the queue exists in memory, so a failed save leaves neither a
  // despooler nor a queue that would be gone after a restart.
  if (uint32_t err = save_printer(rec)) return err;
  auto p = std::make_unique<Printer>();
  p->rec = rec;
  start_despooler(*p);
  printers_[key] = std::move(p);
  s.kind = spool::HandleKind::Printer;
  s.printer = rec.name;
  s.granted = PRINTER_ALL_ACCESS;
  s.opened = true;
  return ERROR_SUCCESS;
}

uint32_t Service::get_printer(Session& s, spool::PrinterRec& out) {
  std::lock_guard guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  out = p->rec;
  // The job count in the record is not kept up to date; the true number is the length of the
  // queue, filled into the copy handed out.
  out.jobs = static_cast<uint32_t>(p->queue.size());
  return ERROR_SUCCESS;
}

uint32_t Service::enum_printers(Session&, std::vector<spool::PrinterRec>& out) {
  std::lock_guard guard(lock_);
  for (auto& [key, p] : printers_) {
    if (p->removed) continue;
    out.push_back(p->rec);
    out.back().jobs = static_cast<uint32_t>(p->queue.size());
  }
  return ERROR_SUCCESS;
}

// Applies a level's fields and a control command in one call. All edits go into the copy next,
// which replaces p->rec only after save_printer succeeds, so a rejected port or driver leaves the
// record as it was. Level 0 carries a command only, and therefore needs one.
uint32_t Service::set_printer(Session& s, uint32_t level, uint32_t command, const spool::PrinterRec& rec) {
  std::unique_lock guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  if (!(s.granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (command > PRINTER_CONTROL_PURGE) return ERROR_INVALID_PRINTER_COMMAND;
  if (level == 0 && command == 0) return ERROR_INVALID_PRINTER_COMMAND;
  spool::PrinterRec next = p->rec;
  // An empty name means the client did not give one; a name differing only in case is accepted,
  // but the stored spelling stays.
  if (level != 0 && !rec.name.empty() && !k72::equal_nocase(rec.name, p->rec.name))
    return ERROR_INVALID_PRINTER_NAME;  // renaming is not offered
  if (level == 2 || level == 5) {
    auto port = ports_.find(k72::fold_case(rec.port));
    if (port == ports_.end()) return ERROR_UNKNOWN_PORT;
    next.port = port->second.name;
  }
  // At level 2 an empty devmode, print processor or datatype keeps the present value, while the
  // other fields are overwritten even with empty text. The language monitor is not changed, even
  // when the new driver names another one.
  if (level == 2) {
    std::vector<spool::DriverRec> drivers;
    if (uint32_t err = load_drivers(drivers)) return err;
    auto driver = std::find_if(drivers.begin(), drivers.end(),
                               [&](const spool::DriverRec& d) { return k72::equal_nocase(d.name, rec.driver); });
    if (driver == drivers.end()) return ERROR_UNKNOWN_PRINTER_DRIVER;
    next.driver = driver->name;
    next.share = rec.share;
    next.comment = rec.comment;
    next.location = rec.location;
    if (!rec.devmode.empty()) next.devmode = rec.devmode;
    next.sepfile = rec.sepfile;
    if (!rec.print_processor.empty()) next.print_processor = rec.print_processor;
    if (!rec.datatype.empty()) next.datatype = rec.datatype;
    next.parameters = rec.parameters;
    next.priority = rec.priority;
    next.default_priority = rec.default_priority;
    next.start_time = rec.start_time;
    next.until_time = rec.until_time;
  }
  // The attributes are replaced as a whole, so a client must send back the bits it wants to keep.
  // Only the local bit is forced on.
  if (level == 2 || level == 4 || level == 5) next.attributes = rec.attributes | PRINTER_ATTRIBUTE_LOCAL;
  if (command == PRINTER_CONTROL_PAUSE) next.status |= PRINTER_STATUS_PAUSED;
  if (command == PRINTER_CONTROL_RESUME) next.status &= ~PRINTER_STATUS_PAUSED;
  if (command == PRINTER_CONTROL_PURGE) {
    for (uint32_t id : p->queue) {
      auto job = find_job(id);
      if (job) job->deleting = true;
    }
  }
  if (uint32_t err = save_printer(next)) return err;
  p->rec = next;
  if (command == PRINTER_CONTROL_PURGE) {
    // A job being printed or still being spooled is in use by another thread, so it only carries
    // the deleting mark; the others are finished here. They are collected first so that p->queue
    // is not being walked while finish_job runs.
    std::vector<std::shared_ptr<Job>> idle;
    for (uint32_t id : p->queue)
      if (auto job = find_job(id); job && !job->printing && !job->spooling) idle.push_back(job);
    for (auto& job : idle) finish_job(job);
  }
  // Unlocking before the notify lets the woken threads take lock_ at once instead of blocking on
  // it again.
  guard.unlock();
  changed_.notify_all();
  return ERROR_SUCCESS;
}

// Erases the saved record first, so a failure there leaves the queue working. The Printer object
// stays in printers_ marked as removed, hidden from find_printer, until add_printer reuses its
// name.
uint32_t Service::delete_printer(Session& s) {
  std::unique_lock guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  if (!(s.granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  if (uint32_t err = erase_printer(p->rec.name)) return err;
  // The queue's jobs go with it.
  p->removed = true;
  std::vector<std::shared_ptr<Job>> idle;
  for (uint32_t id : p->queue) {
    if (auto job = find_job(id)) {
      job->deleting = true;
      if (!job->printing && !job->spooling) idle.push_back(job);
    }
  }
  for (auto& job : idle) finish_job(job);
  // The thread handle is moved out so that the join can happen without lock_, which the despooler
  // may need before it can end. The call therefore returns only when the despooler has finished.
  std::thread despooler = std::move(p->despooler);
  guard.unlock();
  changed_.notify_all();
  if (despooler.joinable()) despooler.join();
  return ERROR_SUCCESS;
}

// Checks the handle and copies the queue's name under lock_, so the printer data calls below do
// their storage work without holding it. Changes need PRINTER_ACCESS_ADMINISTER, reads just an
// open printer handle.
uint32_t Service::queue_name(Session& s, bool administer, std::u16string& name) {
  std::lock_guard guard(lock_);
  Printer* p;
  if (uint32_t err = printer_of(s, p)) return err;
  if (administer && !(s.granted & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  name = p->rec.name;
  return ERROR_SUCCESS;
}

uint32_t Service::get_data(Session& s, const std::u16string& key, const std::u16string& value, DataValue& out) {
  std::u16string name;
  if (uint32_t err = queue_name(s, false, name)) return err;
  return spoold::get_data(name, key, value, out);
}

uint32_t Service::set_data(Session& s, const std::u16string& key, const DataValue& value) {
  std::u16string name;
  if (uint32_t err = queue_name(s, true, name)) return err;
  return spoold::set_data(name, key, value);
}

uint32_t Service::enum_data(Session& s, const std::u16string& key, std::vector<DataValue>& out) {
  std::u16string name;
  if (uint32_t err = queue_name(s, false, name)) return err;
  uint32_t err = spoold::enum_data(name, key, out);
  // A key that does not exist is reported as an empty list, not as an error.
  return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
}

uint32_t Service::delete_data(Session& s, const std::u16string& key, const std::u16string& value) {
  std::u16string name;
  if (uint32_t err = queue_name(s, true, name)) return err;
  return spoold::delete_data(name, key, value);
}

uint32_t Service::enum_forms(Session& s, std::vector<FormRec>& out) {
  // Any open handle will do, a server or port handle included, because the forms are the same for
  // every printer.
  if (!s.opened) return ERROR_INVALID_HANDLE;
  out = builtin_forms();
  return ERROR_SUCCESS;
}

uint32_t Service::get_driver(Session& s, spool::DriverRec& out) {
  std::u16string driver;
  {
    std::lock_guard guard(lock_);
    Printer* p;
    if (uint32_t err = printer_of(s, p)) return err;
    driver = p->rec.driver;  // read under the lock: SetPrinter may change it
  }
  std::vector<spool::DriverRec> drivers;
  if (uint32_t err = load_drivers(drivers)) return err;
  for (auto& d : drivers) {
    if (k72::equal_nocase(d.name, driver)) {
      out = d;
      return ERROR_SUCCESS;
    }
  }
  return ERROR_UNKNOWN_PRINTER_DRIVER;
}

uint32_t Service::enum_drivers(std::vector<spool::DriverRec>& out) { return load_drivers(out); }

uint32_t Service::add_driver(Session& s, spool::DriverRec rec) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  if (rec.name.empty() || rec.name.find(u'\\') != std::u16string::npos || rec.driver_path.empty() ||
      rec.data_file.empty() || rec.config_file.empty())
    return ERROR_INVALID_PARAMETER;
  // The environment the client sent is overwritten, so every driver added here is filed under this
  // service's own environment.
  rec.environment = K72_PRINT_ENVIRONMENT;
  return save_driver(rec);
}

// Refuses while a queue still uses the driver. The list loaded before the erase is kept on
// purpose: it is searched again below to see whether the driver's monitor is still needed.
uint32_t Service::delete_driver(Session& s, const std::u16string& name) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  std::vector<spool::DriverRec> drivers;
  if (uint32_t err = load_drivers(drivers)) return err;
  auto it = std::find_if(drivers.begin(), drivers.end(),
                         [&](const spool::DriverRec& d) { return k72::equal_nocase(d.name, name); });
  if (it == drivers.end()) return ERROR_UNKNOWN_PRINTER_DRIVER;
  {
    std::lock_guard guard(lock_);
    for (auto& [key, p] : printers_)
      if (!p->removed && k72::equal_nocase(p->rec.driver, name)) return ERROR_PRINTER_DRIVER_IN_USE;
  }
  std::u16string monitor = it->monitor;
  if (uint32_t err = erase_driver(it->name)) return err;
  // A language monitor that came with a driver package goes with the last
  // driver that names it (its file stays for whoever removes the package).
  if (!monitor.empty() && !inf_path_of(kMonitorsKey, monitor).empty()) {
    // The list still holds the erased driver, so it is skipped by name. If drivers A and B both
    // name monitor M, deleting A finds B and keeps M; deleting B later finds no driver, and M goes
    // unless a queue names it.
    bool used = false;
    for (auto& d : drivers)
      used = used || (!k72::equal_nocase(d.name, it->name) && k72::equal_nocase(d.monitor, monitor));
    std::lock_guard guard(lock_);
    // Queues are checked as well because add_printer accepts a monitor other than the one its
    // driver names.
    for (auto& [key, p] : printers_)
      used = used || (!p->removed && k72::equal_nocase(p->rec.monitor, monitor));
    if (!used) erase_monitor(monitor);
  }
  return ERROR_SUCCESS;
}

uint32_t Service::enum_ports(std::vector<spool::PortRec>& out) {
  std::lock_guard guard(lock_);
  for (auto& [key, port] : ports_) out.push_back(port);
  return ERROR_SUCCESS;
}

// The path must be absolute and the kind one of the three exact, lower-case words. The record is
// saved before it enters ports_, so a failed save leaves no port behind in memory.
uint32_t Service::add_port(Session& s, const spool::PortRec& rec) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  if (!valid_port_name(rec.name) || rec.path.empty() || rec.path.front() != u'/' ||
      (rec.kind != u"device" && rec.kind != u"socket" && rec.kind != u"file"))
    return ERROR_INVALID_PARAMETER;
  std::lock_guard guard(lock_);
  if (ports_.count(k72::fold_case(rec.name))) return ERROR_ALREADY_EXISTS;
  if (uint32_t err = save_port(rec)) return err;
  ports_[k72::fold_case(rec.name)] = rec;
  return ERROR_SUCCESS;
}

// lock_ is held from the check for queues to the last erase, so no queue can be put on the port in
// between.
uint32_t Service::delete_port(Session& s, const std::u16string& name) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  std::lock_guard guard(lock_);
  auto it = ports_.find(k72::fold_case(name));
  if (it == ports_.end()) return ERROR_UNKNOWN_PORT;
  for (auto& [key, p] : printers_)
    if (!p->removed && k72::equal_nocase(p->rec.port, name)) return ERROR_BUSY;
  if (uint32_t err = erase_port(it->second.name)) return err;
  // One port can have several channels, one for each monitor used with it. erase returns the next
  // element, so the iterator advances only in the other branch.
  for (auto c = channels_.begin(); c != channels_.end();) {
    if (k72::equal_nocase(c->second->port(), name)) {
      c->second->close();
      c = channels_.erase(c);
    } else {
      ++c;
    }
  }
  // This comes last because it invalidates the iterator whose stored name erase_port needed above.
  ports_.erase(it);
  return ERROR_SUCCESS;
}

uint32_t Service::enum_monitors(std::vector<spool::MonitorRec>& out) { return load_monitors(out); }

uint32_t Service::add_monitor(Session& s, const spool::MonitorRec& rec) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  if (rec.name.empty() || rec.name.find(u'\\') != std::u16string::npos || rec.library.empty())
    return ERROR_INVALID_PARAMETER;
  std::vector<spool::MonitorRec> known;
  if (uint32_t err = load_monitors(known)) return err;
  // Names are compared without regard to case, so a second spelling of an installed monitor is
  // refused rather than saved beside it.
  for (auto& m : known)
    if (k72::equal_nocase(m.name, rec.name)) return ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
  return save_monitor(rec);
}

uint32_t Service::delete_monitor(Session& s, const std::u16string& name) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  {
    std::lock_guard guard(lock_);
    // Only queues hold a monitor in use here; a driver record that names it does not prevent the
    // removal.
    for (auto& [key, p] : printers_)
      if (!p->removed && k72::equal_nocase(p->rec.monitor, name)) return ERROR_PRINT_MONITOR_IN_USE;
  }
  // The stored records are searched so that erase_monitor gets the name in its saved spelling,
  // whatever case the client used.
  std::vector<spool::MonitorRec> known;
  if (uint32_t err = load_monitors(known)) return err;
  for (auto& m : known)
    if (k72::equal_nocase(m.name, name)) return erase_monitor(m.name);
  return ERROR_UNKNOWN_PRINT_MONITOR;
}

}  // namespace k72::spoold
