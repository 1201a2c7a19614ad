// Plug and Play: a device that arrives gets the staged package whose model
// names one of its hardware identifiers: the package's files go to the
// printer driver folder (and the folders its DestinationDirs name), its
// language monitor and driver are added, a USB port is made for the
// device's endpoint and the queue named by the model is created on it. A
// device that goes keeps its queue, set to work offline until it is back.
#include <cstdio>

#include "k72/devices.h"
#include "k72/inf.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "service.h"
#include "win/winspool.h"

namespace k72::spoold {
namespace {
namespace fs = std::filesystem;

// INF destination folder ids this installation knows.
constexpr int kDirWindows = 10;
constexpr int kDirSystem = 11;
constexpr int kDirPrinterDriver = 66000;

// Turns an INF folder id into a host path. An id outside the three known ones gives nullopt, which
// device_change answers with ERROR_INVALID_DATA, so a package that names another folder is
// refused.
std::optional<fs::path> destination(int dirid) {
  switch (dirid) {
    case kDirWindows: return k72::to_host_path(k72::windows_dir());
    case kDirSystem: return k72::to_host_path(k72::system_dir());
    case kDirPrinterDriver: return k72::to_host_path(k72::system_dir() + u"\\spool\\drivers\\w32x86\\3");
    default: return std::nullopt;
  }
}

// A name that passes is a single path component, so joined to a folder it stays inside it: "a.dll"
// passes, while "..\a.dll", "c:a.dll" and an empty name fail.
bool plain_file_name(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:") == std::u16string::npos;
}

// Copies by a temporary name and a rename, so a library that a process has
// loaded keeps its old file.
uint32_t install_file(const fs::path& from, const fs::path& dir, const std::u16string& name) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::path to = dir / k72::to_utf8(name);
  fs::path tmp = to;
  // The temporary name lies in the target folder itself, so the rename stays within one directory
  // and replaces the old file in one step.
  tmp += ".new";
  if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) return ERROR_FILE_NOT_FOUND;
  fs::rename(tmp, to, ec);
  if (ec) {
    // The remove overwrites ec, so the failed rename is reported by a fixed code.
    fs::remove(tmp, ec);
    return ERROR_ACCESS_DENIED;
  }
  return 0;
}

// Holds its own copies, so the result stays valid after the list of staged packages is gone. The
// parsed INF is kept because printer_install needs it to look up the model's install section.
struct Match {
  k72::inf::Staged package;
  k72::inf::File inf;
  k72::inf::Model model;
};

// The newest staged package with a model for one of the identifiers.
std::optional<Match> find_package(const std::vector<std::u16string>& ids) {
  auto staged = k72::inf::staged_packages();
  // Walks from the back, which relies on staged_packages() listing the oldest first.
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    k72::inf::File inf;
    // A package whose INF cannot be read is passed over, so an older one can still match.
    if (k72::inf::read(it->store_inf, inf)) continue;
    // Within a package the order of the INF's models decides, not the order of the device's
    // identifiers: the first model that shares any identifier wins.
    for (auto& model : k72::inf::models(inf))
      for (const auto& hw : model.hardware_ids)
        for (const auto& id : ids)
          if (k72::equal_nocase(hw, id)) return Match{*it, std::move(inf), model};
  }
  return std::nullopt;
}

}  // namespace

