// The link to the RQ-30 autoloader control program: one request and, when
// wanted, one answer over a new TCP connection to 127.0.0.1 for each
// exchange. The message is 524 bytes, the same layout both ways,
// little-endian.
#pragma once

#include <cstddef>

#include "win/windows.h"

#define AUTOLOADER_MESSAGE_SIZE 524
#define AUTOLOADER_NAME_CHARS 256  // 255 characters and the NUL
#define AUTOLOADER_DEFAULT_PORT 8492
// Another port for tests (1-65535); the address is always 127.0.0.1.
#define AUTOLOADER_PORT_ENV "K72_RQ30_PORT"

// Results of one exchange; any non-zero result ends the job with 1953.
#define AUTOLOADER_OK 0
#define AUTOLOADER_CONNECT_FAILED 1
#define AUTOLOADER_SEND_FAILED 2
#define AUTOLOADER_RECEIVE_FAILED 3

// Bounds, platform milliseconds. A control program that takes the
// connection but never answers would hold the print job; after this long
// the exchange counts as a failed receive. The robot's disc exchange takes
// well under a minute, so ten minutes leaves room for an operator refilling
// the disc stack.
#define AUTOLOADER_ANSWER_WAIT_MS (10u * 60u * 1000u)
// Connecting and sending on the local host are immediate unless the other
// side is stuck.
#define AUTOLOADER_SEND_WAIT_MS (10u * 1000u)

// Message codes the driver sends.
#define AL_JOB_RESULT 0       // value: the job's result code; no answer
#define AL_JOB_START 1        // count: number of copies; no answer
#define AL_TRANSFER_RUNNING 4 // no answer
#define AL_BEFORE_COPY 5      // value: consumables
#define AL_TRAY_LOADED 6      // value: disc present
#define AL_TRAY_EJECTED 8
#define AL_BEFORE_TRANSFER 10 // value: consumables
#define AL_AFTER_TRANSFER 12  // value: disc exchange mode
#define AL_EXCHANGE_WAIT 14   // from the side thread
#define AL_TRAY_CLOSED 15     // value: disc present
#define AL_JOB_END 16         // answer preset to 17 by the caller

// Answer codes the driver acts on.
#define AL_ANSWER_CANCEL 0
#define AL_ANSWER_GO_ON 2
#define AL_ANSWER_EJECT 7
#define AL_ANSWER_EXCHANGE 14
#define AL_ANSWER_END_OK 17

typedef struct _AutoloaderMessage {
  LONG value;
  LONG code;   // in an answer, the answer code
  LONG count;  // as a rule the copies still to print, the current one included
  WCHAR printerName[AUTOLOADER_NAME_CHARS];
} AutoloaderMessage;

static_assert(sizeof(AutoloaderMessage) == AUTOLOADER_MESSAGE_SIZE);
static_assert(offsetof(AutoloaderMessage, value) == 0);
static_assert(offsetof(AutoloaderMessage, code) == 4);
static_assert(offsetof(AutoloaderMessage, count) == 8);
static_assert(offsetof(AutoloaderMessage, printerName) == 12);

// ---- Message building and reading (no I/O) ---------------------------------

// Fills the record: the numbers, and the printer name cut to 255 characters
// with the rest of the field zero (NULL: an empty name).
void autoloader_fill_message(AutoloaderMessage* msg, LPCWSTR printerName, LONG value, LONG code, LONG count);
// The record as the 524 bytes on the wire, little-endian.
void autoloader_pack_message(const AutoloaderMessage* msg, BYTE out[AUTOLOADER_MESSAGE_SIZE]);
// Reads the 524 bytes back into a record; the name is always terminated.
void autoloader_unpack_message(const BYTE in[AUTOLOADER_MESSAGE_SIZE], AutoloaderMessage* msg);
// The answer code of a reply of `received` bytes to a message sent with
// sentCode: the code field when the reply reaches past it, else sentCode.
LONG autoloader_answer_code(const BYTE* reply, DWORD received, LONG sentCode);

// Value of codes 5 and 10: ribbon code in the top byte, ribbon remaining in
// bits 8-15, film remaining in bits 0-7; each keeps only its low byte.
LONG autoloader_consumables_value(DWORD ribbonCode, DWORD ribbonRemain, DWORD filmRemain);
// Value of code 12: 0 for the last copy or with "V0RemoveDisk" set; else 1
// below firmware 5207 and 2 from it.
LONG autoloader_exchange_mode(BOOL lastCopy, BOOL v0RemoveDisk, DWORD firmware);

// The port of the control program: AUTOLOADER_PORT_ENV when it holds a
// valid port, else 8492.
USHORT autoloader_port();

// ---- Exchanges -------------------------------------------------------------

// One exchange with the control program on 127.0.0.1:port. With pAnswer,
// the answer is read (waiting at most answerWaitMs platform milliseconds)
// and its code stored there; on a failed exchange *pAnswer is unchanged.
// Returns AUTOLOADER_OK or the failure.
int autoloader_exchange(USHORT port, DWORD answerWaitMs, LPCWSTR printerName, LONG* pAnswer, LONG value, LONG code,
                        LONG count);

// One exchange on the configured port with the standard bounds.
int R_InformPrinterStatus(LPCWSTR printerName, LONG* pAnswer, LONG value, LONG code, LONG count);

// The side-thread form: the thread makes one R_InformPrinterStatus with the
// record's items and stores its result through pResult. The record, the
// name and both targets must stay valid until the thread has ended; read
// them only after that.
typedef struct _AUTOLOADER_REQUEST {
  LPCWSTR printerName;
  LONG* pAnswer;  // NULL: no answer read
  LONG value;
  LONG code;
  LONG count;
  int* pResult;
} AUTOLOADER_REQUEST;

// Thread procedure for CreateThread; the thread's exit code is the result.
DWORD WINAPI R_InformPrinterStatusThread(LPVOID request);
