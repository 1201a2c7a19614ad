// A scripted spooler channel for the driver: WritePrinter, ReadPrinter,
// EngCheckAbort, FONTOBJ_pifi and Sleep are defined in the test program,
// so the driver code linked into it calls these instead of the platform's.
// FONTOBJ_pifi hands out the metrics a FONTOBJ's pvProducer points at.
#pragma once

#include <win/windows.h>

#include <deque>
#include <vector>

namespace fake {

struct Read {
  std::vector<BYTE> data;  // may be empty: a read that brings nothing
  bool fails = false;      // ReadPrinter returns FALSE with error
  DWORD error = ERROR_READ_FAULT;
};

struct Channel {
  // Script.
  bool writeFails = false;
  DWORD writeShortBy = 0;  // bytes a write leaves unwritten
  std::deque<Read> reads;  // an exhausted script reads 0 bytes
  bool aborted = false;    // what EngCheckAbort answers
  DWORD* cancelOnRead = nullptr;  // flags word that a read marks cancelled
  // Record.
  std::vector<std::vector<BYTE>> writes;
  std::vector<DWORD> readSizes;
  DWORD sleeps = 0;
};

extern Channel channel;
void reset();

}  // namespace fake