// The queue argument must come in empty: on arrival, a name still in it would be taken for a queue
// already found, and no printer would be added.
uint32_t Service::device_change(Session& s, const std::u16string& instance_id, bool present, std::u16string& queue) {
  if (!s.admin) return ERROR_ACCESS_DENIED;
  auto device = k72::devices::find(instance_id);
  if (!device) return ERROR_FILE_NOT_FOUND;
  std::u16string endpoint = k72::to_utf16(device->endpoint);

  if (!present) {
    // The queues on the device's port work offline until it returns.
    std::lock_guard guard(lock_);
    // The device is tied to its port by endpoint path, and queues to the port by name without
    // regard to case. If several queues match, the last one is reported; if none does, the call
    // still succeeds.
    for (auto& [key, port] : ports_) {
      if (port.path != endpoint) continue;
      for (auto& [pkey, p] : printers_) {
        if (p->removed || !k72::equal_nocase(p->rec.port, port.name)) continue;
        // The change is made on a copy and taken over only once it is saved, so a failed save
        // leaves the record in memory as it was.
        spool::PrinterRec next = p->rec;
        next.attributes |= PRINTER_ATTRIBUTE_WORK_OFFLINE;
        if (save_printer(next) == 0) p->rec = next;
        queue = p->rec.name;
      }
    }
    return 0;
  }

  auto match = find_package(device->hardware_ids);
  if (!match) return ERROR_UNKNOWN_PRINTER_DRIVER;
  auto install = k72::inf::printer_install(match->inf, match->model.install_section);
  // These three names are required and are checked before the first file is copied.
  if (!plain_file_name(install.driver_file) || !plain_file_name(install.data_file) ||
      !plain_file_name(install.config_file))
    return ERROR_INVALID_DATA;
  fs::path store = match->package.store_inf.parent_path();
  auto driver_dir = destination(kDirPrinterDriver);
  if (!driver_dir) return ERROR_PATH_NOT_FOUND;
  for (const auto& copy : install.copies) {
    auto dir = destination(copy.dirid);
    if (!dir || !plain_file_name(copy.file)) return ERROR_INVALID_DATA;
    if (uint32_t err = install_file(store / k72::to_utf8(copy.file), *dir, copy.file)) return err;
  }
  auto in_driver_dir = [&](const std::u16string& f) { return k72::to_utf16((*driver_dir / k72::to_utf8(f)).string()); };
  std::u16string inf_path = k72::to_windows_path_or_host(match->package.store_inf);

  // The language monitor is optional: without a name or a plain file name for it, this step is
  // skipped.
  if (!install.monitor_name.empty() && plain_file_name(install.monitor_file)) {
    std::vector<MonitorRec> monitors;
    if (uint32_t err = load_monitors(monitors)) return err;
    bool known = false;
    // A monitor already registered under this name, in whatever case, keeps its record.
    for (auto& m : monitors) known = known || k72::equal_nocase(m.name, install.monitor_name);
    if (!known) {
      if (uint32_t err = save_monitor({install.monitor_name, in_driver_dir(install.monitor_file)})) return err;
      set_inf_path(kMonitorsKey, install.monitor_name, inf_path);
    }
  }
  DriverRec driver;
  driver.name = match->model.name;
  driver.environment = K72_PRINT_ENVIRONMENT;
  driver.driver_path = in_driver_dir(install.driver_file);
  driver.data_file = in_driver_dir(install.data_file);
  driver.config_file = in_driver_dir(install.config_file);
  if (plain_file_name(install.help_file)) driver.help_file = in_driver_dir(install.help_file);
  for (const auto& f : install.dependent_files) driver.dependent_files.push_back(in_driver_dir(f));
  driver.monitor = install.monitor_name;
  driver.default_datatype = u"RAW";
  if (uint32_t err = save_driver(driver)) return err;
  if (uint32_t err = set_inf_path(kDriversKey, driver.name, inf_path)) return err;

  std::u16string port_name;
  {
    // The lock covers both the search for a free name and its entry in ports_, so two arrivals
    // cannot pick the same one.
    std::lock_guard guard(lock_);
    // A port already made for this endpoint is used again, so a device that returns keeps its port
    // name.
    for (auto& [key, port] : ports_)
      if (port.path == endpoint) port_name = port.name;
    if (port_name.empty()) {
      // Takes the lowest free number: with USB001 and USB003 present, the new port is USB002.
      for (int n = 1; n < 1000 && port_name.empty(); ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "USB%03d", n);
        if (!ports_.count(k72::fold_case(k72::to_utf16(name)))) port_name = k72::to_utf16(name);
      }
      spool::PortRec port{port_name, k72::to_utf16(device->endpoint_kind), endpoint};
      // Checked before the save, so an endpoint of another kind leaves no port behind.
      if (port.kind != u"socket" && port.kind != u"device") return ERROR_INVALID_DATA;
      if (uint32_t err = save_port(port)) return err;
      ports_[k72::fold_case(port_name)] = port;
    }
    // A queue already named after the model is pointed at this port and driver; only its offline
    // bit is cleared, and its other attributes stay.
    if (Printer* p = find_printer(driver.name)) {
      spool::PrinterRec next = p->rec;
      next.port = port_name;
      next.driver = driver.name;
      next.attributes &= ~PRINTER_ATTRIBUTE_WORK_OFFLINE;
      if (uint32_t err = save_printer(next)) return err;
      p->rec = next;
      queue = next.name;
    }
  }
  // No queue has the model's name yet. It is added under the service's own user with admin rights,
  // not under the caller's session.
  if (queue.empty()) {
    Session installer = make_session(service_uid_);
    installer.admin = true;
    spool::PrinterRec rec;
    rec.name = driver.name;
    rec.port = port_name;
    rec.driver = driver.name;
    rec.attributes = PRINTER_ATTRIBUTE_QUEUED;
    if (uint32_t err = add_printer(installer, rec)) return err;
    queue = rec.name;
  }
  k72::devices::set_friendly_name(instance_id, driver.name);
  // Wakes the threads that wait on changed_, watch_idle_documents among them, to look at the state
  // again.
  changed_.notify_all();
  return 0;
}

// Sends each present device through the same path as an arrival, after start() has loaded the
// state. Known ports and queues are found again there, so a restart does not duplicate them.
void Service::install_present_devices() {
  Session installer = make_session(service_uid_);
  installer.admin = true;
  for (const auto& d : k72::devices::list()) {
    if (!d.present) continue;
    std::u16string queue;
    uint32_t err = device_change(installer, d.instance_id, true, queue);
    // A device that fails, for example because no staged package matches it, is skipped without a
    // message and does not keep the others from being installed.
    if (err == 0)
      std::fprintf(stderr, "k72spoold: device %s: queue %s\n", k72::to_utf8(d.instance_id).c_str(),
                   k72::to_utf8(queue).c_str());
  }
}

}  // namespace k72::spoold
