// The Maintenance page's worker: one button's pattern or command at a
// time per process (the pattern busy flag), the disc check before Repeat
// and Transfer, and the jobs that carry the commands.
#include <cstring>

#include "maintenance.h"
#include "oplog.h"
#include "pattern_image.h"
#include "printer_command.h"
#include "settings_readers.h"
#include "von.h"

namespace {

// The command of a button that sends one at once, or null.
const char* direct_command(int button) {
  switch (button) {
    case IDC_MT_EJECT: return CMD_EJECT;
    case IDC_MT_LOAD: return CMD_LOAD;
    case IDC_MT_DOOR_OPEN: return CMD_DOOR_OPEN;
    case IDC_MT_PLATEN_ROTATE: return CMD_PLATEN_ROTATE;
    case IDC_MT_PLATEN_STOP: return CMD_PLATEN_STOP;
    case IDC_MT_TRANSFER: return CMD_TRANSFER;
    default: return nullptr;
  }
}

int write_all(HANDLE printer, const void* bytes, DWORD cb) {
  DWORD written = 0;
  return WritePrinter(printer, const_cast<void*>(bytes), cb, &written) && written == cb;
}

// "ColorPackage" of the printer data into the record; 0 when the printer
// cannot be opened with full access.
int read_colour_package(LPCWSTR printerName, Uidata* p) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &all)) return 0;
  WCHAR package[SD_COLOR_PACKAGE_BYTES / sizeof(WCHAR) + 1] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataExW(printer, K72_PRINTER_DATA_KEY, SV_COLOR_PACKAGE, &type, reinterpret_cast<LPBYTE>(package),
                        SD_COLOR_PACKAGE_BYTES, &needed) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    lstrcpynW(p->colour_package, package, 16);
  ClosePrinter(printer);
  return 1;
}

// Opens the printer (default access), sends one command, closes it.
int send_command(LPCWSTR printerName, int action, Uidata* p) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) {
    MessageBoxW(nullptr, u"CAN'T OPEN PRINTER", u"ERROR", MB_OK);
    return 0;
  }
  int ok = send_maintenance_command(printer, action, p);
  ClosePrinter(printer);
  return ok;
}

// Waits while the queue holds jobs, in steps, at most the bound.
void wait_queue_empty(LPCWSTR printerName) {
  DWORD start = GetTickCount();
  while (spooler_job_count(printerName, FALSE) != 0 && GetTickCount() - start < QUEUE_EMPTY_WAIT_MS)
    Sleep(WORKER_POLL_MS);
}

// Repeat and Transfer need a disc: asks until there is one or the user
// cancels.
int disc_ready(LPCWSTR printerName, Uidata* p) {
  if (p->status_window) SetDlgItemTextW(p->status_window, IDC_STATUS_DISP_TEXT, ui_string(IDS_TRANSFERRING));
  while (!check_disc_inside(printerName, p)) {
    WCHAR text[256], caption[64];
    lstrcpynW(text, ui_string(IDS_NO_MEDIA), 256);
    lstrcpynW(caption, ui_string(IDS_ERROR), 64);
    if (MessageBoxW(nullptr, text, caption, MB_OKCANCEL) != IDOK) return 0;
  }
  return 1;
}

}  // namespace

void print_pattern(int button, LPCWSTR printerName, Uidata* p) {
  p->pending_button = button;
  if (spooler_job_count(printerName, FALSE) != 0) {
    ui_message(IDS_JOB_IN_SPOOLER_CMD, IDS_ERROR);
    return;
  }
  // The busy flag is taken here, on the page's thread, so that a second
  // click while a worker runs (or is only starting) is dropped at once;
  // the worker gives it back.
  if (!pattern_busy_take()) {
    log_line_d(0, K72_LOG_TAG, u"maintenance click dropped while a worker runs", button);
    return;
  }
  // The worker gets its own copy of the button: a later click may change
  // the record's before the worker reads it.
  auto* work = static_cast<MaintenanceWork*>(LocalAlloc(LPTR, sizeof(MaintenanceWork)));
  HANDLE thread = nullptr;
  if (work) {
    work->printerName = printerName;
    work->button = button;
    thread = CreateThread(nullptr, 0, print_thread, work, 0, nullptr);
  }
  if (!thread) {
    if (work) LocalFree(work);
    pattern_busy_release();
    return;
  }
  CloseHandle(thread);
}

