// The printer route: each exchange in a raw job of its own, the document
// started by a worker thread that the updater gives 3000 ms, the bytes in
// 512-byte blocks each followed by its reply.
#include <atomic>
#include <memory>

#include "k72fwupdater.h"
#include "printer_exchange.h"

namespace {

// Shared by the exchange and its document-start worker; a worker still
// blocked when the exchange gives up keeps the record alive until it ends.
struct DocStart {
  HANDLE hPrinter = nullptr;
  DOC_INFO_1W doc{};
  std::atomic<LONG> outcome{0};  // 1 started, -1 failed
  std::atomic<DWORD> jobId{0};
  std::atomic<LONG> done{0};  // written last
};

DWORD WINAPI start_document(LPVOID param) {
  std::unique_ptr<std::shared_ptr<DocStart>> hold(static_cast<std::shared_ptr<DocStart>*>(param));
  DocStart& r = **hold;
  DWORD job = StartDocPrinterW(r.hPrinter, 1, reinterpret_cast<LPBYTE>(&r.doc));
  r.jobId = job;
  r.outcome = job != 0 ? 1 : -1;
  r.done = 1;
  return 0;
}

void set_progress(HWND dlg, DWORD sent, DWORD count) {
  if (dlg == nullptr) return;
  int percent = static_cast<int>(static_cast<unsigned long long>(sent) * 100 / count);
  SendDlgItemMessageW(dlg, IDC_FW_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  if (g_fwProgressHook != nullptr) g_fwProgressHook(dlg, percent);
}

int fail(PrinterChannel* ch, LPCWSTR printerName, int endDocument) {
  if (ch->hPort != nullptr) ClosePrinter(ch->hPort);
  if (ch->hPrinter != nullptr) {
    if (endDocument) EndDocPrinter(ch->hPrinter);
    ClosePrinter(ch->hPrinter);
  }
  ch->hPort = ch->hPrinter = nullptr;
  SetPrinterDirect(printerName, TRUE);
  return 0;
}

// One block: the write, the wait for the job to print, the reply read. A
// reply that cannot be read is shown and the exchange goes on.
int send_block(PrinterChannel* ch, const BYTE* bytes, DWORD count, BYTE* reply, DWORD cbReply, int inBlocks) {
  DWORD got = 0;
  if (exchange_on_channel(ch, bytes, count, nullptr, 0, EXCHANGE_ONE_WRITE, reply, cbReply, &got)) return 1;
  if (ch->failedStep != CHANNEL_FAILED_READ) return 0;
  show_last_error(GetLastError(), inBlocks);
  return 1;
}

}  // namespace

int ExchangeWithPrinter(LPCWSTR printerName, const BYTE* bytes, DWORD count, BYTE* reply, DWORD cbReply,
                        HWND progressDlg) {
  SetPrinterDirect(printerName, FALSE);
  PrinterChannel ch;
  if (!channel_open_queue(&ch, printerName, CHANNEL_POLL_FWUPDATE)) return fail(&ch, printerName, 0);

  auto record = std::make_shared<DocStart>();
  record->hPrinter = ch.hPrinter;
  record->doc.pDocName = const_cast<LPWSTR>(CHANNEL_DOCUMENT_NAME);
  record->doc.pDatatype = const_cast<LPWSTR>(u"RAW");
  auto hold = std::make_unique<std::shared_ptr<DocStart>>(record);
  HANDLE worker = CreateThread(nullptr, 0, start_document, hold.get(), 0, nullptr);
  if (worker == nullptr) return fail(&ch, printerName, 0);
  hold.release();  // the worker owns its copy now
  Sleep(FW_DOC_START_WAIT_MS);
  LONG done = record->done;
  DWORD job = record->jobId;
  CloseHandle(worker);
  if (!done || job == 0) return fail(&ch, printerName, 0);
  ch.JobId = job;
  if (!channel_open_port(&ch)) return fail(&ch, printerName, 1);

  if (count <= FW_BLOCK_SIZE) {
    if (!send_block(&ch, bytes, count, reply, cbReply, 0)) return fail(&ch, printerName, 1);
  } else {
    DWORD sent = 0;
    while (sent < count) {
      DWORD block = count - sent < FW_BLOCK_SIZE ? count - sent : FW_BLOCK_SIZE;
      if (!send_block(&ch, bytes + sent, block, reply, cbReply, 1)) return fail(&ch, printerName, 1);
      sent += block;
      if (sent == count || sent % FW_PROGRESS_STEP == 0) {
        set_progress(progressDlg, sent, count);
        Sleep(FW_PROGRESS_PAUSE_MS);
      }
    }
  }
  if (!EndDocPrinter(ch.hPrinter)) {
    ClosePrinter(ch.hPort);
    ch.hPort = nullptr;
    return fail(&ch, printerName, 0);
  }
  ClosePrinter(ch.hPort);
  ClosePrinter(ch.hPrinter);
  SetPrinterDirect(printerName, TRUE);
  return 1;
}
