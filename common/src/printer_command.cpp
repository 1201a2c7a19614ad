// The command table and the status word.
#include "printer_command.h"

#include <cstring>
#include <iterator>

#define PLANE_BLOCK_PARAM (4 + 2040 * 2048)

// Rows are matched in order: fixed texts before the patterns that would
// also match them.
const PrinterCommandInfo printer_command_table[] = {
    {PC_READ_STATUS, PC_READ_STATUS, "read the status word", 0, STATUS_WORD_SIZE},
    {PC_READ_VERSION, PC_READ_VERSION, "read version information", 0, VERSION_REPLY_SIZE},
    {PC_READ_CONSUMABLES, PC_READ_CONSUMABLES, "read ribbon and transfer-film information", 0, CONSUMABLES_REPLY_SIZE},
    {PC_READ_FURTHER, PC_READ_FURTHER, "further information / read back a single-file setdata entry", 0, 128},
    {PC_READ_SERIAL, PC_READ_SERIAL, "read the serial number (USB ports only)", 0, SERIAL_REPLY_SIZE},
    {"C360000", "C360000", "read head and mechanical data, photo ribbon kind", 0, 32},
    {"C160000", "C160000", "read head and mechanical data, other ribbon kinds", 0, 32},
    {"C260032", "C260032", "write mechanical adjustment data, photo ribbon kind", 32, 0},
    {"C060032", "C060032", "write mechanical adjustment data, other ribbon kinds", 32, 0},
    {"C990000", "C990000", "end a mechanical adjustment write; commit loaded setdata", 0, 0},
    {"F20dddd", "F20%04d", "read an operation memo record", 0, 512},
    {"F000000", "F000000", "start a write of the user area", 0, 0},
    {"F000001", "F000001", "erase the factory area", 0, 0},
    {"F10dddd", "F10%04d", "write an operation memo record", 512, 0},
    {"L810000", "L810000", "stop the printer's log recording", 0, 0},
    {"L800000", "L800000", "restart the printer's log recording", 0, 0},
    {"Lddxxxx", "L%02d%04X", "read a block of the printer log", 0, PC_SIZE_FROM_HEX},
    {PC_READ_COUNTER, PC_READ_COUNTER, "read a counter log (NUL and selector follow)", 2, 1036},
    {PC_IMAGE_SIZE, PC_IMAGE_SIZE, "announce the image size", 4, 0},
    {"M009999", "M009999", "page plane block, yellow", PLANE_BLOCK_PARAM, 0},
    {"M019999", "M019999", "page plane block, magenta", PLANE_BLOCK_PARAM, 0},
    {"M029999", "M029999", "page plane block, cyan", PLANE_BLOCK_PARAM, 0},
    {"M039999", "M039999", "page plane block, black", PLANE_BLOCK_PARAM, 0},
    {"M049999", "M049999", "page plane block, primer (P)", PLANE_BLOCK_PARAM, 0},
    {PC_PRINT_START, PC_PRINT_START, "start printing the held image", 2, 0},
    {PC_TRANSFER, PC_TRANSFER, "transfer the printed film onto the disc", 0, 0},
    {PC_TRAY_OUT, PC_TRAY_OUT, "eject the tray", 0, 0},
    {PC_TRAY_IN, PC_TRAY_IN, "load the tray", 0, 0},
    {"M200000", "M200000", "platen rotate (test mode)", 0, 0},
    {"M210000", "M210000", "platen stop (test mode)", 0, 0},
    {"M980000", "M980000", "door open (test mode)", 0, 0},
    {"U000012", "U000012", "firmware update: erase the update area", 12, 32},
    {"U100000", "U100000", "firmware update: announce the image", 0, 32},
    // Setdata read-back by companion prefix, with or without the variant.
    {"*C0000", "%s0000", "read back a setdata entry", 0, PC_SIZE_VARIES},
    {"*C0004", "%s0004", "read back a setdata entry of a variant", 4, PC_SIZE_VARIES},
    // Setdata load: send prefix and the file's size.
    {"*Sdddd", "%s%04d", "load a setdata file", PC_SIZE_FROM_DECIMAL, 0},
};
const DWORD printer_command_count = sizeof(printer_command_table) / sizeof(printer_command_table[0]);

