/*
 * Printer, abort and sleep calls share one global channel: a test scripts it, runs driver code,
 * then inspects what was recorded.
 */
#include "fakes.h"

#include <algorithm>

#include "win/winddi.h"

namespace fake {
Channel channel;
void reset() { channel = Channel{}; }
}  // namespace fake

BOOL WINAPI WritePrinter(HANDLE, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  auto& c = fake::channel;
  if (c.writeFails) {
    *pcWritten = 0;
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  // Clamped because DWORD is unsigned: 10 bytes with writeShortBy 12 record an empty write, and
  // the call still succeeds.
  DWORD n = cbBuf > c.writeShortBy ? cbBuf - c.writeShortBy : 0;
  auto* p = static_cast<BYTE*>(pBuf);
  c.writes.emplace_back(p, p + n);
  *pcWritten = n;
  return TRUE;
}

BOOL WINAPI ReadPrinter(HANDLE, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
  auto& c = fake::channel;
  c.readSizes.push_back(cbBuf);
  *pNoBytesRead = 0;
  // Done before the script is consulted, so empty and failing reads raise the flag too.
  if (c.cancelOnRead) *c.cancelOnRead |= 0x80000000u;
  if (c.reads.empty()) return TRUE;
  fake::Read r = std::move(c.reads.front());
  c.reads.pop_front();
  if (r.fails) {
    SetLastError(r.error);
    return FALSE;
  }
  // The entry is already popped, so bytes beyond cbBuf are lost: 10 scripted, 4 asked, 6 dropped.
  DWORD n = std::min<DWORD>(cbBuf, static_cast<DWORD>(r.data.size()));
  std::copy_n(r.data.begin(), n, static_cast<BYTE*>(pBuf));
  *pNoBytesRead = n;
  return TRUE;
}

BOOL WINAPI EngCheckAbort(SURFOBJ*) { return fake::channel.aborted ? TRUE : FALSE; }

IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) { return pfo ? static_cast<IFIMETRICS*>(pfo->pvProducer) : nullptr; }

void WINAPI Sleep(DWORD) { ++fake::channel.sleeps; }
