// Raw-job command exchange: commands go out in the job, replies come back
// on the port's read handle once the spooler is sending the job.
#include "printer_exchange.h"

#include <cstring>

#include "k72/clock.h"

static void release_channel(PrinterChannel* pChannel, int abortJob) {
  DWORD error = GetLastError();
  if (pChannel->hPort != nullptr) ClosePrinter(pChannel->hPort);
  if (pChannel->hPrinter != nullptr) {
    if (pChannel->JobId != 0) {
      if (abortJob)
        AbortPrinter(pChannel->hPrinter);
      else
        EndDocPrinter(pChannel->hPrinter);
    }
    ClosePrinter(pChannel->hPrinter);
  }
  pChannel->hPort = nullptr;
  pChannel->hPrinter = nullptr;
  pChannel->JobId = 0;
  SetLastError(error);
}

PRINTER_INFO_2W* read_printer_info2(HANDLE hPrinter) {
  DWORD needed = 0;
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) {
    if (GetLastError() == 0 || GetLastError() == ERROR_INSUFFICIENT_BUFFER) SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto* info = static_cast<PRINTER_INFO_2W*>(LocalAlloc(LPTR, needed));
  if (info == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!GetPrinterW(hPrinter, 2, reinterpret_cast<LPBYTE>(info), needed, &needed)) {
    LocalFree(info);
    return nullptr;
  }
  return info;
}

void SetPrinterDirect(LPCWSTR printerName, BOOL queued) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, &defaults)) return;
  if (PRINTER_INFO_2W* info = read_printer_info2(printer)) {
    info->Attributes &= ~static_cast<DWORD>(PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT);
    info->Attributes |= queued ? PRINTER_ATTRIBUTE_QUEUED : PRINTER_ATTRIBUTE_DIRECT;
    info->pSecurityDescriptor = nullptr;
    SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info), 0);
    LocalFree(info);
  }
  ClosePrinter(printer);
}

