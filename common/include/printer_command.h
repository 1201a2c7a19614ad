// The K-72 command language: the table of every command the host sends,
// the status word every component polls, and the layouts of the common
// replies.
#pragma once

#include <win/windows.h>

#define PRINTER_COMMAND_LENGTH 7

// A command as it is sent: the seven characters (kept NUL-terminated here,
// sent without the NUL), an optional parameter block and the reply size.
typedef struct PrinterCommand {
  char text[PRINTER_COMMAND_LENGTH + 1];
  const BYTE* param;
  DWORD cbParam;
  DWORD cbReply;
} PrinterCommand;

// Sizes that depend on the command's digits or are not fixed.
#define PC_SIZE_FROM_DECIMAL 0xFFFFFFF0u  // the last four characters, decimal
#define PC_SIZE_FROM_HEX     0xFFFFFFF1u  // the last four characters, hexadecimal
#define PC_SIZE_VARIES       0xFFFFFFF2u  // known only to the caller

// One row of the command table. The pattern matches a command text
// character by character: upper-case letters and digits stand for
// themselves, 'd' for a decimal digit, 'x' for a hexadecimal digit. A
// pattern "*S...." or "*C...." takes a setdata send or companion prefix
// for the first three characters, then four pattern characters.
typedef struct PrinterCommandInfo {
  const char* pattern;
  const char* format;   // as the programs form it, e.g. "F20%04d"
  const char* meaning;
  DWORD cbParam;        // parameter bytes after the text, 0 for none
  DWORD cbReply;        // reply bytes as the driver reads them, 0 for none
} PrinterCommandInfo;

extern const PrinterCommandInfo printer_command_table[];
extern const DWORD printer_command_count;

// The table row of a command text (at least seven characters; only the
// first seven count), or null when the system never sends such a command.
const PrinterCommandInfo* find_printer_command(const char* text);

// Parameter and reply sizes of a command text, PC_SIZE_FROM_* resolved;
// PC_SIZE_VARIES when the size is not fixed, 0 for an unknown command.
DWORD printer_command_param_size(const char* text);
DWORD printer_command_reply_size(const char* text);

// The reply buffer the user interface reads into: 512 bytes for 'F'
// commands, 1036 for 'T' commands, 128 otherwise.
DWORD ui_reply_buffer_size(const char* text);

// Fills a PrinterCommand from a text; 0 when the text is not seven
// characters long.
int make_printer_command(PrinterCommand* pCommand, const char* text, const BYTE* param, DWORD cbParam,
                         DWORD cbReply);

// Command texts the programs send by name.
#define PC_READ_STATUS      "R000000"
#define PC_READ_VERSION     "R010000"
#define PC_READ_CONSUMABLES "R020000"
#define PC_READ_FURTHER     "R030000"
#define PC_READ_SERIAL      "R800000"
#define PC_READ_COUNTER     "T000002"
#define PC_IMAGE_SIZE       "S010004"
#define PC_PRINT_START      "M100002"
#define PC_TRANSFER         "M110000"
#define PC_TRAY_OUT         "M120000"
#define PC_TRAY_IN          "M130000"

// Reply sizes as the driver reads them (the table's).
#define VERSION_REPLY_SIZE 28
#define CONSUMABLES_REPLY_SIZE 30
#define SERIAL_REPLY_SIZE 8

// ---- The status word: the 4-byte reply to "R000000" ---------------------
#define STATUS_WORD_SIZE 4
#define STATUS_FLAG_TRAY_NOT_LOADED 0x01
#define STATUS_FLAG_DISC_PRESENT    0x02
#define STATUS_FLAG_MEDIUM_8CM      0x10

// Codes the components name in their waits.
#define STATUS_CODE_IDLE 0x0000
#define STATUS_CODE_NO_DISC_LOADED 0x0A00  // no-message mode ejects the tray for a disc
#define STATUS_CODE_PRINTING 0x7F00
#define STATUS_CODE_TRANSFER 0x7F01
#define STATUS_CODE_BUSY_AFTER_WRITE 0x7FFF
#define STATUS_CODE_WAITING 0x8002

typedef enum StatusClass {
  STATUS_IDLE,              // 0x0000
  STATUS_BUSY,              // 0x0001-0x6FFF
  STATUS_BUSY_7X,           // 0x7000-0x7FFF other than the three below
  STATUS_PRINTING,          // 0x7F00
  STATUS_TRANSFER,          // 0x7F01
  STATUS_BUSY_AFTER_WRITE,  // 0x7FFF
  STATUS_WAITING,           // 0x8002
  STATUS_PRINTER_ERROR,     // 0x80xx other than 0x8002
  STATUS_ATTENTION          // 0x8100-0xFFFF
} StatusClass;

typedef struct StatusWord {
  BYTE flags;
  WORD code;
} StatusWord;

// 0 when the reply is shorter than four bytes.
int parse_status_word(const BYTE* reply, DWORD cbReply, StatusWord* pStatus);
StatusClass classify_status_code(WORD code);
// At job start the printer is waited for while it is busy (0x0001-0x7FFF)
// or waiting (0x8002).
int status_is_busy_at_job_start(WORD code);
// During a page any code with bit 15 set ends the page.
int status_ends_page(WORD code);
// The print sequence runs (0x7F00-0x7FFF): the waits of a page poll slowly.
int status_in_print_sequence(WORD code);
// After the image size: byte 2 of 0 (codes below 0x0100) takes the planes.
int status_accepts_image(WORD code);
// Codes that start a printer-log retrieval.
int status_starts_log_retrieval(WORD code);
const char* status_class_name(StatusClass cls);

// ---- Common reply layouts ------------------------------------------------
// The firmware and FPGA numbers are the decimal numbers their four bytes
// start with (after blanks), 0 when they start with no digit.
typedef struct VersionInfo {
  int firmware;         // bytes 2-5; the thresholds FW_* of the programs apply to it
  int fpga;             // bytes 6-9
  WORD number;          // bytes 10-11, big-endian
  char text[5];         // bytes 14-17
  char firmwareText[5]; // bytes 2-5 as they came
  char fpgaText[5];     // bytes 6-9 as they came
} VersionInfo;
#define VERSION_REPLY_MIN 18

#define CONSUMABLES_TEMPERATURES 6
#define CONSUMABLES_TEMPERATURE_OFFSET 16
typedef struct ConsumablesInfo {
  signed char ribbonType;   // Rt: 0 none, 1 colour, 2 monochrome, 3 colour with P panel
  signed char ribbonKind;   // Rk: 0 photo (dye), other wax
  signed char ribbonLeft;
  signed char filmKind;
  signed char filmLeft;
  LONG lifeCount;           // bytes 8-11, big-endian
  LONG secondCount;         // bytes 12-15, big-endian
  // Bytes 16-27, big-endian: heater, K, C, M, Y and P temperatures (the
  // driver's log); 0 when the reply ends before them.
  SHORT temperature[CONSUMABLES_TEMPERATURES];
} ConsumablesInfo;
#define CONSUMABLES_REPLY_MIN 16

int parse_version_reply(const BYTE* reply, DWORD cbReply, VersionInfo* pInfo);
int parse_consumables_reply(const BYTE* reply, DWORD cbReply, ConsumablesInfo* pInfo);

// Head and mechanical data: "C360000" for the photo ribbon kind, "C160000"
// otherwise; the head rank is byte 19 of the 32-byte reply.
const char* head_data_command(int photoKind);
#define HEAD_DATA_REPLY_SIZE 32
#define HEAD_RANK_OFFSET 19
