// The two operations of the setdata tool, each on a worker thread of its
// own: load (with the commit and the memo's setdata mark) and compare.
#include <cstdio>
#include <cstring>
#include <vector>

#include "k72setdata.h"

// Both are set to 0 by begin_operation and raised by TransferSetdata on the worker thread; a
// transfer that stops early leaves its partial counts for the final status line.
int g_sdCount;
int g_sdTotal;

#define SETDATA_MARK_FIRMWARE 5207
#define SETDATA_MEMO_FIRST OPMEMO_FACTORY_BASE
#define SETDATA_MEMO_COUNT (OPMEMO_RECORDS - OPMEMO_FACTORY_BASE)
#define SETDATA_VERSION_REPLY 28
#define SETDATA_READ_VARIANT_BYTES 4

namespace {

void error_box(LPCWSTR text, LPCWSTR caption) { MessageBoxW(nullptr, text, caption, MB_OK); }

HWND list_of(HWND dlg) { return GetDlgItem(dlg, IDC_SD_LIST); }

void insert_row(HWND dlg, const SetdataToolRow& row, char letter) {
  WCHAR text[64];
  if (setdata_lettered(*row.entry))
    wsprintfW(text, u"%s  %c", row.displayName, static_cast<WCHAR>(letter));
  else
    lstrcpynW(text, row.displayName, 64);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // Each new row goes in at the top, which is why set_result can write to row 0: it is the file
  // being handled.
  item.iItem = 0;
  item.pszText = text;
  k72_lv_insert(list_of(dlg), &item);
}

void set_result(HWND dlg, LPCWSTR result) { k72_lv_set_text(list_of(dlg), 0, 1, result); }

// Reads exactly size bytes; a shorter file is refused like an unreadable one.
int read_file(LPCWSTR path, BYTE* buffer, DWORD size, LPCWSTR* error) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = u"Err.FileNotExist";
    return 0;
  }
  DWORD got = 0;
  BOOL ok = ReadFile(file, buffer, size, &got, nullptr);
  CloseHandle(file);
  if (!ok || got != size) {
    *error = u"Err.ReadFile";
    return 0;
  }
  return 1;
}

// Sends the command and then the file's bytes as two exchanges without a reply, so 1 means both
// were sent, not that the printer confirmed them. Err.A marks a failed command, Err.B failed data.
int load_one(const SetdataEntry& entry, const BYTE* data, LPCWSTR* error) {
  char command[8];
  setdata_load_command(entry, command);
  if (!ExchangeText(command, nullptr, 0)) {
    *error = u"Err.A";
    return 0;
  }
  if (!ExchangeCommand(data, entry.size, nullptr, 0)) {
    *error = u"Err.B";
    return 0;
  }
  return 1;
}

// The printer's copy of one file; 0 when it cannot be read in full.
int read_back(const SetdataEntry& entry, int position, BYTE* reply) {
  BYTE command[PRINTER_COMMAND_LENGTH + SETDATA_READ_VARIANT_BYTES] = {};
  int lettered = setdata_lettered(entry);
  char text[8];
  std::snprintf(text, sizeof(text), "%.3s%s", entry.companionPrefix, lettered ? "0004" : "0000");
  std::memcpy(command, text, PRINTER_COMMAND_LENGTH);
  DWORD length = PRINTER_COMMAND_LENGTH;
  if (lettered) {
    // The other three bytes stay zero from the initializer: the third letter, position 2, is sent
    // as 02 00 00 00 after the command text.
    command[PRINTER_COMMAND_LENGTH] = static_cast<BYTE>(position);
    length += SETDATA_READ_VARIANT_BYTES;
  }
  DWORD got = 0;
  std::memset(reply, 0, entry.size);
  // ExchangeCommand also returns 1 after a failed read, so the byte count decides whether the copy
  // is complete.
  return ExchangeCommand(command, length, reply, entry.size, &got) && got == entry.size;
}

void printer_name_of(HWND dlg, LPWSTR name, int cch) {
  name[0] = 0;
  GetDlgItemTextW(dlg, IDC_SD_PRINTER, name, cch);
}

void begin_operation(HWND dlg) {
  enable_setdata_controls(dlg, FALSE);
  set_status(dlg, u"");
  k72_lv_delete_all(list_of(dlg));
  g_sdCount = 0;
  g_sdTotal = 0;
}

