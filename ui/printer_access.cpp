// Printer access from the user interface: the queue switched to direct
// printing, a raw job of its own carrying the commands, replies read from
// the port, and every reply decoded into the printer's record.
#include <cstdio>
#include <cstring>

#include "k72b_ui.h"
#include "oplog.h"
#include "printer_exchange.h"
#include "settings_store.h"
#include "trace.h"
#include "von.h"

#define SERIAL_REPLY_MIN 7
// Records 0 to 119, in three blocks of 40; owns_record and memo_group_of split them at the same
// borders.
#define MEMO_RECORDS_USED 120

// Reads the most significant byte first, whatever the host's order: 00 00 01 02 gives 258. The
// bytes are widened before the shift so that a high first byte can't reach an int's sign bit.
static DWORD be32(const BYTE* b) {
  return (DWORD{b[0]} << 24) | (DWORD{b[1]} << 16) | (DWORD{b[2]} << 8) | DWORD{b[3]};
}

// A printer that can't be opened or queried also gives 0, so 0 does not prove that the queue is
// empty.
int spooler_job_count(LPCWSTR printerName, BOOL show) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return 0;
  int jobs = 0;
  if (PRINTER_INFO_2W* info = read_printer_info2(printer)) {
    jobs = static_cast<int>(info->cJobs);
    LocalFree(info);
  }
  ClosePrinter(printer);
  if (show && jobs != 0) ui_message(IDS_JOB_IN_SPOOLER, IDS_ERROR);
  return jobs;
}

int count_queue_jobs(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) return 0;
  DWORD needed = 0, returned = 0;
  int count = 0;
  // Called without a buffer just to learn the size; a size of 0 leaves the count at 0. If the
  // second call or the allocation fails the result is -1, which callers must tell apart from a
  // count.
  EnumJobsW(printer, 0, 0xFFFFFFFF, 1, nullptr, 0, &needed, &returned);
  if (needed != 0) {
    BYTE* jobs = static_cast<BYTE*>(LocalAlloc(LPTR, needed));
    if (jobs && EnumJobsW(printer, 0, 0xFFFFFFFF, 1, jobs, needed, &needed, &returned))
      count = static_cast<int>(returned);
    else
      count = -1;
    if (jobs) LocalFree(jobs);
  }
  ClosePrinter(printer);
  return count;
}

int exchange_command(HANDLE hJobPrinter, HANDLE hPort, DWORD jobId, const char* command, const BYTE* param,
                     DWORD cbParam, BYTE* reply, DWORD* pcbRead) {
  PrinterChannel channel = {};
  channel.hPrinter = hJobPrinter;
  channel.hPort = hPort;
  channel.JobId = jobId;
  channel.pollMs = CHANNEL_POLL_UI;
  channel.maxWaitMs = 0xFFFFFFFFu;  // waits while the job exists and does not print
  PrinterCommand cmd;
  // On this early return nothing has been sent and *pcbRead is left unset.
  if (!make_printer_command(&cmd, command, param, cbParam, ui_reply_buffer_size(command))) return 0;
  trace_text(command);
  DWORD got = 0;
  int ok = exchange_printer_command(&channel, &cmd, reply, &got);
  if (pcbRead) *pcbRead = got;
  // An exchange that succeeds but brings no bytes counts as a failure, so callers needn't test for
  // an empty reply.
  return ok && got != 0;
}

// ---- decoding -----------------------------------------------------------

int decode_status_reply(Uidata* p, const BYTE* r, DWORD n) {
  StatusWord status;
  if (!parse_status_word(r, n, &status)) return 0;
  // The flag reports a missing tray, so the field is its inverse.
  p->_info.tray_loaded = (status.flags & STATUS_FLAG_TRAY_NOT_LOADED) ? 0 : 1;
  p->_info.cd_present = (status.flags & STATUS_FLAG_DISC_PRESENT) ? 1 : 0;
  p->media_reported = (status.flags & STATUS_FLAG_MEDIUM_8CM) ? 1 : 0;
  p->status_word = status.code;
  return 1;
}

