// Messages of the driver to the user of the console session, and the
// driver's string table.
#pragma once

#include "k72b_dr.h"

// Message numbers (the page transmission's result codes double as them).
#define MSG_CAPTION 1995
#define MSG_TEXT_CHARS 256

// The text of string id in the user's UI language (Japanese for a Japanese
// UI language, else English); null when the table has no such string.
LPCWSTR driver_string(UINT id);
// The same in a language (LANGID) chosen by the caller.
LPCWSTR driver_string_in(UINT id, LANGID lang);

// Formats the box text: printer name, a blank line, the message and, with an
// error code, "\nError Code:%xh"; at most MSG_TEXT_CHARS - 1 characters.
void format_user_message(LPWSTR out, LPCWSTR printerName, LPCWSTR message, DWORD errorCode);

// Shows message id for the printer to the user of the active console session
// with the buttons of style (task-modal, warning icon) and returns the button
// pressed. 0 when no user could be asked (no one logged on to the console);
// the operation log says so.
int ShowUserMessage(LPCWSTR printerName, UINT id, UINT style, DWORD errorCode);
