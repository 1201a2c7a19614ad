// The file-out exchange with the messenger.
#include "messenger_client.h"

#include <cstdio>
#include <cstring>

#include "k72/session.h"
#include "oplog.h"
#include "textnum.h"
#include "von.h"
#include "win/namedpipe.h"
#include "win/wtsapi32.h"

namespace {

// Converts text to the system code page into out[cap] and cuts it to at
// most limit bytes without splitting a character.
void narrow_bounded(LPCWSTR text, char* out, int cap, int limit) {
  out[0] = 0;
  if (!text) return;
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, out, cap, nullptr, nullptr);
  if (n <= 0) {
    out[0] = 0;
    return;
  }
  out[cap - 1] = 0;
  int len = static_cast<int>(strnlen(out, cap - 1));
  if (len > limit) {
    len = limit;
    while (len > 0 && (static_cast<unsigned char>(out[len]) & 0xC0) == 0x80) --len;  // inside a UTF-8 sequence
    out[len] = 0;
  }
}

struct Words {
  const char* p;
  const char* end;
  // The next blank-separated word, within the bytes and before a NUL.
  bool next(const char** word, size_t* len) {
    while (p < end && *p && k72text::is_space(*p)) ++p;
    if (p >= end || !*p) return false;
    *word = p;
    while (p < end && *p && !k72text::is_space(*p)) ++p;
    *len = static_cast<size_t>(p - *word);
    return true;
  }
  bool number(int32_t* v) {
    const char* w;
    size_t n;
    return next(&w, &n) && k72text::scan_decimal(w, n, v);
  }
};

BOOL start_messenger(LPCWSTR path, DWORD serial) {
  DWORD session = pWTSGetActiveConsoleSessionId ? pWTSGetActiveConsoleSessionId() : WTSGetActiveConsoleSessionId();
  if (session == WTS_NO_CONSOLE_SESSION) {
    log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: no user session on the console");
    return FALSE;
  }
  // A user must be logged on to the session: its agent names the user.
  HANDLE token = nullptr;
  BOOL haveUser = pWTSQueryUserToken ? pWTSQueryUserToken(session, &token) : WTSQueryUserToken(session, &token);
  if (!haveUser) {
    log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: no user token");
    return FALSE;
  }
  CloseHandle(token);
  DWORD pid = 0;
  DWORD error = k72::session::start_program(session, path, &pid);
  if (error) {
    log_line_d(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: messenger not started:", static_cast<int>(error));
    return FALSE;
  }
  return TRUE;
}

// True once the job is cancelled: an earlier failed write, or the spooler's
// cancel seen through EngCheckAbort (then noted in the flag, as the entry
// points do).
bool job_cancelled(PPDEV pPDev) {
  if (!pPDev) return false;
  if (pPDev->Flags & PDEVF_CANCEL_JOB) return true;
  if (pPDev->pso && EngCheckAbort(pPDev->pso)) {
    pPDev->Flags |= PDEVF_CANCEL_JOB;
    return true;
  }
  return false;
}

// Opens the pipe, retrying every MSGR_RETRY_MS until MSGR_OPEN_WAIT_MS
// have passed or the job is cancelled. A busy instance is waited for in
// slices of MSGR_RETRY_MS so that a cancel is seen.
HANDLE open_messenger_pipe(PPDEV pPDev) {
  DWORD start = GetTickCount();
  for (;;) {
    if (job_cancelled(pPDev)) return INVALID_HANDLE_VALUE;
    DWORD waited = GetTickCount() - start;
    if (waited >= MSGR_OPEN_WAIT_MS) return INVALID_HANDLE_VALUE;
    DWORD slice = MSGR_OPEN_WAIT_MS - waited < MSGR_RETRY_MS ? MSGR_OPEN_WAIT_MS - waited : MSGR_RETRY_MS;
    if (WaitNamedPipeW(MSGR_PIPE, slice)) {
      HANDLE pipe = CreateFileW(MSGR_PIPE, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe != INVALID_HANDLE_VALUE) return pipe;
    } else if (GetLastError() == ERROR_SEM_TIMEOUT) {
      continue;  // the slice was the wait
    }
    if (GetTickCount() - start + MSGR_RETRY_MS > MSGR_OPEN_WAIT_MS) return INVALID_HANDLE_VALUE;
    Sleep(MSGR_RETRY_MS);
  }
}

enum class ReplyWait { kReady, kClosed, kTimedOut, kCancelled };

// Waits until the messenger's reply can be read without blocking, at most
// MSGR_REPLY_WAIT_MS, looking every MSGR_REPLY_POLL_MS.
ReplyWait await_reply(HANDLE pipe, PPDEV pPDev) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) return ReplyWait::kClosed;
    if (avail > 0) return ReplyWait::kReady;
    if (job_cancelled(pPDev)) return ReplyWait::kCancelled;
    if (GetTickCount64() - start >= MSGR_REPLY_WAIT_MS) return ReplyWait::kTimedOut;
    Sleep(MSGR_REPLY_POLL_MS);
  }
}

}  // namespace

