// Printer queries of the page transmission: consumables, serial number and
// the settings that steer a page.
#include "printer_queries.h"

#include "settings_readers.h"
#include "settings_store.h"
#include "trace.h"

// Succeeds only when all CONSUMABLES_REPLY_SIZE bytes arrive; after a 0, reply may already hold
// the first part of an answer.
int ReadConsumables(PPDEV pPDev, LPBYTE reply) {
  return get_printer_data(pPDev, PC_READ_CONSUMABLES, PRINTER_COMMAND_LENGTH, reply, CONSUMABLES_REPLY_SIZE);
}

DWORD get_printer_sn(PPDEV pPDev, LPBYTE buffer) {
  ZeroMemory(buffer, SERIAL_BUFFER_SIZE);
  if (!get_printer_data(pPDev, PC_READ_SERIAL, PRINTER_COMMAND_LENGTH, buffer, SERIAL_REPLY_SIZE)) {
    trace_text("get_printer_sn: R800000 failed");
    return 0;
  }
  buffer[7] = ' ';
  // The decimal number that starts at byte 1; byte 7 ends it at the latest.
  int i = 1;
  while (i < 7 && buffer[i] == ' ') ++i;
  if (i >= 7 || buffer[i] < '0' || buffer[i] > '9') {
    trace_text("get_printer_sn: no number in the reply");
    return 0;
  }
  // At most six digits are taken, so the sum stays within 999999 and cannot overflow. Bytes 1-6 of
  // "  1234" skip two spaces and give 1234; "12A456" stops at the letter and gives 12.
  DWORD sn = 0;
  for (; i < 7 && buffer[i] >= '0' && buffer[i] <= '9'; ++i) sn = sn * 10 + (buffer[i] - '0');
  trace_number("get_printer_sn", static_cast<int>(sn));
  return sn;
}

DWORD Get_GainGamma(HANDLE hPrinter) {
  if (hPrinter == INVALID_HANDLE_VALUE) return 0;
  // The value must be fetched before the write below, which clears it for the next caller.
  DWORD value = get_printer_dword(hPrinter, SV_NCA_BD, NCA_BD_NONE);
  DWORD zero = NCA_BD_NONE;
  SetPrinterDataExW(hPrinter, K72_PRINTER_DATA_KEY, SV_NCA_BD, REG_DWORD, reinterpret_cast<LPBYTE>(&zero),
                    sizeof(zero));
  trace_number("Get_GainGamma", static_cast<int>(value));
  return value;
}

DWORD get_strong_black(HANDLE hPrinter) {
  // Held across both reads, so no other holder of the semaphore can run between them; the level is
  // then worked out from the local copies.
  EngAcquireSemaphore(PrinterDataSemaphore);
  DWORD stored = get_printer_dword(hPrinter, SV_STRONG_BLACK, STRONG_BLACK_NONE);
  int allowed = read_switch_file(SW_IF_STRONG_BLACK);
  EngReleaseSemaphore(PrinterDataSemaphore);
  return static_cast<DWORD>(strong_black_level(static_cast<int>(stored), allowed));
}

DWORD getNotAutoLoadTrayAndDiskChangeMessage(HANDLE hPrinter) {
  DWORD value = get_printer_dword(hPrinter, SV_NO_AUTOLOAD, 0);
  return static_cast<DWORD>(robotics_value(static_cast<int>(value), read_switch_file(SW_ENABLE_ROBOTICS)));
}

int IsSinglePageJobPrinting(HANDLE hPrinter, int mode) {
  DWORD needed = 0, count = 0;
  // This sizing call passes no buffer and only fills in needed, which stays 0 when there is
  // nothing to list.
  EnumJobsW(hPrinter, 0, 0xFFFFFFFFu, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return 0;
  auto* jobs = static_cast<JOB_INFO_1W*>(LocalAlloc(LPTR, needed));
  if (!jobs) return 0;
  int single = 0;
  // The queue may have grown since the sizing call; the listing then fails, single stays 0 and the
  // block is still freed.
  if (EnumJobsW(hPrinter, 0, 0xFFFFFFFFu, 1, reinterpret_cast<LPBYTE>(jobs), needed, &needed, &count)) {
    // Status is a set of bits, so a job counts as printing even with other bits set. The first
    // match ends the loop.
    for (DWORD i = 0; i < count && !single; ++i)
      single = (jobs[i].Status & JOB_STATUS_PRINTING) && jobs[i].TotalPages == 1 && (mode == 0 || mode == 1);
  }
  LocalFree(jobs);
  return single;
}
