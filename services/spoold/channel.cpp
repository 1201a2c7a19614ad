#include "channel.h"

#include <unistd.h>

#include <filesystem>
#include <map>

#include "k72/strings.h"
#include "port_monitor.h"
#include "store.h"

namespace k72::spoold {
namespace {

std::mutex g_monitors_lock;
std::map<std::u16string, LPMONITOREX>& loaded_monitors() {
  static std::map<std::u16string, LPMONITOREX> table;
  return table;
}

// Loads a language monitor once per process and asks it for its table.
LPMONITOREX load_monitor(const std::u16string& name) {
  std::lock_guard guard(g_monitors_lock);
  auto key = k72::fold_case(name);
  if (auto it = loaded_monitors().find(key); it != loaded_monitors().end()) return it->second;
  std::u16string library;
  std::vector<spool::MonitorRec> known;
  if (load_monitors(known) == ERROR_SUCCESS)
    for (const auto& m : known)
      if (k72::equal_nocase(m.name, name)) library = m.library;
  if (library.empty()) library = k72::to_utf16(library_dir() + "/" + k72::to_utf8(name) + ".so");
  HMODULE module = LoadLibraryW(library.c_str());
  if (!module) {
    SetLastError(ERROR_UNKNOWN_PRINT_MONITOR);
    return nullptr;
  }
  auto init = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR>(
      reinterpret_cast<void*>(GetProcAddress(module, INITIALIZE_PRINT_MONITOR_NAME)));
  if (!init) {
    FreeLibrary(module);
    SetLastError(ERROR_INVALID_PRINT_MONITOR);
    return nullptr;
  }
  std::u16string key_path = std::u16string(kMonitorsKey) + u"\\" + name;
  LPMONITOREX table = init(key_path.data());
  if (!table) {
    DWORD err = GetLastError();
    FreeLibrary(module);
    SetLastError(err ? err : ERROR_INVALID_PRINT_MONITOR);
    return nullptr;
  }
  loaded_monitors()[key] = table;  // stays loaded for the life of the service
  return table;
}

}  // namespace

std::string library_dir() {
  if (const char* build = std::getenv("K72_BUILD_DIR"); build && *build) return std::string(build) + "/lib";
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "lib";
  return (exe.parent_path().parent_path() / "lib").string();
}

Channel::~Channel() { close(); }

bool Channel::acquire(const std::atomic<bool>* cancel, uid_t holder) {
  std::unique_lock guard(lock_);
  while (busy_) {
    if (cancel && *cancel) return false;
    free_.wait_for(guard, std::chrono::milliseconds(100));
  }
  busy_ = true;
  holder_ = holder;
  return true;
}

std::optional<uid_t> Channel::holder() {
  std::lock_guard guard(lock_);
  if (!busy_) return std::nullopt;
  return holder_;
}

void Channel::release() {
  {
    std::lock_guard guard(lock_);
    busy_ = false;
  }
  free_.notify_one();
}

bool Channel::ensure_open(const std::u16string& printer) {
  std::lock_guard guard(open_lock_);
  if (fn_) return true;
  LPMONITOREX port_monitor = builtin_port_monitor();
  HANDLE h = nullptr;
  if (monitor_.empty()) {
    if (!port_monitor->Monitor.pfnOpenPort(port_.data(), &h)) return false;
    fn_ = &port_monitor->Monitor;
  } else {
    LPMONITOREX lm = load_monitor(monitor_);
    if (!lm) return false;
    if (!lm->Monitor.pfnOpenPortEx) {
      SetLastError(ERROR_INVALID_PRINT_MONITOR);
      return false;
    }
    std::u16string printer_copy = printer;
    if (!lm->Monitor.pfnOpenPortEx(port_.data(), printer_copy.data(), &h, &port_monitor->Monitor)) return false;
    fn_ = &lm->Monitor;
  }
  handle_ = h;
  return true;
}

bool Channel::start_doc(const std::u16string& printer, uint32_t job_id, const std::u16string& document,
                        const std::u16string& datatype) {
  if (!ensure_open(printer)) return false;
  std::u16string name = printer, doc = document, type = datatype;
  DOC_INFO_1W info{doc.data(), nullptr, type.data()};
  if (!fn_->pfnStartDocPort) return true;
  return fn_->pfnStartDocPort(handle_, name.data(), job_id, 1, reinterpret_cast<LPBYTE>(&info));
}

bool Channel::write(const uint8_t* data, uint32_t size, uint32_t* written) {
  *written = 0;
  if (!fn_ || !fn_->pfnWritePort) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD n = 0;
  BOOL ok = fn_->pfnWritePort(handle_, const_cast<uint8_t*>(data), size, &n);
  *written = n;
  return ok;
}

bool Channel::read(uint8_t* data, uint32_t size, uint32_t* got) {
  *got = 0;
  if (!ensure_open(u"")) return false;
  if (!fn_->pfnReadPort) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  DWORD n = 0;
  BOOL ok = fn_->pfnReadPort(handle_, data, size, &n);
  *got = std::min<DWORD>(n, size);
  return ok;
}

bool Channel::end_doc() {
  if (!fn_ || !fn_->pfnEndDocPort) return true;
  return fn_->pfnEndDocPort(handle_);
}

void Channel::close() {
  std::lock_guard guard(open_lock_);
  if (fn_ && fn_->pfnClosePort) fn_->pfnClosePort(handle_);
  fn_ = nullptr;
  handle_ = nullptr;
}

}  // namespace k72::spoold
