// RunUpdate: the OK button. The printer route sends the erase, the start
// and the image as three exchanges; the serial route the load address and
// transfer length, then the image four bytes at a time.
#include <cstring>

#include "k72fwupdater.h"

#define FW_REPLY_SIZE 32
#define FW_UPDATE_PAUSE_MS 250
#define FW_SERIAL_CHUNK 4

void (*g_fwProgressHook)(HWND dlg, int percent) = nullptr;

namespace {

// The code the printer's firmware takes for an erase of the update area.
const BYTE kEraseCode[2] = {0x55, 0xAA};

void put_be32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v >> 24);
  p[1] = static_cast<BYTE>(v >> 16);
  p[2] = static_cast<BYTE>(v >> 8);
  p[3] = static_cast<BYTE>(v);
}

void status(HWND dlg, FwText text) { SetDlgItemTextW(dlg, IDC_FW_STATUS, fw_text(text)); }

// A printer that refuses a step answers "NG" (then its error code), one
// that takes it "OK". The erase and the start fail only on "NG"; the image
// counts as written only when the printer confirms its last block.
enum Confirm { NOT_REFUSED, CONFIRMED };

int exchange(HWND dlg, const BYTE* bytes, DWORD count, Confirm need) {
  BYTE reply[FW_REPLY_SIZE] = {};
  if (!ExchangeWithPrinter(g_fw.printerName, bytes, count, reply, sizeof(reply), dlg)) return 0;
  if (need == CONFIRMED) return reply[0] == 'O' && reply[1] == 'K';
  return !(reply[0] == 'N' && reply[1] == 'G');
}

int printer_route(HWND dlg) {
  status(dlg, FWT_CLEARING);
  BYTE erase[7 + 12] = {'U', '0', '0', '0', '0', '1', '2', kEraseCode[0], kEraseCode[1], 0, 0};
  put_be32(erase + 11, g_fwImage.loadAddress);
  put_be32(erase + 15, g_fwImage.transferLength);
  if (!exchange(dlg, erase, sizeof(erase), NOT_REFUSED)) return 0;
  if (!exchange(dlg, reinterpret_cast<const BYTE*>("U100000"), 7, NOT_REFUSED)) return 0;
  status(dlg, FWT_UPDATING);
  Sleep(FW_UPDATE_PAUSE_MS);
  if (!exchange(dlg, g_fwImage.buffer, g_fwImage.transferLength, CONFIRMED)) return 0;
  status(dlg, FWT_STATUS_UPDATED);
  return 1;
}

int serial_route(HWND dlg) {
  if (!OpenSerialPort(1)) return 0;
  BYTE header[8];
  put_be32(header, g_fwImage.loadAddress);
  put_be32(header + 4, g_fwImage.transferLength);
  int ok = WriteSerial(header, sizeof(header)) == sizeof(header);
  DWORD sent = 0;
  while (ok && sent < g_fwImage.transferLength) {
    DWORD n = WriteSerial(g_fwImage.buffer + sent, FW_SERIAL_CHUNK);
    if (n == 0) {
      ok = 0;
      break;
    }
    sent += n;
    int percent = static_cast<int>(static_cast<unsigned long long>(sent) * 100 / g_fwImage.transferLength);
    SendDlgItemMessageW(dlg, IDC_FW_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    if (g_fwProgressHook != nullptr) g_fwProgressHook(dlg, percent);
  }
  CloseSerialPort();
  return ok;
}

}  // namespace

int RunUpdate(HWND dlg) {
  if (g_fw.completed) {
    PostQuitMessage(0);
    return 1;
  }
  if (!g_fwImage.valid) return 0;
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
  SetDlgItemTextW(dlg, IDC_FW_MESSAGE, fw_text(FWT_UPDATING));
  int ok = g_fw.route == FW_ROUTE_PRINTER ? printer_route(dlg) : serial_route(dlg);
  if (ok) {
    SetDlgItemTextW(dlg, IDC_FW_MESSAGE, fw_text(FWT_SUCCEEDED));
    SetDlgItemTextW(dlg, IDOK, u"Finish");
    EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
    g_fw.completed = 1;
  } else {
    SetDlgItemTextW(dlg, IDC_FW_MESSAGE, fw_text(FWT_FAILED));
  }
  return ok;
}