int port_read_handle_name(HANDLE hPrinter, LPWSTR pOut, DWORD cchOut) {
  PRINTER_INFO_2W* info = read_printer_info2(hPrinter);
  if (info == nullptr) return 0;
  int ok = 0;
  if (info->pPortName != nullptr && info->pPortName[0] != 0) {
    static const char16_t suffix[] = u", Port";
    DWORD n = 0;
    while (info->pPortName[n] != 0) ++n;
    DWORD total = n + (sizeof(suffix) / sizeof(suffix[0]));
    if (total <= cchOut) {
      std::memcpy(pOut, info->pPortName, n * sizeof(WCHAR));
      std::memcpy(pOut + n, suffix, sizeof(suffix));
      ok = 1;
    } else {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
  } else {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
  }
  LocalFree(info);
  return ok;
}

int channel_open_queue(PrinterChannel* pChannel, LPCWSTR pPrinterName, DWORD pollMs) {
  if (pChannel == nullptr || pPrinterName == nullptr || pPrinterName[0] == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(pChannel, 0, sizeof(*pChannel));
  pChannel->pollMs = pollMs;
  pChannel->maxWaitMs = CHANNEL_PRINTING_WAIT_MAX;
  if (!OpenPrinterW(const_cast<LPWSTR>(pPrinterName), &pChannel->hPrinter, nullptr)) {
    pChannel->hPrinter = nullptr;
    return 0;
  }
  return 1;
}

int channel_start_document(PrinterChannel* pChannel, LPCWSTR pDocName) {
  DOC_INFO_1W doc = {const_cast<LPWSTR>(pDocName), nullptr, const_cast<LPWSTR>(u"RAW")};
  pChannel->JobId = StartDocPrinterW(pChannel->hPrinter, 1, reinterpret_cast<LPBYTE>(&doc));
  return pChannel->JobId != 0;
}

int channel_open_port(PrinterChannel* pChannel) {
  WCHAR portName[MAX_PATH + 16];
  if (!port_read_handle_name(pChannel->hPrinter, portName, sizeof(portName) / sizeof(portName[0])) ||
      !OpenPrinterW(portName, &pChannel->hPort, nullptr)) {
    pChannel->hPort = nullptr;
    return 0;
  }
  return 1;
}

int open_printer_channel(PrinterChannel* pChannel, LPCWSTR pPrinterName, DWORD pollMs) {
  if (!channel_open_queue(pChannel, pPrinterName, pollMs)) return 0;
  if (!channel_start_document(pChannel, CHANNEL_DOCUMENT_NAME) || !channel_open_port(pChannel)) {
    release_channel(pChannel, 1);
    return 0;
  }
  return 1;
}

// Polls the job's level-1 information until the printing bit is set.
static int wait_until_printing(PrinterChannel* pChannel) {
  DWORD start = GetTickCount();
  DWORD cb = pChannel->cbJobInfo < sizeof(JOB_INFO_1W) ? static_cast<DWORD>(sizeof(JOB_INFO_1W)) : pChannel->cbJobInfo;
  auto* info = static_cast<JOB_INFO_1W*>(LocalAlloc(LPTR, cb));
  if (info == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  int result = 0;
  for (;;) {
    DWORD needed = 0;
    if (!GetJobW(pChannel->hPrinter, pChannel->JobId, 1, reinterpret_cast<LPBYTE>(info), cb, &needed)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= cb) break;
      LocalFree(info);
      cb = needed;
      info = static_cast<JOB_INFO_1W*>(LocalAlloc(LPTR, cb));
      if (info == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
      }
      continue;
    }
    // A job already printed has also reached the printer.
    if (info->Status & (JOB_STATUS_PRINTING | JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) {
      result = 1;
      break;
    }
    if (info->Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) {
      SetLastError(ERROR_PRINT_CANCELLED);
      break;
    }
    if (GetTickCount() - start > pChannel->maxWaitMs) {
      SetLastError(ERROR_TIMEOUT);
      break;
    }
    Sleep(k72::poll_period_ms(pChannel->pollMs));
  }
  if (info != nullptr) LocalFree(info);
  return result;
}

static int write_all(HANDLE hPrinter, const BYTE* p, DWORD cb) {
  DWORD written = 0;
  if (!WritePrinter(hPrinter, const_cast<BYTE*>(p), cb, &written)) return 0;
  if (written != cb) {
    SetLastError(ERROR_WRITE_FAULT);
    return 0;
  }
  return 1;
}

int exchange_on_channel(PrinterChannel* pChannel, const BYTE* pBytes, DWORD cbBytes, const BYTE* pParam,
                        DWORD cbParam, DWORD writeForm, BYTE* pReply, DWORD cbReply, DWORD* pcbRead) {
  if (pcbRead != nullptr) *pcbRead = 0;
  if (pChannel == nullptr || pChannel->hPrinter == nullptr || pBytes == nullptr || cbBytes == 0 ||
      (cbParam != 0 && pParam == nullptr) || (cbReply != 0 && pReply == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  pChannel->failedStep = CHANNEL_FAILED_WRITE;

  // The size of the job's information, asked before every write.
  DWORD needed = 0;
  if (!GetJobW(pChannel->hPrinter, pChannel->JobId, 1, nullptr, 0, &needed) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return 0;
  pChannel->cbJobInfo = needed;

  if (cbParam != 0 && writeForm == EXCHANGE_ONE_WRITE) {
    auto* joined = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, cbBytes + cbParam));
    if (joined == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(joined, pBytes, cbBytes);
    std::memcpy(joined + cbBytes, pParam, cbParam);
    int ok = write_all(pChannel->hPrinter, joined, cbBytes + cbParam);
    LocalFree(joined);
    if (!ok) return 0;
  } else {
    if (!write_all(pChannel->hPrinter, pBytes, cbBytes)) return 0;
    if (cbParam != 0 && !write_all(pChannel->hPrinter, pParam, cbParam)) return 0;
  }

  pChannel->failedStep = CHANNEL_FAILED_JOB;
  if (!wait_until_printing(pChannel)) return 0;
  pChannel->failedStep = CHANNEL_FAILED_NONE;
  if (cbReply == 0) return 1;

  DWORD got = 0;
  if (pChannel->hPort == nullptr || !ReadPrinter(pChannel->hPort, pReply, cbReply, &got)) {
    if (pChannel->hPort == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    pChannel->failedStep = CHANNEL_FAILED_READ;
    return 0;
  }
  if (pcbRead != nullptr) *pcbRead = got;
  return 1;
}

int exchange_printer_command(PrinterChannel* pChannel, const PrinterCommand* pCommand, BYTE* pReply,
                             DWORD* pcbRead) {
  if (pCommand == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (pCommand->text[0] == 'T') {
    if (pCommand->cbParam != 1 || pCommand->param == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    BYTE bytes[PRINTER_COMMAND_LENGTH + 2];
    std::memcpy(bytes, pCommand->text, PRINTER_COMMAND_LENGTH);
    bytes[PRINTER_COMMAND_LENGTH] = 0;
    bytes[PRINTER_COMMAND_LENGTH + 1] = pCommand->param[0];
    return exchange_on_channel(pChannel, bytes, sizeof(bytes), nullptr, 0, EXCHANGE_TWO_WRITES, pReply,
                               pCommand->cbReply, pcbRead);
  }
  return exchange_on_channel(pChannel, reinterpret_cast<const BYTE*>(pCommand->text), PRINTER_COMMAND_LENGTH,
                             pCommand->param, pCommand->cbParam, EXCHANGE_TWO_WRITES, pReply, pCommand->cbReply,
                             pcbRead);
}

void channel_read_rest(PrinterChannel* pChannel, BYTE* pReply, DWORD cbReply, DWORD* pcbRead) {
  while (*pcbRead < cbReply) {
    DWORD got = 0;
    if (!ReadPrinter(pChannel->hPort, pReply + *pcbRead, cbReply - *pcbRead, &got) || got == 0) return;
    *pcbRead += got;
  }
}

void close_printer_channel(PrinterChannel* pChannel) {
  if (pChannel != nullptr) release_channel(pChannel, 0);
}
