// A scripted port monitor below the language monitor and a recording
// stand-in for the spooler's client calls (OpenPrinterW, SetJobW,
// ClosePrinter) and for Sleep, defined in the test program so that the
// monitor code linked into it calls them instead of the platform's.
#pragma once

#include <win/windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace fake {

struct Request {
  DWORD code;
  std::vector<BYTE> in;
};

struct SetJobCall {
  HANDLE hPrinter;
  DWORD jobId;
  DWORD level;
  bool data;
  DWORD command;
};

struct PortMonitor {
  // Script.
  bool openOk = true;
  bool startDocOk = true;
  USHORT negotiatedRead = ECP_HW_NOIRQ;
  USHORT negotiatedWrite = ECP_HW_NOIRQ;
  std::vector<BYTE> readReply;
  bool readOk = true;
  DWORD readError = 0;
  // Record.
  std::vector<std::string> calls;
  std::vector<Request> requests;
  std::vector<BYTE> written;
  DWORD startDocJobId = 0;
  DWORD startDocLevel = 0;
};

struct Spooler {
  std::vector<std::u16string> opened;
  std::vector<HANDLE> closed;
  std::vector<SetJobCall> setJobs;
  bool openFails = false;
};

extern std::mutex lock;
extern PortMonitor port;
extern Spooler spooler;
// Sleep calls made on the recording thread while recordSleeps is set.
extern std::vector<DWORD> sleeps;
extern bool recordSleeps;

MONITOR port_monitor_table();
void reset();

}  // namespace fake
