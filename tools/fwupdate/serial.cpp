// The serial route: COM1 at 19200 baud, 8 data bits, no parity, one stop bit.
#include "k72fwupdater.h"

namespace {
// Keeps the one open port in g_serial, which OpenSerialPort sets up, WriteSerial sends through and
// CloseSerialPort resets to INVALID_HANDLE_VALUE.
HANDLE g_serial = INVALID_HANDLE_VALUE;
}

int OpenSerialPort(int port) {
  WCHAR name[16];
  wsprintfW(name, u"COM%d:", port);
  g_serial = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (g_serial == INVALID_HANDLE_VALUE) {
    MessageBoxW(nullptr, fw_text(FWT_NO_COM), FW_INFO_CAPTION, MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  // Reading the current state first keeps the line settings not assigned below, such as flow
  // control.
  if (!GetCommState(g_serial, &dcb)) {
    show_last_error(GetLastError(), 0);
    CloseSerialPort();
    return 0;
  }
  dcb.BaudRate = CBR_19200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  if (!SetCommState(g_serial, &dcb)) {
    show_last_error(GetLastError(), 0);
    CloseSerialPort();
    return 0;
  }
  return 1;
}

DWORD WriteSerial(const BYTE* bytes, DWORD count) {
  DWORD total = 0;
  while (total < count) {
    DWORD done = 0;
    // A write that succeeds with 0 bytes must also end the loop, or it would never finish; callers
    // see a total below count.
    if (!WriteFile(g_serial, bytes + total, count - total, &done, nullptr) || done == 0) break;
    total += done;
  }
  return total;
}

void CloseSerialPort() {
  if (g_serial != INVALID_HANDLE_VALUE) CloseHandle(g_serial);
  g_serial = INVALID_HANDLE_VALUE;
}