static int is_decimal(char c) { return c >= '0' && c <= '9'; }
static int is_hex(char c) { return is_decimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Three-character prefixes of the setdata entries: the load command and
// the companion that reads an entry back, for both ribbon lists.
static const char* const setdata_send_prefixes[] = {
    "C00", "C01", "C02", "C03", "C04", "C05", "C07", "C08", "C09", "C60", "C61", "S00", "S10",
    "C20", "C21", "C22", "C23", "C24", "C25", "C27", "C28", "C29", "C80", "C81", "S02"};
static const char* const setdata_companion_prefixes[] = {
    "C10", "C11", "C12", "C13", "C14", "C15", "C17", "C18", "C19", "C70", "C71", "R03", "R10",
    "C30", "C31", "C32", "C33", "C34", "C35", "C37", "C38", "C39", "C90", "C91", "R04"};

static int prefix_listed(const char* const* list, size_t count, const char* text) {
  for (size_t i = 0; i < count; ++i)
    if (std::strncmp(list[i], text, 3) == 0) return 1;
  return 0;
}

static int char_matches(char p, char c) {
  if (p == 'd') return is_decimal(c);
  if (p == 'x') return is_hex(c);
  return p == c;
}

static int pattern_matches(const char* pattern, const char* text) {
  for (int i = 0; i < PRINTER_COMMAND_LENGTH; ++i)
    if (text[i] == 0) return 0;
  if (pattern[0] == '*') {
    // "*S": a setdata send prefix, "*C": a companion prefix, then the
    // pattern of the last four characters.
    int listed = pattern[1] == 'S'
                     ? prefix_listed(setdata_send_prefixes, std::size(setdata_send_prefixes), text)
                     : prefix_listed(setdata_companion_prefixes, std::size(setdata_companion_prefixes), text);
    if (!listed) return 0;
    for (int i = 0; i < 4; ++i)
      if (!char_matches(pattern[2 + i], text[3 + i])) return 0;
    return 1;
  }
  for (int i = 0; i < PRINTER_COMMAND_LENGTH; ++i)
    if (!char_matches(pattern[i], text[i])) return 0;
  return 1;
}

const PrinterCommandInfo* find_printer_command(const char* text) {
  if (text == nullptr) return nullptr;
  for (DWORD i = 0; i < printer_command_count; ++i)
    if (pattern_matches(printer_command_table[i].pattern, text)) return &printer_command_table[i];
  return nullptr;
}

static DWORD digits_value(const char* digits, int base) {
  DWORD value = 0;
  for (int i = 0; i < 4; ++i) {
    char c = digits[i];
    int d = is_decimal(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
    value = value * base + d;
  }
  return value;
}

static DWORD resolve_size(DWORD size, const char* text) {
  if (size == PC_SIZE_FROM_DECIMAL) return digits_value(text + 3, 10);
  if (size == PC_SIZE_FROM_HEX) return digits_value(text + 3, 16);
  return size;
}

DWORD printer_command_param_size(const char* text) {
  const PrinterCommandInfo* info = find_printer_command(text);
  return info == nullptr ? 0 : resolve_size(info->cbParam, text);
}

DWORD printer_command_reply_size(const char* text) {
  const PrinterCommandInfo* info = find_printer_command(text);
  return info == nullptr ? 0 : resolve_size(info->cbReply, text);
}

DWORD ui_reply_buffer_size(const char* text) {
  if (text != nullptr && text[0] == 'F') return 512;
  if (text != nullptr && text[0] == 'T') return 1036;
  return 128;
}

int make_printer_command(PrinterCommand* pCommand, const char* text, const BYTE* param, DWORD cbParam,
                         DWORD cbReply) {
  if (pCommand == nullptr || text == nullptr || std::strlen(text) != PRINTER_COMMAND_LENGTH) return 0;
  std::memcpy(pCommand->text, text, PRINTER_COMMAND_LENGTH + 1);
  pCommand->param = param;
  pCommand->cbParam = cbParam;
  pCommand->cbReply = cbReply;
  return 1;
}

int parse_status_word(const BYTE* reply, DWORD cbReply, StatusWord* pStatus) {
  if (reply == nullptr || cbReply < STATUS_WORD_SIZE || pStatus == nullptr) return 0;
  pStatus->flags = reply[1];
  pStatus->code = static_cast<WORD>((reply[2] << 8) | reply[3]);
  return 1;
}

StatusClass classify_status_code(WORD code) {
  if (code == STATUS_CODE_IDLE) return STATUS_IDLE;
  if (code == STATUS_CODE_PRINTING) return STATUS_PRINTING;
  if (code == STATUS_CODE_TRANSFER) return STATUS_TRANSFER;
  if (code == STATUS_CODE_BUSY_AFTER_WRITE) return STATUS_BUSY_AFTER_WRITE;
  if (code < 0x7000) return STATUS_BUSY;
  if (code < 0x8000) return STATUS_BUSY_7X;
  if (code == STATUS_CODE_WAITING) return STATUS_WAITING;
  if (code < 0x8100) return STATUS_PRINTER_ERROR;
  return STATUS_ATTENTION;
}

int status_is_busy_at_job_start(WORD code) {
  return (code != STATUS_CODE_IDLE && code < 0x8000) || code == STATUS_CODE_WAITING;
}

int status_ends_page(WORD code) { return (code & 0x8000) != 0; }

int status_in_print_sequence(WORD code) { return (code >> 8) == 0x7F; }

int status_accepts_image(WORD code) { return (code >> 8) == 0; }

int status_starts_log_retrieval(WORD code) {
  static const WORD kept[] = {0x8002, 0x8100, 0x8103, 0x8104, 0x8105, 0x8200, 0x8203, 0x8500};
  if (code < 0x8000) return 0;
  for (WORD k : kept)
    if (code == k) return 0;
  return 1;
}

const char* status_class_name(StatusClass cls) {
  switch (cls) {
    case STATUS_IDLE: return "idle";
    case STATUS_BUSY: return "busy";
    case STATUS_BUSY_7X: return "busy (7xxx)";
    case STATUS_PRINTING: return "printing";
    case STATUS_TRANSFER: return "transfer running";
    case STATUS_BUSY_AFTER_WRITE: return "busy after a write";
    case STATUS_WAITING: return "waiting";
    case STATUS_PRINTER_ERROR: return "printer error";
    case STATUS_ATTENTION: return "attention";
  }
  return "unknown";
}

// The decimal number four bytes start with, after blanks; 0 without digits.
static int leading_number(const BYTE* p) {
  int i = 0, value = 0;
  while (i < 4 && p[i] == ' ') ++i;
  for (; i < 4 && is_decimal(static_cast<char>(p[i])); ++i) value = value * 10 + (p[i] - '0');
  return value;
}

int parse_version_reply(const BYTE* reply, DWORD cbReply, VersionInfo* pInfo) {
  if (reply == nullptr || cbReply < VERSION_REPLY_MIN || pInfo == nullptr) return 0;
  pInfo->firmware = leading_number(reply + 2);
  pInfo->fpga = leading_number(reply + 6);
  pInfo->number = static_cast<WORD>((reply[10] << 8) | reply[11]);
  std::memcpy(pInfo->text, reply + 14, 4);
  pInfo->text[4] = 0;
  std::memcpy(pInfo->firmwareText, reply + 2, 4);
  pInfo->firmwareText[4] = 0;
  std::memcpy(pInfo->fpgaText, reply + 6, 4);
  pInfo->fpgaText[4] = 0;
  return 1;
}

static LONG be32(const BYTE* p) {
  return static_cast<LONG>((static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
                           (static_cast<DWORD>(p[2]) << 8) | p[3]);
}

int parse_consumables_reply(const BYTE* reply, DWORD cbReply, ConsumablesInfo* pInfo) {
  if (reply == nullptr || cbReply < CONSUMABLES_REPLY_MIN || pInfo == nullptr) return 0;
  pInfo->ribbonType = static_cast<signed char>(reply[2]);
  pInfo->ribbonKind = static_cast<signed char>(reply[3]);
  pInfo->ribbonLeft = static_cast<signed char>(reply[4]);
  pInfo->filmKind = static_cast<signed char>(reply[5]);
  pInfo->filmLeft = static_cast<signed char>(reply[6]);
  pInfo->lifeCount = be32(reply + 8);
  pInfo->secondCount = be32(reply + 12);
  for (int i = 0; i < CONSUMABLES_TEMPERATURES; ++i) {
    const DWORD at = CONSUMABLES_TEMPERATURE_OFFSET + 2 * i;
    pInfo->temperature[i] = at + 2 <= cbReply ? static_cast<SHORT>((reply[at] << 8) | reply[at + 1]) : 0;
  }
  return 1;
}

const char* head_data_command(int photoKind) { return photoKind ? "C360000" : "C160000"; }
