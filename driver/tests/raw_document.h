// Starts a RAW document on an open queue and sets the device up the way the
// driver has it for a K-72 on a USB port (serial 1234) with this firmware.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "von.h"

inline void start_raw_document(HANDLE printer, const char16_t* name, DWORD fwver, bool& document, PDEV& pdev) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(u"RAW")};
  ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u) << GetLastError();
  document = true;
  std::memset(&pdev, 0, sizeof(pdev));
  pdev.hPrinter = printer;
  pdev.f_portUSB = 1;
  pdev.sn = 1234;
  pdev.fwver = fwver;
}
