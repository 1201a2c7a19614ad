// Network trace: short texts sent, one TCP connection and one 512-byte packet
// each, to a trace receiver, only while the trace switch is on. The words of
// the texts are free; nothing reads them back.
#pragma once

#include "win/windows.h"

#define K72_TRACE_PACKET_SIZE 512
#define K72_TRACE_MAX_CHARS 251
// Loopback by default; the machine key's "netdebugAddr" names another.
#define K72_TRACE_DEFAULT_ADDR 0x7F000001u
#define K72_TRACE_DEFAULT_PORT 49072u

// Process-wide trace settings, read by trace_start from the machine key.
extern DWORD netdebug;      // non-zero: tracing on (goes off after a failed send)
extern DWORD netdebugAddr;  // IPv4 address in host byte order
extern DWORD netdebugPort;
extern DWORD f_72Tmode;     // the test-mode value "72Tmode"

// At attach: starts the socket library (2.0) and reads "netdebug",
// "netdebugAddr", "netdebugPort" and "72Tmode".
void trace_start();
// At detach: stops the socket library.
void trace_stop();

void trace_text(const char* text);
void trace_wtext(LPCWSTR text);
// "label: value".
void trace_number(const char* label, int value);

// Fills the packet for a text: the DLL's tag ("DR" or "UI") and a NUL, a
// zero byte, a zero 32-bit value, then the text in UTF-16LE cut to 251
// characters and terminated; the rest is zero.
void trace_build_packet(BYTE packet[K72_TRACE_PACKET_SIZE], LPCWSTR text);
