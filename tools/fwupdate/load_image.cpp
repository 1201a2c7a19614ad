// Reading the firmware file into memory for the S-record reader.
#include <vector>

#include "k72fwupdater.h"

int LoadFirmwareImage(LPCWSTR path, FirmwareImage* image) {
  image->valid = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    show_last_error(GetLastError(), 0);
    return -1;
  }
  // At most FW_FILE_MAX bytes: a longer file cannot be a valid image's text.
  std::vector<char> text;
  char chunk[65536];
  DWORD got = 0;
  int ok = 1;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got != 0) {
    if (text.size() + got > FW_FILE_MAX) {
      ok = 0;
      break;
    }
    text.insert(text.end(), chunk, chunk + got);
  }
  CloseHandle(file);
  if (!ok) return -1;
  return parse_firmware_image(text.data(), text.size(), image);
}
