#include "medialist.h"

#include "settings_readers.h"
#include "settings_store.h"

namespace {

struct Field {
  LPCWSTR name;
  DWORD MediaEntry::*member;
};

constexpr Field kFields[] = {
    {SV_OUTSIDE_DIAMETER, &MediaEntry::outsideDiameter},
    {SV_OUTSIDE_DIAMETER80, &MediaEntry::outsideDiameter80},
    {SV_INSIDE_DIAMETER, &MediaEntry::insideDiameter},
    {SV_DISK_WIDTH, &MediaEntry::diskWidth},
    {SV_DISK_HEIGHT, &MediaEntry::diskHeight},
    {SV_CARD_BARRELED, &MediaEntry::cardBarreled},
    {SV_MEDIA_TYPE, &MediaEntry::mediaType},
    {MV_IFSTATIC, &MediaEntry::ifstatic},
};

// The entry's key path; false when the name is empty or too long.
bool entry_key(LPCWSTR name, WCHAR* path, int capacity) {
  int nameLength = name ? lstrlenW(name) : 0;
  if (nameLength == 0 || nameLength >= K72_MEDIA_NAME_CHARS) return false;
  int baseLength = lstrlenW(K72_MEDIALIST_KEY);
  if (baseLength + 1 + nameLength >= capacity) return false;
  lstrcpyW(path, K72_MEDIALIST_KEY);
  lstrcatW(path, u"\\");
  lstrcatW(path, name);
  return true;
}

constexpr int kKeyChars = 64 + K72_MEDIA_NAME_CHARS;

}  // namespace

void medialist_default_entry(MediaEntry* entry) {
  *entry = {};
  entry->outsideDiameter = SD_OUTSIDE_DIAMETER;
  entry->outsideDiameter80 = SD_OUTSIDE_DIAMETER80;
  entry->insideDiameter = SD_INSIDE_DIAMETER;
  entry->diskWidth = SD_DISK_WIDTH;
  entry->diskHeight = SD_DISK_HEIGHT;
}

void medialist_read_entry(LPCWSTR name, MediaEntry* entry) {
  medialist_default_entry(entry);
  WCHAR key[kKeyChars];
  if (!entry_key(name, key, kKeyChars)) return;
  for (const Field& f : kFields) entry->*f.member = read_registry_dword(key, f.name, entry->*f.member);
}

LONG medialist_write_entry(LPCWSTR name, const MediaEntry* entry) {
  WCHAR path[kKeyChars];
  if (!entry_key(name, path, kKeyChars)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  for (const Field& f : kFields) {
    DWORD value = entry->*f.member;
    LONG one = RegSetValueExW(key, f.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    if (one != ERROR_SUCCESS && rc == ERROR_SUCCESS) rc = one;
  }
  RegCloseKey(key);
  return rc;
}

LONG medialist_delete_entry(LPCWSTR name) {
  WCHAR path[kKeyChars];
  if (!entry_key(name, path, kKeyChars)) return ERROR_INVALID_PARAMETER;
  LONG rc = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path);
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}
