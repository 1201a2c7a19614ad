// The tool's printer channel: the queue in direct printing while a raw job
// "K72 Control" carries the commands, replies read on the queue's port.
#include <cstdio>

#include "k72setdata.h"

PrinterChannel g_sdChannel;

namespace {

void error_box(LPCWSTR text, LPCWSTR caption = u"Error", UINT icon = 0) {
  MessageBoxW(nullptr, text, caption, MB_OK | icon);
}

// For failures before the job exists: it closes the queue handle alone and zeroes both fields that
// ExchangeCommand tests first.
void release_queue() {
  if (g_sdChannel.hPrinter != nullptr) ClosePrinter(g_sdChannel.hPrinter);
  g_sdChannel.hPrinter = nullptr;
  g_sdChannel.JobId = 0;
}

}  // namespace

// Each failure below undoes just the steps already taken: before SetPrinterDirect the handle is
// released, after it the queue setting is also put back with TRUE.
int OpenPrinterChannel(LPCWSTR printerName) {
  if (!channel_open_queue(&g_sdChannel, printerName, CHANNEL_POLL_SETDATA)) {
    error_box(u"Can not open the handle (write)");
    return 0;
  }
  PRINTER_INFO_2W* info = read_printer_info2(g_sdChannel.hPrinter);
  if (info == nullptr) {
    error_box(u"Can not open the handle (write)");
    release_queue();
    return 0;
  }
  // Copied out because the block is freed before the tests, which may return.
  DWORD attributes = info->Attributes;
  DWORD jobs = info->cJobs;
  LocalFree(info);
  if (attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) {
    error_box(u"Printer OFF-LINE");
    release_queue();
    return 0;
  }
  if (jobs != 0) {  // another job first: silently not opened
    release_queue();
    return 0;
  }
  SetPrinterDirect(printerName, FALSE);
  if (!channel_start_document(&g_sdChannel, SETDATA_DOCUMENT_NAME)) {
    error_box(u"StartDocPrinter()");
    release_queue();
    SetPrinterDirect(printerName, TRUE);
    return 0;
  }
  if (!channel_open_port(&g_sdChannel)) {
    error_box(u"read()");
    close_printer_channel(&g_sdChannel);
    SetPrinterDirect(printerName, TRUE);
    return 0;
  }
  return 1;
}

int ExchangeCommand(const BYTE* bytes, DWORD count, BYTE* reply, DWORD cbReply, DWORD* pcbRead) {
  DWORD got = 0;
  if (pcbRead != nullptr) *pcbRead = 0;
  if (g_sdChannel.hPrinter == nullptr || g_sdChannel.JobId == 0) return 0;
  // A reply needs the port as well as the job; sending alone does not.
  if (cbReply != 0 && g_sdChannel.hPort == nullptr) return 0;
  if (!exchange_on_channel(&g_sdChannel, bytes, count, nullptr, 0, EXCHANGE_ONE_WRITE, reply, cbReply, &got)) {
    if (g_sdChannel.failedStep != CHANNEL_FAILED_READ) return 0;
    WCHAR system[256] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, system,
                   256, nullptr);
    // Holds the 14 characters of "ReadPrinter : ", up to 255 of system text and the terminator:
    // 270 in all.
    WCHAR text[300];
    wsprintfW(text, u"ReadPrinter : %s", system);
    error_box(text, u"Error:K72LIB", MB_ICONINFORMATION);
    // The reported count stays 0 here, so a caller that needs the reply must check the count, not
    // just the result.
    return 1;
  }
  if (cbReply != 0) channel_read_rest(&g_sdChannel, reply, cbReply, &got);
  if (pcbRead != nullptr) *pcbRead = got;
  return 1;
}

int ExchangeText(const char* text, BYTE* reply, DWORD cbReply, DWORD* pcbRead) {
  // Takes the fixed command length without looking for a terminator, so text must hold at least
  // that many characters.
  return ExchangeCommand(reinterpret_cast<const BYTE*>(text), PRINTER_COMMAND_LENGTH, reply, cbReply, pcbRead);
}

void ClosePrinterChannel(LPCWSTR printerName) {
  if (g_sdChannel.hPrinter == nullptr) return;
  close_printer_channel(&g_sdChannel);
  SetPrinterDirect(printerName, TRUE);
}

int WaitWhileBusy() {
  DWORD start = GetTickCount();
  for (;;) {
    // Sleeping first means that even an idle printer costs one second per call.
    Sleep(SETDATA_BUSY_POLL_MS);
    BYTE reply[STATUS_WORD_SIZE] = {};
    DWORD got = 0;
    StatusWord status;
    if (!ExchangeText("R000000", reply, sizeof(reply), &got) || !parse_status_word(reply, got, &status)) return 0;
    if (classify_status_code(status.code) != STATUS_BUSY_AFTER_WRITE) return 1;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // gives 512 ms.
    if (GetTickCount() - start >= SETDATA_BUSY_WAIT_MS) return 0;
  }
}
