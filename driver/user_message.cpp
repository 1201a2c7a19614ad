// Message boxes of the driver. The driver runs inside the spooler, so the
// box goes to the active console session (before Vista: straight to
// MessageBoxW).
#include "user_message.h"

#include <cstdio>

#include "oplog.h"
#include "trace.h"
#include "von.h"
#include "win/winuser.h"

namespace {

constexpr UINT kBoxStyle = MB_TASKMODAL | MB_ICONWARNING;  // 0x2030 with the caller's buttons

void append(LPWSTR out, int* len, LPCWSTR s) {
  for (; s && *s && *len < MSG_TEXT_CHARS - 1; ++s) out[(*len)++] = *s;
  out[*len] = 0;
}

PFN_WTSSendMessageW find_send_message() {
  HMODULE wts = GetModuleHandleW(u"WtsApi32.dll");
  if (!wts) return nullptr;
  return reinterpret_cast<PFN_WTSSendMessageW>(reinterpret_cast<void (*)()>(GetProcAddress(wts, "WTSSendMessageW")));
}

}  // namespace

void format_user_message(LPWSTR out, LPCWSTR printerName, LPCWSTR message, DWORD errorCode) {
  int len = 0;
  out[0] = 0;
  append(out, &len, printerName);
  append(out, &len, u"\n\n");
  append(out, &len, message);
  if (errorCode) {
    char code[32];
    std::snprintf(code, sizeof(code), "\nError Code:%xh", errorCode);
    WCHAR wide[32];
    int i = 0;
    for (; code[i]; ++i) wide[i] = static_cast<WCHAR>(code[i]);
    wide[i] = 0;
    append(out, &len, wide);
  }
}

void format_failure_text(LPWSTR out, UINT id, DWORD errorCode) {
  WCHAR text[MSG_TEXT_CHARS] = {};
  LPCWSTR message = driver_string(id);
  format_user_message(text, u"", message ? message : u"", errorCode);
  // Without the printer's name and its blank line; the lines joined.
  int len = 0;
  out[0] = 0;
  for (LPCWSTR s = text; *s && len < MSG_TEXT_CHARS - 1; ++s) {
    if (*s == u'\n') {
      if (len > 0 && out[len - 1] != u' ') out[len++] = u' ';
      continue;
    }
    out[len++] = *s;
  }
  while (len > 0 && out[len - 1] == u' ') --len;
  out[len] = 0;
}

int ShowUserMessage(LPCWSTR printerName, UINT id, UINT style, DWORD errorCode) {
  WCHAR caption[MSG_TEXT_CHARS] = {};
  WCHAR text[MSG_TEXT_CHARS] = {};
  if (LPCWSTR c = driver_string(MSG_CAPTION)) lstrcpynW(caption, c, MSG_TEXT_CHARS);
  LPCWSTR message = driver_string(id);
  format_user_message(text, printerName, message ? message : u"", errorCode);
  log_line_d(0, K72_LOG_TAG, u"ShowUserMessage ", static_cast<int>(id));

  if (!f_OsIsVistaOrLater) return MessageBoxW(nullptr, text, caption, style | kBoxStyle);

  DWORD session = pWTSGetActiveConsoleSessionId ? pWTSGetActiveConsoleSessionId() : WTS_NO_CONSOLE_SESSION;
  PFN_WTSSendMessageW send = find_send_message();
  DWORD response = 0;
  if (!send || !send(WTS_CURRENT_SERVER_HANDLE, session, caption, lstrlenW(caption) * 2, text, lstrlenW(text) * 2,
                     style | kBoxStyle, 0, &response, TRUE)) {
    // As on a machine where nobody is logged on to the console: no one saw it.
    log_line_d(0, K72_LOG_TAG, u"ShowUserMessage: no user session to show the message, GLE=",
               static_cast<int>(GetLastError()));
    trace_number("ShowUserMessage: not shown", static_cast<int>(id));
    return 0;
  }
  return static_cast<int>(response);
}
