// The job that carries the mechanical block, and the "Printer status" box
// shown while a worker waits for the printer to store it and then writes
// the operation memo.
#include "oplog.h"
#include "pages.h"
#include "printer_command.h"
#include "von.h"

namespace {

// Sends a job to the printer and holds the caller in a modal box until the outcome is known.
// send_mechanical_adjustment spools the job, starts msg_thread and blocks in the dialog; the
// thread polls the queue and the printer, writes the memo or reports an error, then closes the
// box. The two threads meet in the record's status_window, set at WM_INITDIALOG and cleared by
// close_status_display.
#define STATUS_POLL_MS 1000
#define MECHANICAL_BLOCK_SIZE 32

int write_bytes(HANDLE printer, const void* bytes, DWORD cb) {
  DWORD written = 0;
  return WritePrinter(printer, const_cast<void*>(bytes), cb, &written) && written == cb;
}

void set_status_text(Uidata* p, UINT id) {
  HWND box = p->status_window;
  if (box) SetDlgItemTextW(box, IDC_STATUS_DISP_TEXT, id ? ui_string(id) : u"");
}

}  // namespace

int send_mechanical_adjustment(HANDLE hPrinter, Uidata* p, BOOL sendBlock, HWND hOwner) {
  WCHAR docName[64];
  lstrcpynW(docName, ui_string(IDS_MECHANICAL_JOB), 64);
  DOC_INFO_1W doc = {docName, nullptr, const_cast<LPWSTR>(u"RAW")};
  if (StartDocPrinterW(hPrinter, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) return 0;
  // Without the block the job is empty, yet the wait still follows.
  if (sendBlock) {
    const char* command = p->photo_ribbon == 1 ? "C260032" : "C060032";
    if (!write_bytes(hPrinter, command, PRINTER_COMMAND_LENGTH) ||
        !write_bytes(hPrinter, p->_mecha_data, MECHANICAL_BLOCK_SIZE) ||
        !write_bytes(hPrinter, "C990000", PRINTER_COMMAND_LENGTH)) {
      // A block cut short never reaches the printer.
      AbortPrinter(hPrinter);
      return 0;
    }
  }
  // The job must be ended before the worker starts, because the worker waits for the queue to run
  // empty.
  EndDocPrinter(hPrinter);
  HANDLE worker = CreateThread(nullptr, 0, msg_thread, p, 0, nullptr);
  if (worker == nullptr) return 0;
  CloseHandle(worker);
  DialogBoxParamW(hInstUI, u"STATUS_DISP", hOwner, StatusDispProc, reinterpret_cast<LPARAM>(p));
  return 1;
}

INT_PTR CALLBACK StatusDispProc(HWND hDlg, UINT msg, WPARAM /*wParam*/, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* p = reinterpret_cast<Uidata*>(lParam);
      SetDlgItemTextW(hDlg, IDC_STATUS_DISP_TEXT, u"");
      if (p) p->status_window = hDlg;
      return TRUE;
    }
    case WM_COMMAND:
    case WM_CLOSE:
      return TRUE;  // only the waiting worker closes the box
  }
  return FALSE;
}

void close_status_display(LPCWSTR printerName) {
  Uidata* p = UID_GetNodeAddress(printerName);
  if (p == nullptr || p->status_window == nullptr) return;
  HWND box = p->status_window;
  // Cleared before the box ends, so later calls find null and do nothing.
  p->status_window = nullptr;
  EndDialog(box, IDOK);
}

DWORD WINAPI msg_thread(LPVOID record) {
  auto* p = static_cast<Uidata*>(record);
  DWORD start = GetTickCount();
  bool stored = false;
  for (;;) {
    Sleep(STATUS_POLL_MS);
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFF00 to 0x00000100 gives
    // 0x200, or 512 ms.
    if (GetTickCount() - start > STORE_WAIT_MAX_MS) {
      log_line(0, K72_LOG_TAG, u"printer did not store the adjustment in time");
      break;
    }
    // The box may not be up yet; the time limit above still counts.
    if (p->status_window == nullptr) continue;
    set_status_text(p, IDS_WRITING_DATA);
    if (spooler_job_count(p->devName, FALSE) != 0) continue;
    if (!get_printer_info(0, p->devName)) break;
    if (classify_status_code(static_cast<WORD>(p->status_word)) != STATUS_BUSY_AFTER_WRITE) {
      stored = true;
      break;
    }
  }
  if (stored) {
    send_opmemo_user_settings(p->devName, p);
  } else {
    ui_message(IDS_COMM_ERROR, IDS_ERROR);
  }
  // Comes last, as closing the box lets send_mechanical_adjustment return.
  close_status_display(p->devName);
  return 0;
}
