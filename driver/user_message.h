// Messages of the driver to the user of the console session, and the
// driver's string table.
#pragma once

#include "k72b_dr.h"

// String numbers of the driver's messages.
#define MSG_PRINTER_LOST 1952            // "Printer Error." (the connection failed)
#define MSG_CAPTION 1995
#define MSG_PRINTER_ERROR 1996           // "Printer Error", with the printer's code
#define MSG_MEDIA_NOT_PRESENT 1999
#define MSG_PRINT_END 2000               // "Print End?"
#define MSG_MESSENGER_FAILED 2003
#define MSG_SET_MEDIA 2004
#define MSG_DATA_FORMAT 2007
#define MSG_NO_MEMORY 2008
#define MSG_PROFILE_FAILED 2010
#define MSG_AUTOLOADER_NOT_RUNNING 2013
#define MSG_NO_COLOR_ADJUST 2015         // also a setdata, firmware or memo failure
#define MSG_COLORINI_ERROR 2016
#define MSG_NO_COLOR_PACKAGE 2017
#define MSG_WRONG_RIBBON 2026
#define MSG_FIRMWARE_TOO_OLD 2044
#define MSG_NOT_SPOOLED 2045             // the queue prints directly
#define MSG_TEXT_CHARS 256

// Results of a page (SendPageTrailer and its steps): 0, the three failures
// without a message of their own, or the number of the message that ended
// the page.
#define PT_OK 0
#define PT_CANCELLED 1951
#define PT_NO_PRINTER MSG_PRINTER_LOST
#define PT_NO_AUTOLOADER 1953
#define PT_PRINTER_ERROR MSG_PRINTER_ERROR  // plus the printer's code x 65536 with the autoloader
#define PT_NO_MEMORY MSG_NO_MEMORY
#define PT_MESSENGER_FAILED MSG_MESSENGER_FAILED
#define PT_PROFILE_FAILED MSG_PROFILE_FAILED
#define PT_WRONG_RIBBON MSG_WRONG_RIBBON
#define PT_CONTINUE 0xFFFFFFFFu  // not an ending: the next step follows

// The text of string id in the user's UI language (Japanese for a Japanese
// UI language, else English); null when the table has no such string.
LPCWSTR driver_string(UINT id);
// The same in a language (LANGID) chosen by the caller.
LPCWSTR driver_string_in(UINT id, LANGID lang);

// Formats the box text: printer name, a blank line, the message and, with an
// error code, "\nError Code:%xh"; at most MSG_TEXT_CHARS - 1 characters.
void format_user_message(LPWSTR out, LPCWSTR printerName, LPCWSTR message, DWORD errorCode);

// The message and its error code on one line, as a job's status text
// ("Printer Error Error Code:8005h"); at most MSG_TEXT_CHARS - 1 characters.
void format_failure_text(LPWSTR out, UINT id, DWORD errorCode);

// Shows message id for the printer to the user of the active console session
// with the buttons of style (task-modal, warning icon) and returns the button
// pressed. 0 when no user could be asked (no one logged on to the console);
// the operation log says so.
int ShowUserMessage(LPCWSTR printerName, UINT id, UINT style, DWORD errorCode);