DWORD WINAPI print_thread(LPVOID param) {
  MaintenanceWork work = *static_cast<MaintenanceWork*>(param);
  LocalFree(param);
  Uidata* p = UID_GetNodeAddress(work.printerName);
  if (p == nullptr || spooler_job_count(work.printerName, TRUE) != 0) {
    pattern_busy_release();
    return 0;
  }
  int code = GetRibbonType(p->ribbon_type, p->ribbon_kind);
  switch (work.button) {
    case IDC_MT_PRINT_POSITION: draw_image(PATTERN_POSITIONING, code, p, work.printerName); break;
    case IDC_MT_PRINT_CMYK: draw_image(PATTERN_CMYK, code, p, work.printerName); break;
    case IDC_MT_PRINT_ASPECT: draw_image(PATTERN_ASPECT, code, p, work.printerName); break;
    case IDC_MT_REPEAT:
    case IDC_MT_TRANSFER:
      if (disc_ready(work.printerName, p)) send_command(work.printerName, work.button, p);
      break;
    default:
      if (direct_command(work.button)) send_command(work.printerName, work.button, p);
      break;
  }
  pattern_busy_release();
  return 0;
}

int send_maintenance_command(HANDLE hPrinter, int action, Uidata* p) {
  BYTE bytes[REPEAT_COMMAND_BYTES];
  DWORD cb = PRINTER_COMMAND_LENGTH;
  if (action == IDC_MT_REPEAT) {
    // Print again what the printer holds, with the package's slot and the
    // ribbon, then transfer.
    if (!read_colour_package(p->devName, p)) {
      MessageBoxW(nullptr, u"Can not Open Printer", u"Error", MB_OK);
      return 0;
    }
    int code = GetRibbonType(p->ribbon_type, p->ribbon_kind);
    const colorini* ci = CI_FindPackage(p->colour_package);
    std::memcpy(bytes, CMD_REPEAT_START, PRINTER_COMMAND_LENGTH);
    bytes[7] = static_cast<BYTE>(ci ? package_slot(ci, code) : 0);
    bytes[8] = static_cast<BYTE>(RIBBON_BYTE_BASE + code);
    std::memcpy(bytes + 9, CMD_TRANSFER, PRINTER_COMMAND_LENGTH);
    cb = REPEAT_COMMAND_BYTES;
  } else {
    const char* command = direct_command(action);
    if (!command) return 0;
    std::memcpy(bytes, command, PRINTER_COMMAND_LENGTH);
  }
  WCHAR docName[64];
  lstrcpynW(docName, ui_string(IDS_MECHANICAL_JOB), 64);
  DOC_INFO_1W doc = {docName, nullptr, const_cast<LPWSTR>(u"RAW")};
  if (StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) return 0;
  if (!write_all(hPrinter, bytes, cb)) {
    // A command cut short is not left in the queue.
    AbortPrinter(hPrinter);
    return 0;
  }
  EndDocPrinter(hPrinter);
  return 1;
}

void load_or_eject(int load, LPCWSTR printerName, Uidata* p) {
  send_command(printerName, load ? IDC_MT_LOAD : IDC_MT_EJECT, p);
  wait_queue_empty(printerName);
}

int check_disc_inside(LPCWSTR printerName, Uidata* p) {
  load_or_eject(1, printerName, p);
  DWORD start = GetTickCount();
  for (;;) {
    if (!get_printer_info(0, printerName)) {
      ui_message(IDS_COMM_ERROR, IDS_ERROR);
      return 0;
    }
    if (p->_info.tray_loaded != 0) break;
    if (GetTickCount() - start >= TRAY_LOADED_WAIT_MS) {
      log_line(0, K72_LOG_TAG, u"tray not loaded in time");
      break;
    }
    Sleep(WORKER_POLL_MS);
  }
  if (p->_info.tray_loaded != 0 && p->_info.cd_present == 1) return 1;
  load_or_eject(0, printerName, p);
  return 0;
}
