// A stand-in printer interface DLL for the engine tests. It notes each
// document event in $K72_GDI_TEST_DIR/events-<pid>.log, refuses to start a
// document named "refused", and answers devmode requests with a devmode
// asking for 7 copies (the caller's count plus one with DM_IN_BUFFER).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "k72/strings.h"
#include "win/windows.h"
#include "win/winddiui.h"
#include "win/winspool.h"

namespace {

// Answers the spooler's document events and devmode requests, leaving a log by which a test can
// check the order of events. The two exported entry points share no state; events go through note,
// which appends a line and closes the file, or does nothing when the directory variable is unset.
void note(const std::string& line) {
  const char* dir = std::getenv("K72_GDI_TEST_DIR");
  if (!dir) return;
  std::string path = std::string(dir) + "/events-" + std::to_string(::getpid()) + ".log";
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

K72_EXPORT INT WINAPI DrvDocumentEvent(HANDLE, HDC, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG, PVOID) {
  switch (iEsc) {
    case DOCUMENTEVENT_STARTDOCPRE: {
      // The input is a pointer to a DOCINFOW pointer, hence the double step and the size check
      // against a pointer.
      const DOCINFOW* doc = pvIn && cbIn >= sizeof(void*) ? *static_cast<DOCINFOW* const*>(pvIn) : nullptr;
      std::string output = doc && doc->lpszOutput ? k72::to_utf8(doc->lpszOutput) : "";
      note("STARTDOCPRE output=" + output);
      // Checked after logging, so a refused document still leaves its STARTDOCPRE line.
      if (doc && doc->lpszDocName && std::u16string_view(doc->lpszDocName) == u"refused") return DOCUMENTEVENT_FAILURE;
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      // A job of -1 in the log means no job number was passed.
      note("STARTDOCPOST job=" + std::to_string(pvIn && cbIn >= sizeof(LONG) ? *static_cast<LONG*>(pvIn) : -1));
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTPAGE: note("STARTPAGE"); return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDPAGE: note("ENDPAGE"); return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDDOCPRE: note("ENDDOCPRE"); return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ENDDOCPOST: note("ENDDOCPOST"); return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_ABORTDOC: note("ABORTDOC"); return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_DELETEDC: note("DELETEDC"); return DOCUMENTEVENT_SUCCESS;
    default: note("event " + std::to_string(iEsc)); return DOCUMENTEVENT_UNSUPPORTED;
  }
}

K72_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  auto* h = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam);
  // A non-null first argument asks for property sheet pages, which are not offered here.
  if (pPSUIInfo || !h) return -1;
  // With no mode or no output buffer the call is a size query.
  if (h->fMode == 0 || !h->pdmOut) return sizeof(DEVMODEW);
  std::memset(h->pdmOut, 0, sizeof(DEVMODEW));
  h->pdmOut->dmSize = sizeof(DEVMODEW);
  h->pdmOut->dmFields = DM_COPIES;
  // An input devmode with 3 copies comes back with 4. The choice rests on pdmIn being set, not on
  // the mode flag.
  h->pdmOut->dmCopies = h->pdmIn ? static_cast<short>(h->pdmIn->dmCopies + 1) : 7;
  return IDOK;
}
