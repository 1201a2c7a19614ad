#include "oplog.h"

#include <cstdio>
#include <cstring>

#include "trace.h"
#include "von.h"

namespace {

// Appends UTF-16 units to a line buffer, cutting at its capacity; two units
// stay free for the line end.
struct Line {
  static constexpr int kCapacity = 1022;
  WCHAR text[kCapacity + 2];
  int length = 0;

  void add(LPCWSTR s) {
    for (; s && *s && length < kCapacity; ++s) text[length++] = *s;
  }
  void add_narrow(const char* s, bool widenBytes) {
    // Digits and hexadecimal numbers, or an 8-bit text taken byte by byte.
    for (; s && *s && length < kCapacity; ++s) {
      text[length++] = widenBytes ? static_cast<WCHAR>(static_cast<unsigned char>(*s)) : static_cast<WCHAR>(*s);
    }
  }
};

bool write_all(HANDLE file, const void* data, DWORD bytes) {
  DWORD written = 0;
  return WriteFile(file, data, bytes, &written, nullptr) && written == bytes;
}

constexpr DWORD kMarkBytes = 2;  // the byte-order mark before a new file's first line

// Appends one line (bytes: the mark, then the line) so that writers in
// several processes interleave whole lines: an existing file gets the line
// with one append (append access); a new file is made complete, mark and
// line, under a name of its own and moved into place only where no other
// writer made the file first.
bool append_line(LPCWSTR path, const BYTE* bytes, DWORD n) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      bool ok = write_all(file, bytes + kMarkBytes, n - kMarkBytes);
      CloseHandle(file);
      return ok;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    WCHAR fresh[MAX_PATH];
    int length = lstrlenW(path);
    char suffix[40];
    std::snprintf(suffix, sizeof(suffix), ".%lu.%lu.new", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long>(GetCurrentThreadId()));
    if (length + static_cast<int>(std::strlen(suffix)) >= MAX_PATH) return false;
    lstrcpynW(fresh, path, MAX_PATH);
    for (const char* c = suffix; *c; ++c) fresh[length++] = static_cast<WCHAR>(*c);
    fresh[length] = 0;
    file = CreateFileW(fresh, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = write_all(file, bytes, n);
    CloseHandle(file);
    if (ok && MoveFileExW(fresh, path, 0)) return true;
    DWORD error = GetLastError();
    DeleteFileW(fresh);
    if (!ok || error != ERROR_ALREADY_EXISTS) {
      SetLastError(error);
      return false;
    }
    // Another writer made the file meanwhile: append to it.
  }
  return false;
}

void write_line(DWORD serial, WCHAR tag, LPCWSTR label, const Line& value) {
  // Without a log directory the name would be relative to whatever folder the
  // process runs in; the line is lost instead, as when the file cannot be opened.
  if (!logdir[0]) {
    trace_text("cannot open logfile: no log directory");
    return;
  }
  WCHAR path[MAX_PATH];
  log_file_path(serial, path);

  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    CloseHandle(file);
    if (high != 0 || size > K72_LOG_LIMIT) DeleteFileW(path);
  }

  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%02u/%02u-%02u:%02u:%02u|", now.wMonth, now.wDay, now.wHour, now.wMinute,
                now.wSecond);
  Line line;
  line.add_narrow(stamp, false);
  WCHAR tagText[3] = {tag, u'|', 0};
  line.add(tagText);
  line.add(label);
  for (int i = 0; i < value.length && line.length < Line::kCapacity; ++i) line.text[line.length++] = value.text[i];
  line.text[line.length++] = u'\r';
  line.text[line.length++] = u'\n';

  // Each unit is written little-endian whatever the host order, after the
  // byte-order mark (used only when the line starts a new file).
  BYTE bytes[sizeof(line.text) + 2];
  DWORD n = 0;
  bytes[n++] = 0xFF;
  bytes[n++] = 0xFE;
  for (int i = 0; i < line.length; ++i) {
    bytes[n++] = static_cast<BYTE>(line.text[i] & 0xFF);
    bytes[n++] = static_cast<BYTE>(line.text[i] >> 8);
  }
  if (!append_line(path, bytes, n)) {
    trace_number("cannot open logfile. GLE", static_cast<int>(GetLastError()));
    trace_wtext(path);
  }
}

}  // namespace

void log_file_path(DWORD serial, WCHAR path[MAX_PATH]) {
  char name[32];
  std::snprintf(name, sizeof(name), "K72log_%07d.txt", static_cast<int>(serial));
  lstrcpynW(path, logdir, MAX_PATH);
  int length = lstrlenW(path);
  for (const char* c = name; *c && length < MAX_PATH - 1; ++c) path[length++] = static_cast<WCHAR>(*c);
  path[length] = 0;
}

void log_line(DWORD serial, WCHAR tag, LPCWSTR label) { write_line(serial, tag, label, Line{}); }

void log_line_w(DWORD serial, WCHAR tag, LPCWSTR label, LPCWSTR value) {
  Line v;
  v.add(value);
  write_line(serial, tag, label, v);
}

void log_line_d(DWORD serial, WCHAR tag, LPCWSTR label, int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  Line v;
  v.add_narrow(text, false);
  write_line(serial, tag, label, v);
}

void log_line_x(DWORD serial, WCHAR tag, LPCWSTR label, ULONG_PTR value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
  Line v;
  v.add_narrow(text, false);
  write_line(serial, tag, label, v);
}

void log_line_a(DWORD serial, WCHAR tag, LPCWSTR label, const char* value) {
  Line v;
  v.add_narrow(value, true);
  write_line(serial, tag, label, v);
}
