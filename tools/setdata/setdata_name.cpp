// The setdata name found in the folder, the files' paths, the compare rule
// and the setdata mark of the operation memo.
#include <cstring>

#include "k72setdata.h"

#define SETDATA_WILDCARD_BYTE 0x5A
#define SETDATA_MARK_RECORD_TEXT "SetData "
#define SETDATA_MARK_NAME_OFFSET 8
#define SETDATA_MARK_NAME_WIDTH 13

int find_setdata_name(LPCWSTR folder, LPWSTR name, DWORD cch) {
  WCHAR pattern[MAX_PATH];
  // The 3 covers the backslash, the asterisk and the terminator: a folder of 257 characters just
  // fits MAX_PATH (260), 258 are refused.
  if (cch == 0 || lstrlenW(folder) + 3 > MAX_PATH) return 0;
  lstrcpyW(pattern, folder);
  lstrcatW(pattern, u"\\*");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int ok = 0;
  do {
    const WCHAR* entry = found.cFileName;
    // In a do-while, continue goes to the loop's condition, so the search still moves on to the
    // next entry.
    if (entry[0] == u'.') continue;
    if (entry[0] != u'2' || entry[1] != u'0' || entry[2] != u'0') continue;
    DWORD n = 0;
    // Keeps room for the terminator: with cch 16 at most 15 characters are copied. An entry
    // "2001_a.bin" gives "2001".
    while (entry[n] != 0 && entry[n] != u'.' && entry[n] != u'_' && n < SETDATA_NAME_MAX && n + 1 < cch) {
      name[n] = entry[n];
      ++n;
    }
    name[n] = 0;
    ok = 1;
  } while (!ok && FindNextFileW(find, &found));
  FindClose(find);
  return ok;
}

int setdata_file_path(LPCWSTR folderAndName, const SetdataEntry& entry, char letter, LPWSTR path, DWORD cch) {
  char part[32];
  if (!setdata_file_part(entry, letter, part, sizeof(part))) return 0;
  DWORD have = static_cast<DWORD>(lstrlenW(folderAndName));
  DWORD add = static_cast<DWORD>(std::strlen(part));
  if (have + add + 1 > cch) return 0;
  lstrcpyW(path, folderAndName);
  // Runs to i == add so that the terminator is copied too; the unsigned step keeps bytes from 0x80
  // up from being sign-extended.
  for (DWORD i = 0; i <= add; ++i) path[have + i] = static_cast<WCHAR>(static_cast<unsigned char>(part[i]));
  return 1;
}

int setdata_bytes_match(const BYTE* file, const BYTE* printer, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (file[i] == SETDATA_WILDCARD_BYTE || printer[i] == SETDATA_WILDCARD_BYTE) continue;
    if (file[i] != printer[i]) return 0;
  }
  return 1;
}

void write_setdata_mark(BYTE* record255, const char* name) {
  opmemo* rec = reinterpret_cast<opmemo*>(record255);
  // A record already in use keeps the bytes that the mark does not cover.
  if (opmemo_data_is_blank(rec)) std::memset(record255, 0, OPMEMO_SIZE);
  std::memcpy(record255, SETDATA_MARK_RECORD_TEXT, SETDATA_MARK_NAME_OFFSET);
  std::memset(record255 + SETDATA_MARK_NAME_OFFSET, ' ', SETDATA_MARK_NAME_WIDTH);
  // A longer name runs on over the bytes after the padded field.
  size_t n = std::strlen(name);
  // Up to 15 characters from offset 8 reach byte 22, two past the padded field's last byte, 20.
  if (n > SETDATA_NAME_MAX) n = SETDATA_NAME_MAX;
  std::memcpy(record255 + SETDATA_MARK_NAME_OFFSET, name, n);
  // Sealed last, because the CRC has to follow the changes above.
  opmemo_seal(rec);
}