int decode_version_reply(Uidata* p, const BYTE* r, DWORD n) {
  VersionInfo info;
  if (!parse_version_reply(r, n, &info)) return 0;
  // The sizes are those of the parsed texts, so the fields in Uidata must be at least as large.
  std::memcpy(p->fw_version, info.firmwareText, sizeof(info.firmwareText));
  std::memcpy(p->fpga_version, info.fpgaText, sizeof(info.fpgaText));
  std::memcpy(p->hct_version, info.text, sizeof(info.text));
  p->fw_number = info.firmware;
  return 1;
}

int decode_consumables_reply(Uidata* p, const BYTE* r, DWORD n) {
  ConsumablesInfo info;
  if (!parse_consumables_reply(r, n, &info)) return 0;
  p->ribbon_type = info.ribbonType;
  p->ribbon_kind = info.ribbonKind;
  p->ribbon_remain = info.ribbonLeft;
  p->film_kind = info.filmKind;
  p->film_remain = info.filmLeft;
  p->life_count = info.lifeCount;
  p->second_count = info.secondCount;
  return 1;
}

int decode_serial_reply(Uidata* p, const BYTE* r, DWORD n) {
  if (n < SERIAL_REPLY_MIN) return 0;
  char digits[8];
  // The reply holds seven characters without a terminator, so they are copied out and closed
  // before the conversion.
  std::memcpy(digits, r, 7);
  digits[7] = 0;
  p->serial_number = version_number(digits);
  return 1;
}

int decode_counter_reply(DWORD* counter, const BYTE* r, DWORD n) {
  if (n < 4) return 0;
  // Byte 3 tells how many 4-byte values to pass over after the 4-byte head: with r[3] = 2 the
  // counter is at offset 12 and the reply needs at least 16 bytes.
  DWORD at = 4 + 4 * DWORD{r[3]};
  if (at + 4 > n) return 0;
  *counter = be32(r + at);
  return 1;
}

// The decimal value of leading digits (after blanks), 0 when there are none.
int version_number(const char* digits) {
  int v = 0;
  const char* s = digits;
  while (*s == ' ') ++s;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + (*s - '0');
  return v;
}

// Group 2 is not produced: 39 gives 0, 40 gives 1, and 80 and above give 3.
int memo_group_of(int record) { return record < 40 ? 0 : record < 80 ? 1 : 3; }

// The factory record has to be repaired first, because a bad user record is replaced by a copy of
// it. f_iro is set only when the user record was replaced.
void repair_memo_record(Uidata* p, int i, const colorini* ci) {
  if (!CheckOpmemoProperOrNot(&p->factory_area[i])) {
    getOpmemoDefault(&p->factory_area[i], ci, memo_group_of(i));
    if (!CheckOpmemoProperOrNot(&p->factory_area[i])) log_line_d(0, K72_LOG_TAG, u"memo default not valid", i);
    log_line_d(0, K72_LOG_TAG, u"factory memo record replaced by default", i);
  }
  if (!CheckOpmemoProperOrNot(&p->user_area[i])) {
    p->user_area[i] = p->factory_area[i];
    p->f_iro = 1;
    log_line_d(0, K72_LOG_TAG, u"user memo record replaced by factory record", i);
  }
}

static int owns_record(const colorini* ci, int i) {
  int photo = ci->rovuIdPhoto;
  int wax = ci->rovuIdOther & 0x7F;
  // One package can own up to three records. With rovuIdOther 0x85 the low seven bits give 5, so
  // it owns records 45 and 85 besides its photo record. The upper bounds keep a large id from
  // spilling into the next block.
  return (i < 40 && i == photo) || (i < 80 && i == wax + 40) || (i < MEMO_RECORDS_USED && i == wax + 80);
}

