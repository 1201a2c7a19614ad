// The printer's log: retrieved into a file of the log directory when the
// status word shows a new error code on a USB printer, and such files
// deleted again after six days.
#include <cstdio>
#include <cstring>

#include "path_append.h"
#include "printer_command.h"
#include "printer_queries.h"
#include "trace.h"
#include "von.h"

namespace {

// logdir + an ASCII name; 0 when it does not fit or there is no log
// directory (start-up did not set one).
int log_dir_path(const char* name, WCHAR path[MAX_PATH]) {
  int dir = lstrlenW(logdir);
  if (dir == 0) return 0;
  int len = static_cast<int>(std::strlen(name));
  if (dir + len >= MAX_PATH) return 0;
  lstrcpynW(path, logdir, MAX_PATH);
  for (int i = 0; i <= len; ++i) path[dir + i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
  return 1;
}

int send_no_reply(PPDEV pPDev, const char* command) { return get_printer_data(pPDev, command, 7, nullptr, 0); }

// Reads the 33 blocks into log.
int get_log(PPDEV pPDev, LPBYTE log) {
  for (int n = 1; n <= PRINTER_LOG_BLOCKS; ++n) {
    DWORD size = n < PRINTER_LOG_BLOCKS ? PRINTER_LOG_BLOCK : PRINTER_LOG_LAST_BLOCK;
    char command[16];
    std::snprintf(command, sizeof(command), "L%02d%04X", n, size);
    if (!get_printer_data(pPDev, command, 7, log + static_cast<DWORD>(n - 1) * PRINTER_LOG_BLOCK, size)) {
      trace_number("get_log: block failed", n);
      return 0;
    }
  }
  return 1;
}

// Writes the log under its dated name unless a file of that name exists.
void write_log_file(PPDEV pPDev, const BYTE* log, WORD code) {
  if (pPDev->sn == 0) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char name[96];
  std::snprintf(name, sizeof(name), "K72log_SN%07u_V%04u_20%02u-%02u-%02u_%02u-%02u-%02u_%04X.B5L", pPDev->sn,
                pPDev->fwver, now.wYear % 100u, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, code);
  WCHAR path[MAX_PATH];
  if (!log_dir_path(name, path)) return;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // exists already, or cannot be made
  DWORD written = 0;
  BOOL ok = WriteFile(file, log, PRINTER_LOG_SIZE, &written, nullptr);
  CloseHandle(file);
  // A cut file would pass for a log; a write that fails leaves none.
  if (!ok || written != PRINTER_LOG_SIZE) DeleteFileW(path);
}

// stop_log, get_log, start_log and the file.
int retrieve_log(PPDEV pPDev, WORD code) {
  LPBYTE log = static_cast<LPBYTE>(LocalAlloc(LPTR, PRINTER_LOG_SIZE));
  if (!log) return 0;
  int ok = send_no_reply(pPDev, "L810000") && get_log(pPDev, log) && send_no_reply(pPDev, "L800000");
  if (ok) write_log_file(pPDev, log, code);
  LocalFree(log);
  return ok;
}

}  // namespace

int ReadStatusAndLog(PPDEV pPDev, LPBYTE status) {
  StatusWord word;
  if (!get_printer_data(pPDev, PC_READ_STATUS, PRINTER_COMMAND_LENGTH, status, STATUS_WORD_SIZE) ||
      !parse_status_word(status, STATUS_WORD_SIZE, &word))
    return 0;
  if (!pPDev->f_portUSB) return 1;
  WORD code = word.code;
  if (!status_starts_log_retrieval(code) || code == pPDev->LastLogStatus) return 1;
  pPDev->LastLogStatus = code;
  trace_number("ReadStatusAndLog: retrieving the log for", code);
  return retrieve_log(pPDev, code);
}

int log_file_age(int year, int month, int day, int Y, int M, int D) {
  return ((M + (Y - year) * 12 - month) * 31) + D - day;
}

int log_file_date(const WCHAR* name, int* year, int* month, int* day) {
  char text[MAX_PATH];
  int i = 0;
  for (; name[i] && i < MAX_PATH - 1; ++i) {
    WCHAR c = name[i];
    text[i] = (c == u'-' || c == u'_') ? ' ' : (c < 0x80 ? static_cast<char>(c) : '?');
  }
  text[i] = 0;
  // Fields: K72log, SN..., V..., then year month day.
  return std::sscanf(text, "%*s %*s %*s %d %d %d", year, month, day) == 3;
}

void delete_old_log() {
  WCHAR pattern[MAX_PATH];
  if (!log_dir_path("*.B5L", pattern)) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetSystemTime(&now);
  do {
    int year, month, day;
    if (!log_file_date(found.cFileName, &year, &month, &day)) continue;
    if (log_file_age(year, month, day, now.wYear, now.wMonth, now.wDay) <= PRINTER_LOG_KEEP_DAYS) continue;
    WCHAR path[MAX_PATH];
    lstrcpynW(path, logdir, MAX_PATH);
    if (path_append(path, found.cFileName)) DeleteFileW(path);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
