// Readers of the printer settings store. A value that cannot be read (absent,
// of another type, of another size) always yields the caller's default.
#pragma once

#include "win/windows.h"

// The machine registry key of the model, under HKEY_LOCAL_MACHINE.
#define K72_REGKEY u"SOFTWARE\\Vorn\\K72B"
// The key of the printer data that the keyed printer-data calls address.
#define K72_PRINTER_DATA_KEY u"PrinterDriverData"

// The REG_DWORD printer-data value; when it cannot be read the default is
// written as a REG_DWORD under the printer data key (a failed write, e.g. on
// a handle without administrative access, is ignored) and returned.
DWORD get_printer_dword(HANDLE hPrinter, LPCWSTR valueName, DWORD defaultValue);

// The printer data "ColorPackage": REG_SZ, or the expandable string of the
// name's characters alone that the Standard page writes; at most 15
// characters into out. 0 (out empty) when absent or of another type.
int get_printer_package_name(HANDLE hPrinter, WCHAR out[16]);

// The REG_DWORD value of a key below HKEY_LOCAL_MACHINE, or the default.
// Never writes and never creates the key.
DWORD read_registry_dword(LPCWSTR keyPath, LPCWSTR valueName, DWORD defaultValue);

// Whether the pages of a printer take the card layout: the printer's own
// "DecaCard" (a REG_DWORD of its printer data, which a job's printer data
// overrides for that job) when it has one, else the machine-wide "DecaCard"
// of K72_REGKEY. Never writes.
BOOL card_layout_on(HANDLE hPrinter);

// The decimal number at the start of the switch file of that name in the
// log directory; 0 when the file is missing, empty or does not begin with a
// number. Read afresh at every call.
int read_switch_file(LPCWSTR name);

// The number at the start of a switch file's text (at most the first 104
// bytes count), as read_switch_file gives it.
int parse_switch_text(const char* text, size_t length);