int read_memo_record(HANDLE job, HANDLE port, DWORD jobId, int number, opmemo* out) {
  char command[8];
  // Record 5 becomes "F200005": seven characters and the terminator fill the buffer exactly, so
  // the number must not exceed four digits.
  std::snprintf(command, sizeof(command), "F20%04d", number);
  BYTE reply[OPMEMO_SIZE];
  DWORD got = 0;
  if (!exchange_command(job, port, jobId, command, nullptr, 0, reply, &got) || got < OPMEMO_SIZE) return 0;
  std::memcpy(out, reply, OPMEMO_SIZE);
  return 1;
}

static int read_opmemo(Uidata* p, HANDLE job, HANDLE port, DWORD jobId) {
  std::memset(p->record_read, 0, sizeof(p->record_read));
  // Records that no package owns are not asked for and keep this 0xFF filling.
  std::memset(p->user_area, 0xFF, sizeof(p->user_area));
  std::memset(p->factory_area, 0xFF, sizeof(p->factory_area));
  for (int i = 0; i < MEMO_RECORDS_USED; ++i) {
    // The node whose next is null only ends the list; its ci is not looked at.
    for (ColoriniNode* n = CI_FirstPackage(); n->next; n = n->next) {
      if (!owns_record(&n->ci, i)) continue;
      p->record_read[i] = 1;
      // The factory copy of a record is stored OPMEMO_FACTORY_BASE above the user copy. One failed
      // read ends the whole pass.
      if (!read_memo_record(job, port, jobId, i, &p->user_area[i]) ||
          !read_memo_record(job, port, jobId, i + OPMEMO_FACTORY_BASE, &p->factory_area[i]))
        return 0;
      repair_memo_record(p, i, &n->ci);
    }
  }
  return 1;
}

// ---- the full read ------------------------------------------------------

static void write_fw_values(LPCWSTR name, const Uidata* p) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name), &printer, &defaults)) return;
  // The head rank is a signed byte and is sign-extended before it is stored: 0xFE is written as
  // 0xFFFFFFFE, which is -2.
  DWORD values[3] = {static_cast<DWORD>(p->fw_number), static_cast<DWORD>(p->serial_number),
                     static_cast<DWORD>(static_cast<LONG>(static_cast<signed char>(p->_mecha_data[HEAD_RANK_OFFSET])))};
  LPCWSTR names[3] = {SV_FWVER, SV_FWVSN, SV_FWVHR};
  for (int i = 0; i < 3; ++i)
    SetPrinterDataW(printer, const_cast<LPWSTR>(names[i]), REG_DWORD, reinterpret_cast<LPBYTE>(&values[i]), 4);
  ClosePrinter(printer);
}

// READ_FW_TOO_OLD is kept apart because read_all has already shown its message; get_printer_info
// reports only READ_COMM_FAILED.
enum ReadOutcome { READ_OK, READ_COMM_FAILED, READ_FW_TOO_OLD };

