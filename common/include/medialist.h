// The media list: one subkey per named medium below K72_MEDIALIST_KEY under
// HKEY_LOCAL_MACHINE, each with eight REG_DWORD values. The printer-data
// value "MEDIALIST" names the entry that is the current medium.
#pragma once

#include "win/windows.h"

#define K72_MEDIALIST_KEY u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST"
// A medium's name as the user typed it: up to 127 characters.
#define K72_MEDIA_NAME_CHARS 128

#define MV_IFSTATIC u"ifstatic"

// One entry as stored: lengths in dots; cardBarreled converted like a
// length (mm_to_dots on save, dots_to_mm on load); mediaType 0 = 12 cm disc,
// 1 = 8 cm disc, 2 = card; ifstatic non-zero = cannot be deleted.
struct MediaEntry {
  DWORD outsideDiameter;
  DWORD outsideDiameter80;
  DWORD insideDiameter;
  DWORD diskWidth;
  DWORD diskHeight;
  DWORD cardBarreled;
  DWORD mediaType;
  DWORD ifstatic;
};

// The built-in medium: 1890, 1260, 331, 1323, 930 dots and 0 for the rest.
void medialist_default_entry(MediaEntry* entry);

// Reads an entry; a missing key or value keeps the built-in default.
void medialist_read_entry(LPCWSTR name, MediaEntry* entry);

// Creates the entry's key when needed and writes its eight values. Needs
// administrative rights; returns ERROR_SUCCESS or the registry's error.
LONG medialist_write_entry(LPCWSTR name, const MediaEntry* entry);

// Deletes an entry's key; ERROR_SUCCESS also when it did not exist.
LONG medialist_delete_entry(LPCWSTR name);
