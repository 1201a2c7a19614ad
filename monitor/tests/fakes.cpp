/*
 * Plays both neighbours of the language monitor for tests: the port monitor below it and the
 * spooler's client calls above it. The functions in the table from port_monitor_table answer as
 * the script fields of port direct and record what they were given, while the printer and job
 * calls record into spooler. A test calls reset first, adjusts the script, drives the monitor and
 * then reads the records.
 */
#include "fakes.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace fake {

std::mutex lock;
PortMonitor port;
Spooler spooler;
std::vector<DWORD> sleeps;
bool recordSleeps = false;
static std::thread::id recordingThread;
// Differs from the monitor's own record pointer, so the fakes that compare handles refuse a call
// that passes the wrong one.
static HANDLE const kPortHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5150));
// Each successful open gets a new value, 0x1000, then 0x1001. The reset function does not rewind
// it, so tests cannot count on fixed handles.
static uintptr_t nextPrinter = 0x1000;

// Takes the lock itself, and std::mutex is not recursive, so a caller must not hold it already.
static void note(const char* what) {
  std::lock_guard<std::mutex> guard(lock);
  port.calls.push_back(what);
}

static BOOL WINAPI OpenPort(LPWSTR, PHANDLE pHandle) {
  note("OpenPort");
  if (!port.openOk) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  *pHandle = kPortHandle;
  return TRUE;
}

static BOOL WINAPI StartDocPort(HANDLE hPort, LPWSTR, DWORD JobId, DWORD Level, LPBYTE) {
  note("StartDocPort");
  if (hPort != kPortHandle) return FALSE;
  // Stored before the scripted failure, so the arguments of a refused start can be checked too.
  port.startDocJobId = JobId;
  port.startDocLevel = Level;
  if (!port.startDocOk) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}

static BOOL WINAPI WritePort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuf, LPDWORD pcbWritten) {
  note("WritePort");
  if (hPort != kPortHandle) return FALSE;
  port.written.insert(port.written.end(), pBuffer, pBuffer + cbBuf);
  *pcbWritten = cbBuf;
  return TRUE;
}

static BOOL WINAPI ReadPort(HANDLE hPort, LPBYTE pBuffer, DWORD cbBuffer, LPDWORD pcbRead) {
  note("ReadPort");
  if (hPort != kPortHandle) return FALSE;
  if (!port.readOk) {
    *pcbRead = 0;
    SetLastError(port.readError);
    return FALSE;
  }
  // The reply is not used up: with 10 bytes scripted and a 4-byte buffer, every read returns the
  // same first 4.
  DWORD n = std::min<DWORD>(cbBuffer, static_cast<DWORD>(port.readReply.size()));
  if (n != 0) std::memcpy(pBuffer, port.readReply.data(), n);
  *pcbRead = n;
  return TRUE;
}

static BOOL WINAPI EndDocPort(HANDLE) {
  note("EndDocPort");
  return TRUE;
}

static BOOL WINAPI ClosePort(HANDLE) {
  note("ClosePort");
  return TRUE;
}

static BOOL WINAPI GetPrinterDataFromPort(HANDLE hPort, DWORD ControlID, LPWSTR, LPWSTR lpInBuffer, DWORD cbInBuffer,
                                          LPWSTR lpOutBuffer, DWORD cbOutBuffer, LPDWORD lpcbReturned) {
  if (hPort != kPortHandle) return FALSE;
  auto* in = reinterpret_cast<BYTE*>(lpInBuffer);
  {
    std::lock_guard<std::mutex> guard(lock);
    port.requests.push_back({ControlID, std::vector<BYTE>(in, in + cbInBuffer)});
  }
  if (ControlID == IOCTL_PAR_SET_INFORMATION) {
    *lpcbReturned = 0;
    return TRUE;
  }
  if (ControlID == IOCTL_IEEE1284_NEGOTIATE && cbOutBuffer >= sizeof(PARCLASS_NEGOTIATION_MASK)) {
    PARCLASS_NEGOTIATION_MASK want;
    std::memcpy(&want, in, sizeof(want));
    PARCLASS_NEGOTIATION_MASK got = {0, 0};
    // Any non-zero read mask gets the scripted pair, whatever was asked for. The defaults satisfy
    // NegotiateHardwareEcp on its first try; changing either one makes it go through all its
    // tries.
    if (want.usReadMask != 0) got = {port.negotiatedRead, port.negotiatedWrite};
    std::memcpy(lpOutBuffer, &got, sizeof(got));
    *lpcbReturned = sizeof(got);
    return TRUE;
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

MONITOR port_monitor_table() {
  MONITOR table = {};
  table.pfnOpenPort = OpenPort;
  table.pfnStartDocPort = StartDocPort;
  table.pfnWritePort = WritePort;
  table.pfnReadPort = ReadPort;
  table.pfnEndDocPort = EndDocPort;
  table.pfnClosePort = ClosePort;
  table.pfnGetPrinterDataFromPort = GetPrinterDataFromPort;
  return table;
}

// Call it on the thread that will drive the monitor, since only that thread's pauses are recorded.
void reset() {
  std::lock_guard<std::mutex> guard(lock);
  port = PortMonitor();
  spooler = Spooler();
  sleeps.clear();
  recordSleeps = false;
  recordingThread = std::this_thread::get_id();
}

}  // namespace fake

// The spooler's client calls, as the monitor sees them.
extern "C" BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
  std::lock_guard<std::mutex> guard(fake::lock);
  // Recorded before the scripted failure, so opened lists failed attempts as well.
  fake::spooler.opened.push_back(pPrinterName);
  if (fake::spooler.openFails) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  *phPrinter = reinterpret_cast<HANDLE>(fake::nextPrinter++);
  return TRUE;
}

extern "C" BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  std::lock_guard<std::mutex> guard(fake::lock);
  fake::spooler.closed.push_back(hPrinter);
  return TRUE;
}

extern "C" BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  std::lock_guard<std::mutex> guard(fake::lock);
  fake::spooler.setJobs.push_back({hPrinter, JobId, Level, pJob != nullptr, Command});
  return TRUE;
}

// Records the pauses of the thread under test and then really sleeps.
extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
  if (fake::recordSleeps && std::this_thread::get_id() == fake::recordingThread) {
    std::lock_guard<std::mutex> guard(fake::lock);
    fake::sleeps.push_back(dwMilliseconds);
  }
  using SleepFn = void (*)(DWORD);
  // RTLD_NEXT finds the definition after this one, so the call does not come back here. The lock
  // is already released, so other threads can record during the pause.
  static auto real = reinterpret_cast<SleepFn>(dlsym(RTLD_NEXT, "Sleep"));
  if (real != nullptr) real(dwMilliseconds);
}