int format_fileout_request(char* out, size_t size, DWORD ribbon, DWORD transfer, DWORD never, DWORD printerType,
                           DWORD flags, LPCWSTR package, DWORD hue, LPCWSTR printerName) {
  char pkg[64], name[512];
  narrow_bounded(package, pkg, sizeof(pkg), 15);
  narrow_bounded(printerName, name, sizeof(name), 127);
  for (char* c = name; *c; ++c)
    if (*c == ' ') *c = '/';
  int n = std::snprintf(out, size, "%d %d %d %d %d %s %d %s", static_cast<int>(ribbon), static_cast<int>(transfer),
                        static_cast<int>(never), static_cast<int>(printerType), static_cast<int>(flags), pkg,
                        static_cast<int>(hue), name);
  if (n < 0) return 0;
  return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

int parse_fileout_reply(const char* reply, size_t len, DWORD* ribbon, DWORD* transfer, DWORD* never,
                        DWORD* printerType, LPWSTR package, DWORD* hue) {
  Words words{reply, reply + len};
  int32_t v;
  DWORD* masked[] = {ribbon, transfer, never, printerType};
  int fields = 0;
  for (DWORD* field : masked) {
    if (!words.number(&v)) return fields;
    *field = static_cast<DWORD>(v) & 7;
    ++fields;
  }
  if (!words.number(&v)) return fields;  // the dialog flags go back unchanged
  ++fields;
  const char* w;
  size_t n;
  if (!words.next(&w, &n)) return fields;
  // At most 32 bytes are converted (not splitting a character), and at most
  // 15 characters kept.
  if (n > 32) {
    n = 32;
    while (n > 0 && (static_cast<unsigned char>(w[n]) & 0xC0) == 0x80) --n;
  }
  WCHAR wide[33] = {};
  int got = MultiByteToWideChar(CP_ACP, 0, w, static_cast<int>(n), wide, 32);
  if (got < 0) got = 0;
  if (got > 15) got = 15;
  std::memcpy(package, wide, got * sizeof(WCHAR));
  package[got] = 0;
  ++fields;
  if (!words.number(&v)) return fields;
  *hue = static_cast<DWORD>(v);
  return fields + 1;
}

int VON_OpenFILEOUToption(PPDEV pPDev, DWORD* ribbon, DWORD* transfer, DWORD* never, DWORD* printerType,
                          DWORD flags, LPWSTR package, DWORD* hue, LPCWSTR printerName) {
  DWORD serial = pPDev ? pPDev->sn : 0;
  if (!ribbon || !transfer || !never || !printerType || !package || !hue) return 0;
  EngAcquireSemaphore(PrinterDataSemaphore);
  int result = 0;

  WCHAR windir[MAX_PATH] = {};
  DWORD len = GetEnvironmentVariableW(u"windir", windir, MAX_PATH);
  WCHAR path[MAX_PATH + 32];
  if (len > 0 && len < MAX_PATH) {
    wsprintfW(path, u"%s\\system32\\K72%sMSGR.exe", windir, (*printerType & 1) ? u"C" : u"B");
    if (start_messenger(path, serial)) {
      HANDLE pipe = open_messenger_pipe(pPDev);
      if (pipe == INVALID_HANDLE_VALUE) {
        log_line(serial, K72_LOG_TAG,
                 job_cancelled(pPDev) ? u"VON_OpenFILEOUToption: job cancelled"
                                      : u"VON_OpenFILEOUToption: messenger pipe did not open");
      } else {
        DWORD mode = PIPE_READMODE_MESSAGE;
        if (!SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr))
          log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: message mode not set");
        char request[MSGR_REQUEST_CHARS];
        int n = format_fileout_request(request, sizeof(request), *ribbon, *transfer, *never, *printerType, flags,
                                       package, *hue, printerName);
        DWORD done = 0;
        if (WriteFile(pipe, request, static_cast<DWORD>(n), &done, nullptr)) {
          char reply[MSGR_REPLY_BYTES];
          std::memset(reply, 0, sizeof(reply));
          DWORD got = 0;
          ReplyWait wait = await_reply(pipe, pPDev);
          BOOL read = wait == ReplyWait::kReady &&
                      (ReadFile(pipe, reply, sizeof(reply), &got, nullptr) || GetLastError() == ERROR_MORE_DATA);
          if (read && got > 0) {
            parse_fileout_reply(reply, got, ribbon, transfer, never, printerType, package, hue);
            result = 1;
          } else if (wait == ReplyWait::kTimedOut) {
            log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: no reply in time");
          } else if (wait == ReplyWait::kCancelled) {
            log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: job cancelled");
          } else {
            log_line(serial, K72_LOG_TAG, u"VON_OpenFILEOUToption: no reply");
          }
        }
        CloseHandle(pipe);
      }
    }
  }
  EngReleaseSemaphore(PrinterDataSemaphore);
  return result;
}
