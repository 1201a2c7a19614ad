// Command exchange with the printer in a raw job of its own (the user
// interface and the tools): the job "My Document" carries the commands,
// replies are read on the queue's "PORT, Port" handle.
#pragma once

#include "printer_command.h"

// Waits between job polls: the user interface, the setdata tool, the
// firmware updater.
#define CHANNEL_POLL_UI 50
#define CHANNEL_POLL_SETDATA 10
#define CHANNEL_POLL_FWUPDATE 0
// Longest wait for the job to reach the printer, platform milliseconds.
#define CHANNEL_PRINTING_WAIT_MAX 30000

#define CHANNEL_DOCUMENT_NAME u"My Document"

typedef struct PrinterChannel {
  HANDLE hPrinter;   // the queue; holds the raw job
  HANDLE hPort;      // the read side of the queue's port
  DWORD JobId;
  DWORD pollMs;
  DWORD maxWaitMs;
  DWORD cbJobInfo;   // size of the job's level-1 information
  DWORD failedStep;  // CHANNEL_FAILED_*: where the last exchange failed
} PrinterChannel;

// Where an exchange failed: the tools treat a failed reply read as done.
#define CHANNEL_FAILED_NONE  0
#define CHANNEL_FAILED_WRITE 1  // WritePrinter, or the job information size
#define CHANNEL_FAILED_JOB   2  // the job never reached the printer
#define CHANNEL_FAILED_READ  3  // ReadPrinter on the port

// Write forms of a command with a parameter block.
#define EXCHANGE_TWO_WRITES 0  // the text, then the block (user interface)
#define EXCHANGE_ONE_WRITE  1  // text and block in one write (firmware updater)

// Opens the queue, starts the raw job and opens the port's read handle.
// Returns 1, or 0 with the reason in the last-error value (nothing is left
// open then).
int open_printer_channel(PrinterChannel* pChannel, LPCWSTR pPrinterName, DWORD pollMs);

// The same in its steps, for callers that tell each failure apart: open the
// queue (default access), start the RAW document of that name, open the
// port's read handle. Each returns 1, or 0 with the last-error value and
// leaves what was opened before for close_printer_channel.
int channel_open_queue(PrinterChannel* pChannel, LPCWSTR pPrinterName, DWORD pollMs);
int channel_start_document(PrinterChannel* pChannel, LPCWSTR pDocName);
int channel_open_port(PrinterChannel* pChannel);

// One exchange: writes the bytes (and the parameter block after them, in a
// second write unless EXCHANGE_ONE_WRITE), waits until the job is printing,
// then reads the reply with one read when cbReply is not 0. *pcbRead gets
// the bytes read. Returns 1, or 0 with the reason in the last-error value.
int exchange_on_channel(PrinterChannel* pChannel, const BYTE* pBytes, DWORD cbBytes, const BYTE* pParam,
                        DWORD cbParam, DWORD writeForm, BYTE* pReply, DWORD cbReply, DWORD* pcbRead);

// A command in the form the user interface writes it: 'T' commands as nine
// bytes (the text, a NUL and the one selector byte in pCommand->param),
// every other one as its seven characters followed by its parameter block.
int exchange_printer_command(PrinterChannel* pChannel, const PrinterCommand* pCommand, BYTE* pReply,
                             DWORD* pcbRead);

// Reads on after a reply that came short (a port may deliver a reply in
// pieces) until *pcbRead reaches cbReply or a read brings nothing.
void channel_read_rest(PrinterChannel* pChannel, BYTE* pReply, DWORD cbReply, DWORD* pcbRead);

// Ends the job and closes both handles.
void close_printer_channel(PrinterChannel* pChannel);

// The queue's level-2 information in one LocalAlloc block (LocalFree it),
// or null with the reason in the last-error value.
PRINTER_INFO_2W* read_printer_info2(HANDLE hPrinter);

// Switches the queue between direct printing (queued FALSE: the queued and
// direct bits cleared, the direct bit set) and spooled printing (queued
// TRUE: queued set, direct cleared), through level 2 with all access; the
// security descriptor is left as it is. Failures are silent.
void SetPrinterDirect(LPCWSTR printerName, BOOL queued);

// Builds "PORT, Port" for the queue's port into a buffer of cchOut
// characters; 0 when the queue's information cannot be read or the name
// does not fit.
int port_read_handle_name(HANDLE hPrinter, LPWSTR pOut, DWORD cchOut);