static ReadOutcome read_all(int mode, Uidata* p, PrinterChannel* ch, bool usb, LPCWSTR name) {
  BYTE reply[1036];
  DWORD got = 0;
  auto ask = [&](const char* command, const BYTE* param, DWORD cbParam) {
    return exchange_command(ch->hPrinter, ch->hPort, ch->JobId, command, param, cbParam, reply, &got);
  };
  std::memset(reply, 0xFF, sizeof(reply));
  if (!ask(PC_READ_STATUS, nullptr, 0) || !decode_status_reply(p, reply, got)) return READ_COMM_FAILED;
  if (mode == 0) return READ_OK;

  p->f_iro = 0;
  if (!ask(PC_READ_VERSION, nullptr, 0) || !decode_version_reply(p, reply, got)) return READ_COMM_FAILED;
  if (!ask(PC_READ_CONSUMABLES, nullptr, 0) || !decode_consumables_reply(p, reply, got)) return READ_COMM_FAILED;
  // Must follow the consumables reply, since the ribbon kind picks the head data command below.
  p->photo_ribbon = p->ribbon_kind == 0 ? 1 : 0;
  // Only success matters here; the next command overwrites the reply.
  if (!ask(PC_READ_FURTHER, nullptr, 0)) return READ_COMM_FAILED;
  // Cleared first so that a failed read leaves zeros and not the data of an earlier one.
  std::memset(p->_mecha_data, 0, sizeof(p->_mecha_data));
  if (!ask(head_data_command(p->photo_ribbon), nullptr, 0) || got < HEAD_DATA_REPLY_SIZE) return READ_COMM_FAILED;
  std::memcpy(p->_mecha_data, reply, HEAD_DATA_REPLY_SIZE);

  if (usb) {
    reply[7] = 0;
    if (!ask(PC_READ_SERIAL, nullptr, 0) || !decode_serial_reply(p, reply, got)) return READ_COMM_FAILED;
  } else {
    // Zero stands for an unknown serial number and makes the memo read at the end be skipped.
    p->serial_number = 0;
  }
  // Needs the version, serial number and head data read above. It comes before the firmware check,
  // so the values are stored for a printer that is then turned down too.
  write_fw_values(name, p);
  if (p->fw_number < UI_FW_MIN) {
    ui_message(IDS_FW_TOO_OLD, IDS_ERROR);
    return READ_FW_TOO_OLD;
  }
  if (p->fw_number > UI_FW_COUNTERS) {
    static const BYTE head = 0x02, platen = 0x03;
    // The parameter byte selects which counter the printer returns.
    if (!ask(PC_READ_COUNTER, &head, 1) || !decode_counter_reply(&p->counterTPH, reply, got)) return READ_COMM_FAILED;
    if (!ask(PC_READ_COUNTER, &platen, 1) || !decode_counter_reply(&p->counterPLATEN, reply, got))
      return READ_COMM_FAILED;
  }
  if (p->serial_number != 0 && !read_opmemo(p, ch->hPrinter, ch->hPort, ch->JobId)) return READ_COMM_FAILED;
  return READ_OK;
}

int get_printer_info(int mode, LPCWSTR printerName) {
  Uidata* p = UID_GetNodeAddress(printerName);
  if (p == nullptr) return 0;
  // A status read starts from 0 and so asks the printer each time. Otherwise a state other than 0
  // answers without any exchange: 1 means already read, -1 means the job could not be started.
  if (mode == 0) p->info_state = 0;
  if (p->info_state != 0) return p->info_state > 0;

  // Each return below this point first makes the matching call with TRUE; a new exit has to do so
  // as well.
  SetPrinterDirect(printerName, FALSE);
  bool usb = false;
  HANDLE printer = nullptr;
  if (OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr)) {
    PRINTER_INFO_2W* info = read_printer_info2(printer);
    ClosePrinter(printer);
    if (info == nullptr) {
      MessageBoxW(nullptr, u"LocalAlloc()", u"Error", MB_OK);
      SetPrinterDirect(printerName, TRUE);
      return 0;
    }
    // A port such as USB001 counts as USB; the comparison is case-sensitive. If the printer could
    // not be opened, usb stays false and no serial number is read.
    usb = info->pPortName && info->pPortName[0] == u'U' && info->pPortName[1] == u'S' && info->pPortName[2] == u'B';
    LocalFree(info);
  }
  PrinterChannel channel;
  if (!open_printer_channel(&channel, printerName, CHANNEL_POLL_UI)) {
    log_line_d(0, K72_LOG_TAG, u"printer read job not started", static_cast<int>(GetLastError()));
    p->info_state = -1;
    SetPrinterDirect(printerName, TRUE);
    return 0;
  }
  channel.maxWaitMs = 0xFFFFFFFFu;
  ReadOutcome outcome = read_all(mode, p, &channel, usb, printerName);
  close_printer_channel(&channel);
  SetPrinterDirect(printerName, TRUE);
  // A status read alone does not count as the sheet's full read.
  p->info_state = mode == 0 ? 0 : 1;
  if (outcome == READ_COMM_FAILED) ui_message(IDS_COMM_ERROR, IDS_ERROR);
  return outcome == READ_OK;
}