// Joins the folder and the setdata name, for example "2001" to "setdata\2001"; no separator
// follows, because setdata_file_path appends the file part directly to the name.
void folder_of(LPCWSTR name, LPWSTR folder, int cch) {
  lstrcpynW(folder, SETDATA_FOLDER u"\\", cch);
  int have = lstrlenW(folder);
  lstrcpynW(folder + have, name, cch - have);
}

// Reads the factory area, erases it, marks record 255 and writes back the
// records that are not blank (and 255 always). 0 after a failed step.
int rewrite_factory_area(HWND dlg, const char* setdataName, BYTE* memo) {
  WCHAR status[64];
  char command[8];
  // The whole area is read before the erase because the write-back takes its records from memo; a
  // failed read returns with nothing erased.
  for (int n = SETDATA_MEMO_FIRST; n < OPMEMO_RECORDS; ++n) {
    wsprintfW(status, u"Reading... (%03d/128)", n - SETDATA_MEMO_FIRST + 1);
    set_status(dlg, status);
    std::snprintf(command, sizeof(command), "F200%03d", n);
    DWORD got = 0;
    BYTE* record = memo + (n - SETDATA_MEMO_FIRST) * OPMEMO_SIZE;
    if (!ExchangeText(command, record, OPMEMO_SIZE, &got) || got != OPMEMO_SIZE) {
      error_box(u"Error in F20 command.", u"Error");
      return 0;
    }
  }
  set_status(dlg, u"Clearing...");
  if (!ExchangeText("F000001", nullptr, 0) || !WaitWhileBusy()) {
    error_box(u"Error in F00 command.", u"Error");
    return 0;
  }
  write_setdata_mark(memo + (SETDATA_MEMO_COUNT - 1) * OPMEMO_SIZE, setdataName);
  for (int j = 0; j < SETDATA_MEMO_COUNT; ++j) {
    wsprintfW(status, u"Writing... (%03d/128)", j + 1);
    set_status(dlg, status);
    BYTE* record = memo + j * OPMEMO_SIZE;
    // After the erase a blank record needs no write, and skipping it saves at least one second in
    // WaitWhileBusy. The last record carries the mark and is not skipped.
    if (opmemo_data_is_blank(reinterpret_cast<const opmemo*>(record)) && j != SETDATA_MEMO_COUNT - 1) continue;
    BYTE write[PRINTER_COMMAND_LENGTH + OPMEMO_SIZE];
    std::snprintf(command, sizeof(command), "F100%03d", SETDATA_MEMO_FIRST + j);
    std::memcpy(write, command, PRINTER_COMMAND_LENGTH);
    std::memcpy(write + PRINTER_COMMAND_LENGTH, record, OPMEMO_SIZE);
    if (!ExchangeCommand(write, sizeof(write), nullptr, 0) || !WaitWhileBusy()) {
      error_box(u"Error in F10 command.", u"Error");
      return 0;
    }
  }
  return 1;
}

}  // namespace

// Works through the rows in table order, one file per letter, and stops at the first file that
// cannot be read, sent or read back. A mismatch is only a result: it adds to g_sdCount but not to
// g_sdTotal, and the next file follows.
int TransferSetdata(HWND dlg, const SetdataTable* table, SetdataMode mode, LPCWSTR folderAndName) {
  // SETDATA_MAX_SIZE has to cover the largest entry.size, since that many bytes are written into
  // these buffers without a further check.
  std::vector<BYTE> file(SETDATA_MAX_SIZE), reply(SETDATA_MAX_SIZE);
  for (int r = 0; r < table->count; ++r) {
    const SetdataToolRow& row = table->rows[r];
    const SetdataEntry& entry = *row.entry;
    int position = 0;
    for (const char* letter = entry.letters; *letter; ++letter, ++position) {
      insert_row(dlg, row, *letter);
      WCHAR path[MAX_PATH];
      LPCWSTR error = u"Err.FileNotExist";
      if (!setdata_file_path(folderAndName, entry, *letter, path, MAX_PATH) ||
          !read_file(path, file.data(), entry.size, &error)) {
        set_result(dlg, error);
        return 0;
      }
      if (mode == SETDATA_LOAD) {
        if (!load_one(entry, file.data(), &error)) {
          set_result(dlg, error);
          return 0;
        }
        set_result(dlg, u"OK");
      } else {
        if (!read_back(entry, position, reply.data())) {
          set_result(dlg, u"Error");
          return 0;
        }
        int match = setdata_bytes_match(file.data(), reply.data(), entry.size);
        set_result(dlg, match ? u"matched" : u"mismatched");
        if (match) ++g_sdTotal;
      }
      ++g_sdCount;
      // An entry without letters still needs one character in its letters to enter the loop; this
      // ends it after that single file.
      if (!setdata_lettered(entry)) break;
    }
  }
  return 1;
}

