// Where a document goes, by the output name its DOCINFO gives. The printer
// interface's document event notes it in "FileOut"; the spooler gives the
// driver rendering a job the same answer for that job alone.
#pragma once

#include <initializer_list>

#include "win/windows.h"

// 1 when the output names a file; 0 for the printer (no output, or an empty
// one) or a port: a name with "LPT", "USB0" or "Ne0" in it (case as written).
inline DWORD output_is_file(LPCWSTR output) {
  if (output == nullptr || output[0] == 0) return 0;
  for (LPCWSTR port : {u"LPT", u"USB0", u"Ne0"}) {
    for (LPCWSTR t = output; *t; ++t) {
      size_t n = 0;
      while (port[n] && t[n] == port[n]) ++n;
      if (port[n] == 0) return 0;
    }
  }
  return 1;
}
