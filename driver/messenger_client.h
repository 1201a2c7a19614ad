// The driver's side of the messenger: asks the user of the console session
// for the print-file options through the messenger's pipe.
#pragma once

#include "k72b_dr.h"

#define MSGR_PIPE u"\\\\.\\pipe\\k72msgr"
#define MSGR_REQUEST_CHARS 512
#define MSGR_REPLY_BYTES 192
#define MSGR_RETRY_MS 400
// How long the driver waits for the messenger's pipe to open (platform
// milliseconds); a messenger that does not come up in this time fails the
// call instead of holding the job.
#define MSGR_OPEN_WAIT_MS 60000
// How long the driver waits for the reply once the request is written
// (platform milliseconds). The driver asks without the count-down, and a
// user who touches any control stops a count-down anyway, so the dialog may
// rightly stay open as long as the user thinks: the bound is generous. It
// only keeps a messenger that never answers from holding the job (and every
// other print-file job behind the printer-data semaphore) for ever.
#define MSGR_REPLY_WAIT_MS (10u * 60u * 1000u)
// How often the reply wait looks for the reply and for a cancelled job.
#define MSGR_REPLY_POLL_MS 100

// The request text of the options: "%d %d %d %d %d %s %d %s" with the
// package name cut at 15 bytes and the printer name at 127 bytes (both
// system code page, cut at a character boundary), every blank of the
// printer name as '/'. Returns the length (no terminator counted).
int format_fileout_request(char* out, size_t size, DWORD ribbon, DWORD transfer, DWORD never, DWORD printerType,
                           DWORD flags, LPCWSTR package, DWORD hue, LPCWSTR printerName);

// Reads "%d %d %d %d %d %s %d" from the bytes of a reply (a NUL ends it):
// fields present set their values, bits 0-2 of the first four; the package
// name comes back as at most 15 characters into package[16]. Returns the
// number of fields read.
int parse_fileout_reply(const char* reply, size_t len, DWORD* ribbon, DWORD* transfer, DWORD* never,
                        DWORD* printerType, LPWSTR package, DWORD* hue);

// Starts the messenger in the active console session and has it show the
// file-out options. 1 when a reply came and the in/out values were updated,
// 0 otherwise (no user on the console, the messenger could not be started,
// its pipe did not open within MSGR_OPEN_WAIT_MS, no reply came within
// MSGR_REPLY_WAIT_MS, or the exchange failed). The waits for the pipe and
// the reply also end when the job is cancelled (EngCheckAbort on pPDev's
// surface); the call then sets PDEVF_CANCEL_JOB and gives 0. package is the
// colour package name, WCHAR[16]. Holds the printer-data semaphore
// throughout.
int VON_OpenFILEOUToption(PPDEV pPDev, DWORD* ribbon, DWORD* transfer, DWORD* never, DWORD* printerType,
                          DWORD flags, LPWSTR package, DWORD* hue, LPCWSTR printerName);