DWORD WINAPI LoadSetdata(LPVOID param) {
  HWND dlg = static_cast<HWND>(param);
  begin_operation(dlg);
  WCHAR printer[256];
  printer_name_of(dlg, printer, 256);
  WCHAR name[SETDATA_NAME_MAX + 1] = {};
  GetDlgItemTextW(dlg, IDC_SD_NAME, name, SETDATA_NAME_MAX + 1);
  char nameA[SETDATA_NAME_MAX + 1] = {};
  for (int i = 0; i < SETDATA_NAME_MAX && name[i]; ++i) nameA[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  std::vector<BYTE> memo(SETDATA_MEMO_COUNT * OPMEMO_SIZE);

  set_status(dlg, u"Checking printer type...");
  BYTE version[SETDATA_VERSION_REPLY] = {};
  DWORD got = 0;
  VersionInfo info{};
  if (OpenPrinterChannel(printer) && ExchangeText("R010000", version, sizeof(version), &got)) {
    // Firmware 5xxx takes "B" setdata, 6xxx "C" setdata.
    if (got < 3 || lstrlenW(name) <= SETDATA_TYPE_INDEX ||
        version[2] - '5' != name[SETDATA_TYPE_INDEX] - u'B') {
      // Reached as well when the reply or the name is too short to hold the compared characters. A
      // reply digit '6' and a name letter 'C' both give 1 and agree; '5' with 'C' is 0 against 1
      // and ends here, before any file is sent.
      error_box(u"K-72 Type (B/C) Mismatch", u"ERROR");
    } else {
      WCHAR folder[MAX_PATH];
      folder_of(name, folder, MAX_PATH);
      set_status(dlg, u"Updating setdata(photo)...");
      if (TransferSetdata(dlg, &setdata_photo_table, SETDATA_LOAD, folder)) {
        set_status(dlg, u"Updating setdata(color)...");
        if (TransferSetdata(dlg, &setdata_color_table, SETDATA_LOAD, folder)) {
          set_status(dlg, u"Writing setdata...");
          // Sent only after both tables went through completely; a failure in either skips this
          // step and the memo.
          if (!ExchangeText("C990000", nullptr, 0) || !WaitWhileBusy()) {
            error_box(u"An error occurred. (code: C99)", u"ERROR");
          } else if (parse_version_reply(version, got, &info) && info.firmware >= SETDATA_MARK_FIRMWARE) {
            // Firmware 5207 and up gets the mark: 5206 ends after C99, while 6xxx versions pass.
            rewrite_factory_area(dlg, nameA, memo.data());
          }
        }
      }
    }
  }
  WCHAR status[64];
  wsprintfW(status, u"%d file(s) sent.", g_sdCount);
  set_status(dlg, status);
  // The channel is closed before the controls come back: enabling them clears the busy flag, and a
  // new operation would use the same g_sdChannel.
  ClosePrinterChannel(printer);
  enable_setdata_controls(dlg, TRUE);
  return 0;
}

DWORD WINAPI CompareSetdata(LPVOID param) {
  HWND dlg = static_cast<HWND>(param);
  begin_operation(dlg);
  WCHAR printer[256];
  printer_name_of(dlg, printer, 256);
  WCHAR name[SETDATA_NAME_MAX + 1] = {};
  GetDlgItemTextW(dlg, IDC_SD_NAME, name, SETDATA_NAME_MAX + 1);
  WCHAR folder[MAX_PATH];
  folder_of(name, folder, MAX_PATH);
  // The result is not tested: on a closed channel ExchangeCommand returns 0, so each transfer
  // below ends at its first file.
  OpenPrinterChannel(printer);
  // A failure in the photo files does not keep the color files from being compared; the status
  // line sums both.
  TransferSetdata(dlg, &setdata_photo_table, SETDATA_COMPARE, folder);
  TransferSetdata(dlg, &setdata_color_table, SETDATA_COMPARE, folder);
  ClosePrinterChannel(printer);
  WCHAR status[64];
  wsprintfW(status, u"%d / %d file(s) matched.", g_sdTotal, g_sdCount);
  set_status(dlg, status);
  enable_setdata_controls(dlg, TRUE);
  return 0;
}
