// Entry points, the surface check, escapes and the byte channel of the
// driver, over a scripted spooler channel (fakes.h).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fakes.h"
#include "k72b_dr.h"
#include "k72test/temp_root.h"
#include "von.h"

// The engine of this program never has memory for a page bitmap.
DWORD bitmapsAsked = 0;
DWORD associations = 0;
// Counting the request and failing with ERROR_NOT_ENOUGH_MEMORY lets a test check two things: that
// DrvEnableSurface asks once, and that the engine's error is still there when it returns nullptr.
HBITMAP WINAPI EngCreateBitmap(SIZEL, LONG, ULONG, FLONG, PVOID) {
  ++bitmapsAsked;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
// It reports success, so the counter alone tells whether DrvEnableSurface got past a failed
// bitmap.
BOOL WINAPI EngAssociateSurface(HSURF, HDEV, FLONG) {
  ++associations;
  return TRUE;
}

namespace {

// Nothing here should reach a spooler; if a call tries, it meets an empty root.
k72test::TempRoot private_root;

// Preset as the last error where a test must show that a call leaves the error untouched.
constexpr DWORD kSentinelError = 0xBEEF;

// A device context as DrvEnablePDEV leaves it, on the scripted channel.
struct Device {
  PDEV pdev{};
  DeviceDescription desc{};
  SURFOBJ so{};

  // The scripted channel is shared by the whole program and reset here. Script it after
  // constructing the Device, and finish checking one Device's writes before constructing the next.
  explicit Device(WORD maxCopies = 99) {
    fake::reset();
    // ValidatePDEV wants both signatures and the size to match; spoiling one of the three makes
    // the entry points refuse the surface.
    pdev.PDEVBegin = PDEV_BEG_ID;
    pdev.SizePDEV = sizeof(PDEV);
    pdev.PDEVEnd = PDEV_END_ID;
    pdev.hPrinter = reinterpret_cast<HANDLE>(0x1234);
    desc.cMaxCopies = maxCopies;
    // pPlotGPC and so.dhpdev point into this same object, so a copied Device would still refer to
    // the original's members. Pass it by reference.
    pdev.pPlotGPC = &desc;
    pdev.PlotDM.dm.dmCopies = 1;
    so.dhpdev = reinterpret_cast<DHPDEV>(&pdev);
  }
  // An empty vector goes down as a null pointer with a count of 0. A null pointer with a non-zero
  // count cannot be formed here; such a case calls DrvEscape directly.
  ULONG escape(ULONG esc, std::vector<BYTE> in, ULONG cjOut = 0, void* out = nullptr) {
    return DrvEscape(&so, esc, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(), cjOut, out);
  }
  bool cancelled() const { return (pdev.Flags & PDEVF_CANCEL_JOB) != 0; }
};

std::vector<BYTE> dword_bytes(DWORD v) {
  std::vector<BYTE> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// The limits are tried at their edges: 0x1FFFF is one below the lowest accepted version, and a
// record one byte too small is refused while one 8 bytes larger is accepted.
TEST(DriverEntry, EnableDriverChecksVersionAndRecordSize) {
  struct Case {
    ULONG version;
    ULONG size;
    BOOL ok;
    DWORD error;
  } cases[] = {
      {0x20000, sizeof(DRVENABLEDATA), TRUE, 0},
      {0x30000, sizeof(DRVENABLEDATA) + 8, TRUE, 0},
      {0x1FFFF, sizeof(DRVENABLEDATA), FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x20000, sizeof(DRVENABLEDATA) - 1, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    DRVENABLEDATA ded{};
    SetLastError(0);
    EXPECT_EQ(DrvEnableDriver(c.version, c.size, &ded), c.ok) << std::hex << c.version << " " << c.size;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(ded.pdrvfn, nullptr);
      continue;
    }
    // The driver answers with its own version, 0x20000, also when the caller offered 0x30000.
    EXPECT_EQ(ded.iDriverVersion, 0x20000u);
    // This must stop the test on a mismatch, because the loop below uses ded.c to index the 22
    // entries of order.
    ASSERT_EQ(ded.c, 22u);
    const ULONG order[] = {8, 0, 7, 1, 2, 3, 4, 14, 16, 15, 12, 18, 20, 19, 17, 37, 23, 32, 33, 35, 34, 24};
    for (ULONG i = 0; i < ded.c; ++i) {
      EXPECT_EQ(ded.pdrvfn[i].iFunc, order[i]) << "entry " << i;
      EXPECT_NE(ded.pdrvfn[i].pfn, nullptr);
    }
    EXPECT_EQ(ded.pdrvfn[12].pfn, ded.pdrvfn[11].pfn);  // stretch and bit-block transfer share one routine
    EXPECT_EQ(ded.pdrvfn[0].pfn, reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(DrvDisableDriver)));
    DrvDisableDriver();
  }
}

TEST(DriverEntry, QueryDriverInfoAnswersUserModeInFourBytes) {
  DWORD needed = 0;
  BYTE buf[8];
  std::memset(buf, 0xAA, sizeof buf);
  SetLastError(0);
  EXPECT_FALSE(DrvQueryDriverInfo(2, buf, sizeof buf, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Size 0 with no buffer is the plain size query, and 3 is one byte short. Both must report the 4
  // bytes needed and leave the buffer's 0xAA filling alone.
  for (DWORD size : {0u, 3u}) {
    needed = 0;
    EXPECT_FALSE(DrvQueryDriverInfo(DRVQUERY_USERMODE, size ? buf : nullptr, size, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(buf[0], 0xAA);
  }
  needed = 0;
  EXPECT_TRUE(DrvQueryDriverInfo(DRVQUERY_USERMODE, buf, 4, &needed));
  EXPECT_EQ(needed, 4u);
  DWORD value;
  std::memcpy(&value, buf, 4);
  EXPECT_EQ(value, 1u);
  // The byte after the answer keeps its filling: four bytes are written although the buffer holds
  // eight.
  EXPECT_EQ(buf[4], 0xAA);
}

TEST(DriverSurfaceCheck, RejectsContextsWithoutBothSignaturesAndTheSize) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each one damages a
    // single field of an otherwise valid Device.
    void (*spoil)(Device&);
  } cases[] = {
      {"no context", [](Device& d) { d.so.dhpdev = nullptr; }},
      {"begin signature", [](Device& d) { d.pdev.PDEVBegin = 0x746F6C51; }},
      {"size word (32-bit fixed part)", [](Device& d) { d.pdev.SizePDEV = 756; }},
      {"size word", [](Device& d) { d.pdev.SizePDEV = sizeof(PDEV) + 4; }},
      {"closing signature", [](Device& d) { d.pdev.PDEVEnd = 0x56454451; }},
  };
  for (const Case& c : cases) {
    Device d;
    c.spoil(d);
    SetLastError(0);
    EXPECT_EQ(ValidatePDEV(&d.so), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.name;
    EXPECT_FALSE(DrvStartDoc(&d.so, nullptr, 1)) << c.name;
  }
  Device d;
  EXPECT_EQ(ValidatePDEV(&d.so), &d.pdev);
  // Validation has a side effect: it records the surface in the device context.
  EXPECT_EQ(d.pdev.pso, &d.so);
}

TEST(DriverSurfaceCheck, AbortedJobSetsTheCancelFlagForGood) {
  Device d;
  fake::channel.aborted = true;
  SetLastError(kSentinelError);
  EXPECT_FALSE(DrvStartPage(&d.so));
  EXPECT_EQ(GetLastError(), kSentinelError);  // no error of its own
  EXPECT_TRUE(d.cancelled());
  // The escape is refused because the engine reports the abort, not because the cancel flag is
  // set. With the flag alone, as after a failed write, the same query still answers 1.
  EXPECT_EQ(d.escape(QUERYESCSUPPORT, dword_bytes(PASSTHROUGH)), 0u);

  fake::channel.aborted = false;  // the flag stays although the engine now says otherwise
  // With the abort report gone the surface validates again, so DrvEndDoc succeeds, yet OutputBytes
  // below still refuses because it goes by the flag.
  EXPECT_TRUE(DrvEndDoc(&d.so, 0));
  EXPECT_TRUE(d.cancelled());
  BYTE b = 'x';
  EXPECT_EQ(OutputBytes(&d.pdev, &b, 1), 0);
  EXPECT_TRUE(fake::channel.writes.empty());
}

// The bitmap bit decides even when other technology bits are set with it, so the second case still
// gives FO_GLYPHBITS.
TEST(DriverDrawing, GlyphModeBitmapFontsAsBitsOthersAsPaths) {
  struct Case {
    FLONG flInfo;
    ULONG mode;
  } cases[] = {
      {FM_INFO_TECH_BITMAP, FO_GLYPHBITS},
      {FM_INFO_TECH_BITMAP | FM_INFO_TECH_TRUETYPE, FO_GLYPHBITS},
      {FM_INFO_TECH_TRUETYPE, FO_PATHOBJ},
      {FM_INFO_TECH_OUTLINE_NOT_TRUETYPE, FO_PATHOBJ},
      {0, FO_PATHOBJ},
  };
  for (const Case& c : cases) {
    IFIMETRICS ifi{sizeof(IFIMETRICS), c.flInfo};
    FONTOBJ fo{};
    fo.pvProducer = &ifi;
    EXPECT_EQ(DrvGetGlyphMode(nullptr, &fo), c.mode) << c.flInfo;
  }
  // A font without metrics must fall back to paths instead of reading flInfo through a null
  // pointer.
  FONTOBJ none{};
  EXPECT_EQ(DrvGetGlyphMode(nullptr, &none), static_cast<ULONG>(FO_PATHOBJ));
}

TEST(DriverDrawing, PathsAndBrushesNeedAValidSurfaceNothingIsSent) {
  Device d;
  // Its dhpdev is null, so ValidatePDEV rejects it.
  SURFOBJ bad{};
  EXPECT_TRUE(DrvStrokePath(&d.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvFillPath(&d.so, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(DrvStrokeAndFillPath(&d.so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_TRUE(DrvRealizeBrush(nullptr, &d.so, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(DrvStrokePath(&bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_FALSE(DrvFillPath(&bad, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(DrvStrokeAndFillPath(&bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(DrvRealizeBrush(nullptr, &bad, nullptr, nullptr, nullptr, 0));
  // The blits draw nothing and succeed whatever the surface.
  EXPECT_TRUE(DrvBitBlt(&bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvCopyBits(&bad, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(DrvPaint(&bad, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(DrvTextOut(&bad, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(fake::channel.writes.empty());
}

TEST(DriverDrawing, NoPageBitmapNoSurface) {
  Device d;
  d.pdev.OutsideDiameter = 1890;  // the printer cannot be asked here: the value stays
  SetLastError(0);
  EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(&d.pdev)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // The counters are never reset, so the exact values hold only while this is the program's single
  // call of DrvEnableSurface.
  EXPECT_EQ(bitmapsAsked, 1u);  // no smaller retry
  EXPECT_EQ(associations, 0u);
  EXPECT_EQ(d.pdev.hsurf, nullptr);
  // hsurf is still null after the failed enable, and DrvDisableSurface must accept that and skip
  // the deletion.
  DrvDisableSurface(reinterpret_cast<DHPDEV>(&d.pdev));  // nothing to delete
}

// The query takes exactly four bytes of input. SETCOPYCOUNT counts as supported only if the device
// can make more than one copy, hence 1 for a maximum of 99 and 0 for a maximum of 1.
TEST(DriverEscape, QueryEscapeSupport) {
  struct Case {
    WORD maxCopies;
    std::vector<BYTE> in;
    ULONG result;
  } cases[] = {
      {99, dword_bytes(QUERYESCSUPPORT), 1},
      {99, dword_bytes(PASSTHROUGH), 1},
      {99, dword_bytes(SETCOPYCOUNT), 1},
      {1, dword_bytes(SETCOPYCOUNT), 0},
      {99, dword_bytes(NEWFRAME), 0},
      {99, {8, 0, 0, 0, 0, 0, 0, 0}, 0},  // 8 bytes: not answered even for a supported escape
      {99, {19, 0}, 0},
  };
  for (const Case& c : cases) {
    Device d(c.maxCopies);
    EXPECT_EQ(d.escape(QUERYESCSUPPORT, c.in), c.result) << int(c.in[0]) << " size " << c.in.size();
  }
  Device d;
  SetLastError(0);
  EXPECT_EQ(d.escape(NEWFRAME, {}), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
}

// The request is cut to 16 bits, limited to cMaxCopies, stored in dmCopies and returned as a
// signed value. For example 40000 is 0x9C40, which as a SHORT is 40000 - 65536 = -25536, and
// widened to four bytes reads 40 9C FF FF.
TEST(DriverEscape, SetCopyCount) {
  struct Case {
    WORD maxCopies;
    DWORD requested;
    ULONG cjOut;
    ULONG result;
    SHORT copies;
    std::vector<BYTE> out;
  } cases[] = {
      {99, 0, 4, 0, 7, {0xAA, 0xAA, 0xAA, 0xAA}},    // 0 leaves the count alone
      {99, 200, 4, 1, 99, {99, 0, 0, 0}},            // limited to the maximum
      {99, 200, 2, 1, 99, {99, 0, 0xAA, 0xAA}},      // a 2-byte buffer gets the low 2 bytes
      {99, 5, 0, 1, 5, {0xAA, 0xAA, 0xAA, 0xAA}},    // no output buffer
      {60000, 0x00010005, 4, 1, 5, {5, 0, 0, 0}},    // only the low 16 bits count
      {60000, 40000, 4, 1, -25536, {0x40, 0x9C, 0xFF, 0xFF}},  // sign-extended
  };
  for (const Case& c : cases) {
    Device d(c.maxCopies);
    // 7 differs from the constructor's 1 and from the requested counts, so an untouched field can
    // be told from a written one.
    d.pdev.PlotDM.dm.dmCopies = 7;
    BYTE out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(d.escape(SETCOPYCOUNT, dword_bytes(c.requested), c.cjOut, out), c.result) << c.requested;
    EXPECT_EQ(d.pdev.PlotDM.dm.dmCopies, c.copies) << c.requested;
    EXPECT_EQ(std::vector<BYTE>(out, out + 4), c.out) << c.requested;
  }
  Device d;
  d.pdev.PlotDM.dm.dmCopies = 7;
  // Called directly to pass a null input with a count of 4, which must fail without changing the
  // copies.
  EXPECT_EQ(DrvEscape(&d.so, SETCOPYCOUNT, 4, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(d.pdev.PlotDM.dm.dmCopies, 7);
}

// The input starts with a two-byte count, and the result is that count without the prefix. Surplus
// data is ignored (count 2 with three bytes sends two), a count of 0 or beyond the data is
// ERROR_INVALID_DATA, and input with no data after the prefix is ERROR_INVALID_PARAMETER.
TEST(DriverEscape, PassThroughWritesExactlyTheCountedBytes) {
  struct Case {
    std::vector<BYTE> in;
    ULONG result;
    DWORD error;  // 0: no error expected
    std::vector<BYTE> written;
  } cases[] = {
      {{3, 0, 'A', 'B', 'C'}, 3, 0, {'A', 'B', 'C'}},
      {{2, 0, 'A', 'B', 'C'}, 2, 0, {'A', 'B'}},
      {{5, 0, 'A', 'B', 'C'}, 0, ERROR_INVALID_DATA, {}},
      {{0, 0, 'A'}, 0, ERROR_INVALID_DATA, {}},
      {{3, 0}, 0, ERROR_INVALID_PARAMETER, {}},
      {{}, 0, ERROR_INVALID_PARAMETER, {}},
  };
  for (const Case& c : cases) {
    Device d;
    SetLastError(0);
    EXPECT_EQ(d.escape(PASSTHROUGH, c.in), c.result) << c.in.size();
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.in.size();
    }
    if (c.written.empty()) {
      EXPECT_TRUE(fake::channel.writes.empty());
    } else {
      ASSERT_EQ(fake::channel.writes.size(), 1u);
      EXPECT_EQ(fake::channel.writes[0], c.written);
    }
  }
  // A count above 255 is little-endian.
  Device d;
  // 0x0101 is 257, so both count bytes must be used; the low byte alone would give 1.
  std::vector<BYTE> in = {0x01, 0x01};
  in.resize(2 + 257, 'z');
  EXPECT_EQ(d.escape(PASSTHROUGH, in), 257u);

  Device shortWrite;
  // The channel takes one byte less than offered, and the escape must then report 0 rather than a
  // partial count.
  fake::channel.writeShortBy = 1;
  EXPECT_EQ(shortWrite.escape(PASSTHROUGH, {3, 0, 'A', 'B', 'C'}), 0u);
}

TEST(DriverOutput, FourMebibytesPassOneMoreCancels) {
  std::vector<BYTE> data(MAX_SPOOL_WRITE + 1, 0x5A);
  {
    Device d;
    EXPECT_EQ(OutputBytes(&d.pdev, data.data(), MAX_SPOOL_WRITE), 1);
    ASSERT_EQ(fake::channel.writes.size(), 1u);
    EXPECT_EQ(fake::channel.writes[0].size(), MAX_SPOOL_WRITE);
    EXPECT_FALSE(d.cancelled());
    // After a successful write no output buffer may remain attached to the device.
    EXPECT_EQ(d.pdev.pOutBuffer, nullptr);
    EXPECT_EQ(d.pdev.cbOutBuffer, 0u);
  }
  {
    Device d;
    EXPECT_EQ(OutputBytes(&d.pdev, data.data(), MAX_SPOOL_WRITE + 1), 0);
    EXPECT_TRUE(fake::channel.writes.empty());
    EXPECT_TRUE(d.cancelled());
    // The refused block leaves the limit in cbOutBuffer, not the requested size.
    EXPECT_EQ(d.pdev.cbOutBuffer, MAX_SPOOL_WRITE);
  }
  {
    Device d;
    EXPECT_EQ(OutputBytes(&d.pdev, data.data(), 0), 1);
    EXPECT_TRUE(fake::channel.writes.empty());
  }
}

TEST(DriverOutput, FailedOrShortWriteCancelsEveryLaterWrite) {
  for (bool fails : {false, true}) {
    Device d;
    fake::channel.writeShortBy = fails ? 0 : 1;
    fake::channel.writeFails = fails;
    BYTE bytes[3] = {1, 2, 3};
    EXPECT_EQ(OutputBytes(&d.pdev, bytes, 3), 1);  // reported through the flag, not the result
    EXPECT_TRUE(d.cancelled());
    // The count is taken after the bad write, so the check below does not depend on whether the
    // channel recorded it.
    size_t writes = fake::channel.writes.size();
    // The channel works again from here, so the next refusal can only come from the cancel flag.
    fake::channel.writeShortBy = 0;
    fake::channel.writeFails = false;
    EXPECT_EQ(OutputBytes(&d.pdev, bytes, 3), 0);
    EXPECT_EQ(fake::channel.writes.size(), writes);
    EXPECT_EQ(d.escape(QUERYESCSUPPORT, dword_bytes(PASSTHROUGH)), 1u);  // escapes still answer
  }
}

TEST(DriverQuery, ReplyInPiecesIsGatheredIntoTheCallersBuffer) {
  Device d;
  // The reply comes as two bytes, an empty read, then one byte and one byte. Each read asks for
  // what is still missing, which gives the sizes 4, 2, 2 and 1; the empty read does not advance.
  fake::channel.reads = {{{0, 1}}, {{}}, {{0x80}}, {{0x02}}};
  // The fifth byte is a guard: it must survive a four-byte reply.
  BYTE reply[5] = {0, 0, 0, 0, 0xEE};
  EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 1);
  EXPECT_EQ(std::vector<BYTE>(reply, reply + 5), (std::vector<BYTE>{0, 1, 0x80, 0x02, 0xEE}));
  EXPECT_EQ(fake::channel.readSizes, (std::vector<DWORD>{4, 2, 2, 1}));
  ASSERT_EQ(fake::channel.writes.size(), 1u);
  EXPECT_EQ(fake::channel.writes[0], (std::vector<BYTE>{'R', '0', '0', '0', '0', '0', '0'}));
  EXPECT_EQ(d.pdev.LastReadError, 0u);
}

TEST(DriverQuery, FailuresAndTheirErrorField) {
  BYTE reply[32];
  {  // reply size 0: written, nothing read
    Device d;
    EXPECT_EQ(get_printer_data(&d.pdev, "L810000", 7, reply, 0), 1);
    EXPECT_TRUE(fake::channel.readSizes.empty());
    EXPECT_EQ(fake::channel.writes.size(), 1u);
  }
  {  // never answers: 21 empty reads
    Device d;
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(d.pdev.LastReadError, static_cast<DWORD>(READ_ERROR_SHORT));
    // The wait gives up on the 21st empty read, having slept after each one, so a silent printer
    // cannot hang the caller.
    EXPECT_EQ(fake::channel.readSizes.size(), 21u);
    EXPECT_EQ(fake::channel.sleeps, 21u);
  }
  {  // empty reads count over the whole reply, data does not reset them
    Device d;
    // Ten empty reads, one with two bytes, then eleven more empty ones reach the limit of 21
    // empties, so 22 reads in all. A counter restarted by data would read on for longer.
    fake::channel.reads.resize(10);
    fake::channel.reads.push_back({{1, 2}});
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(fake::channel.readSizes.size(), 22u);
    EXPECT_EQ(d.pdev.LastReadError, static_cast<DWORD>(READ_ERROR_SHORT));
  }
  {  // a failing read ends the loop
    Device d;
    // The second read is marked as failing; the two bytes already gathered do not make the call
    // succeed.
    fake::channel.reads = {{{1, 2}}, {{}, true}};
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(fake::channel.readSizes.size(), 2u);
    EXPECT_EQ(d.pdev.LastReadError, static_cast<DWORD>(READ_ERROR_SHORT));
  }
  {  // the command cannot be written
    Device d;
    fake::channel.writeFails = true;
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(d.pdev.LastReadError, static_cast<DWORD>(READ_ERROR_WRITE));
    EXPECT_TRUE(fake::channel.readSizes.empty());
  }
  {  // cancelled while reading: at once, error field 0
    Device d;
    fake::channel.reads = {{{1}}, {{2}}, {{3}}, {{4}}};
    // The channel gets the address of the flags so that the cancel arrives during the first read,
    // while three more pieces are still waiting.
    fake::channel.cancelOnRead = &d.pdev.Flags;
    // A stale error is planted to show that a cancelled query clears the field.
    d.pdev.LastReadError = 2;
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(d.pdev.LastReadError, 0u);
    EXPECT_EQ(fake::channel.readSizes.size(), 1u);
  }
  {  // already cancelled: nothing is written
    Device d;
    d.pdev.Flags |= PDEVF_CANCEL_JOB;
    EXPECT_EQ(get_printer_data(&d.pdev, "R000000", 7, reply, 4), 0);
    EXPECT_EQ(d.pdev.LastReadError, 0u);
    EXPECT_TRUE(fake::channel.writes.empty());
  }
}

// On the older systems 5000 bytes are fetched as 4096 and then 904; otherwise one read asks for
// all of them.
TEST(DriverQuery, OlderSystemsReadAtMost4096BytesAtATime) {
  std::vector<BYTE> big(5000, 7);
  for (int xp : {1, 0}) {
    Device d;
    f_OsIsXpOrLater = xp;
    fake::channel.reads = {{big}, {big}};
    std::vector<BYTE> reply(5000);
    EXPECT_EQ(get_printer_data(&d.pdev, "L01FFFF", 7, reply.data(), 5000), 1);
    std::vector<DWORD> sizes = xp ? std::vector<DWORD>{5000} : std::vector<DWORD>{4096, 904};
    EXPECT_EQ(fake::channel.readSizes, sizes);
  }
  // The setting is global to the program, so it is put back for the tests that run afterwards.
  f_OsIsXpOrLater = 1;
}

}  // namespace
