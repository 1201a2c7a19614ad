// The operation log: dated lines in a UTF-16LE text file of the log
// directory, "K72log_%07d.txt" by the printer's serial number (0 while it is
// not known). A file above 3 MiB is started again.
#pragma once

#include "win/windows.h"

#define K72_LOG_LIMIT 0x300000u  // bytes; a larger file is deleted first

// The file's path for a serial number: log directory + "K72log_%07d.txt".
void log_file_path(DWORD serial, WCHAR path[MAX_PATH]);

// One line "MM/DD-HH:MM:SS|t|label[value]\r\n" with tag t; the forms differ
// in the value: none, a wide text, "%d", "0x%x" of a pointer-sized value, or
// an 8-bit text widened byte by byte. A file that cannot be opened loses the
// line (it is reported on the trace).
void log_line(DWORD serial, WCHAR tag, LPCWSTR label);
void log_line_w(DWORD serial, WCHAR tag, LPCWSTR label, LPCWSTR value);
void log_line_d(DWORD serial, WCHAR tag, LPCWSTR label, int value);
void log_line_x(DWORD serial, WCHAR tag, LPCWSTR label, ULONG_PTR value);
void log_line_a(DWORD serial, WCHAR tag, LPCWSTR label, const char* value);
