// The local print queues of this model, as the service tools list them.
#pragma once

#include "win/windows.h"

// "Vorn K-72": the first nine characters of a K-72 queue's name, compared
// exactly (letter case included).
#define K72_QUEUE_PREFIX u"Vorn K-72"

// The local printers at level 2 in one LocalAlloc block (LocalFree it), and
// their number; null with *count 0 when there are none or the spooler
// cannot be asked.
PRINTER_INFO_2W* enum_local_printers(DWORD* count);
// 1 when the name begins with K72_QUEUE_PREFIX.
int is_k72_queue_name(LPCWSTR name);
