// A language monitor for the spooler tests: passes every call to the port
// monitor below, logs each call to $K72_TEST_MONITOR_LOG, and reports the
// job's last page ejected at document end (unless $K72_TEST_MONITOR_SILENT).
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "k72/strings.h"
#include "win/windows.h"
#include "win/winsplp.h"
#include "win/winspool.h"

namespace {

// Stands between the spooler and the port monitor below it, logging calls as they pass.
// InitializePrintMonitor hands out the function table, and open_port_ex makes a Port holding a
// copy of the lower monitor's table and its handle. The pointer to that Port is the handle the
// other functions get back, until close_port frees it. start_doc has to come before end_doc, which
// uses the stored printer and job to report the ejected page.
struct Port {
  MONITOR below;
  HANDLE handle;
  std::u16string printer;
  DWORD job;
};

std::mutex g_log_lock;

// Opens and closes the file for each line, so a line can be read by the test process once the call
// returns. The lock keeps threads from writing at the same time.
void log(const std::string& line) {
  const char* path = std::getenv("K72_TEST_MONITOR_LOG");
  if (!path) return;
  std::lock_guard guard(g_log_lock);
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

BOOL WINAPI open_port_ex(LPWSTR port, LPWSTR, PHANDLE out, LPMONITOR below) {
  auto* p = new Port{*below, nullptr, {}, 0};
  // On failure the Port is freed and *out stays unset.
  if (!below->pfnOpenPort(port, &p->handle)) {
    delete p;
    return FALSE;
  }
  log("open " + k72::to_utf8(port));
  *out = p;
  return TRUE;
}

BOOL WINAPI start_doc(HANDLE h, LPWSTR printer, DWORD job, DWORD level, LPBYTE info) {
  auto* p = static_cast<Port*>(h);
  p->printer = printer;
  p->job = job;
  log("start " + std::to_string(job));
  return p->below.pfnStartDocPort(p->handle, printer, job, level, info);
}

BOOL WINAPI write_port(HANDLE h, LPBYTE data, DWORD size, LPDWORD written) {
  auto* p = static_cast<Port*>(h);
  log("write " + std::to_string(size));
  return p->below.pfnWritePort(p->handle, data, size, written);
}

BOOL WINAPI read_port(HANDLE h, LPBYTE data, DWORD size, LPDWORD got) {
  auto* p = static_cast<Port*>(h);
  // Logged after the call, because *got is only known then; write_port logs the requested size
  // beforehand.
  BOOL ok = p->below.pfnReadPort(p->handle, data, size, got);
  log("read " + std::to_string(*got));
  return ok;
}

BOOL WINAPI end_doc(HANDLE h) {
  auto* p = static_cast<Port*>(h);
  // The port below ends its document before the report, which may complete the job. "ejected" is
  // logged only if the spooler accepted the report.
  BOOL ok = p->below.pfnEndDocPort(p->handle);
  log("end " + std::to_string(p->job));
  if (!std::getenv("K72_TEST_MONITOR_SILENT")) {
    HANDLE printer;
    if (OpenPrinterW(p->printer.data(), &printer, nullptr)) {
      if (SetJobW(printer, p->job, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED)) log("ejected " + std::to_string(p->job));
      ClosePrinter(printer);
    }
  }
  return ok;
}

BOOL WINAPI close_port(HANDLE h) {
  auto* p = static_cast<Port*>(h);
  BOOL ok = p->below.pfnClosePort(p->handle);
  delete p;
  return ok;
}

}  // namespace

K72_EXPORT LPMONITOREX WINAPI InitializePrintMonitor(LPWSTR registry_root) {
  // Static, because the caller keeps using the table after the return. Entries not set here stay
  // null.
  static MONITOREX table{};
  table.dwMonitorSize = MONITOR_TABLE_SIZE;
  table.Monitor.pfnOpenPortEx = open_port_ex;
  table.Monitor.pfnStartDocPort = start_doc;
  table.Monitor.pfnWritePort = write_port;
  table.Monitor.pfnReadPort = read_port;
  table.Monitor.pfnEndDocPort = end_doc;
  table.Monitor.pfnClosePort = close_port;
  log("init " + k72::to_utf8(registry_root));
  return &table;
}
