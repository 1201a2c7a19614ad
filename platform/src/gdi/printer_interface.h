// The queue driver's printer interface DLL in an application's process:
// loaded once and kept until the process ends, because the DLL keeps
// per-printer state between the calls made on a device context.
#pragma once

#include "printer_dc.h"
#include "win/windef.h"

namespace k72::gdi {

// The printer interface DLL of the printer's driver; null (last error set)
// when the driver names none or it cannot be loaded.
HMODULE printer_interface_of(HANDLE printer);

// The DLL's DrvDocumentEvent; null when it has none or cannot be loaded.
DocumentEventFn document_events_of(HANDLE printer);

// Tells the context's printer interface DLL of a document event. The DLL's
// answer, or DOCUMENTEVENT_SUCCESS when it has no document events.
int document_event(PrinterDC& dc, HDC hdc, int event, ULONG cb_in, PVOID in);

}  // namespace k72::gdi
