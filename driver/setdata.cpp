// The setdata transfer: each file of the ribbon's list is read whole and
// sent as its load command followed by the file's bytes. The printer
// answers none of these commands.
#include "setdata.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "oplog.h"
#include "settings_store.h"
#include "setdata_table.h"
#include "trace.h"

namespace {

void put_be16(LPBYTE p, WORD v) {
  p[0] = static_cast<BYTE>(v >> 8);
  p[1] = static_cast<BYTE>(v);
}

// Reads exactly size bytes of the file; a shorter file is refused rather
// than sent with the previous file's bytes in its tail.
bool read_setdata_file(LPCWSTR path, LPBYTE buffer, DWORD size, DWORD sn) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    log_line_w(sn, u'D', u"setdata file missing:", path);
    return false;
  }
  DWORD got = 0;
  BOOL ok = ReadFile(file, buffer, size, &got, nullptr);
  CloseHandle(file);
  if (!ok) {
    log_line_w(sn, u'D', u"setdata file unreadable:", path);
    return false;
  }
  if (got != size) {
    log_line_w(sn, u'D', u"setdata file shorter than its entry:", path);
    return false;
  }
  return true;
}

}  // namespace

void patch_transfer_speed(LPBYTE data, DWORD size, const char* suffix, DWORD ribbon, DWORD speed, DWORD fwver) {
  const char* takes = ribbon == RIBBON_COLOR_P ? "_CNV.ptr." : "_CNV.cnd.";
  if (std::strncmp(suffix, takes, std::strlen(takes)) != 0 || size < 42) return;
  if (speed < 1 || speed > 5) speed = 1;
  if (ribbon == RIBBON_COLOR_P && fwver < 6000) {
    put_be16(data + 28, static_cast<WORD>((speed + 1) * 250));
    return;
  }
  const WORD* row = setdata_speed_table[ribbon == RIBBON_PHOTO ? 0 : 1][speed - 1];
  for (int i = 0; i < 7; ++i) put_be16(data + setdata_speed_offsets[i], row[i]);
}

int SuperSuperSetdata(PPDEV pPDev, LPCWSTR setdataDir, DWORD ribbon, DWORD speed) {
  std::vector<BYTE> buffer(SETDATA_MAX_SIZE, 0);
  const SetdataEntry* list = ribbon == RIBBON_PHOTO ? setdata_dye : setdata_wax;
  int count = ribbon == RIBBON_PHOTO ? setdata_dye_count : setdata_wax_count;
  for (int e = 0; e < count; ++e) {
    const SetdataEntry& entry = list[e];
    bool lettered = setdata_lettered(entry);
    for (const char* letter = entry.letters; *letter; ++letter) {
      // <dir>_<letter><suffix>, or <dir><suffix> for a single file.
      WCHAR path[MAX_PATH];
      char name[32];
      if (!setdata_file_part(entry, *letter, name, sizeof(name))) return 0;
      int dirLen = lstrlenW(setdataDir);
      int nameLen = static_cast<int>(std::strlen(name));
      if (dirLen + nameLen >= MAX_PATH) return 0;
      lstrcpyW(path, setdataDir);
      for (int i = 0; i <= nameLen; ++i) path[dirLen + i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));

      if (!read_setdata_file(path, buffer.data(), entry.size, pPDev->sn)) return 0;
      char command[8];
      setdata_load_command(entry, command);
      patch_transfer_speed(buffer.data(), entry.size, entry.suffix, ribbon, speed, pPDev->fwver);
      if (!OutputBytes(pPDev, command, 7) || (pPDev->Flags & PDEVF_CANCEL_JOB)) return 0;
      if (!OutputBytes(pPDev, buffer.data(), entry.size) || (pPDev->Flags & PDEVF_CANCEL_JOB)) return 0;
      if (!lettered) break;
    }
  }
  trace_text("SuperSuperSetdata: sent");
  return 1;
}
