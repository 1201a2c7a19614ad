// The raw-job exchange against a recording spooler client defined here, so
// that the exchange code linked into this program calls it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "k72/clock.h"
#include "printer_exchange.h"

namespace {

// Runs the open, exchange and close calls of the printer channel against spooler functions that
// answer from a script and record what they were asked. Script and record live in one global
// object, which the fixture resets before each test. A test sets its script, opens a channel,
// sends commands and then compares the recorded writes, polls, sleeps and closing order. The fake
// job moves from spooling to its scripted status by counting polls, not by time.
HANDLE const kQueue = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x10));
// The handles are only compared, never dereferenced. They differ because the fake accepts writes
// on the queue handle alone and reads on the port handle alone, so mixing them up makes an
// exchange fail.
HANDLE const kPortSide = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x20));

struct FakeSpooler {
  // Script.
  int pollsUntilPrinting = 0;
  // Reported once the polls exceed pollsUntilPrinting; with the default of 0 that is the first
  // poll.
  DWORD statusOnceStarted = JOB_STATUS_PRINTING;
  bool getJobFails = false;
  // Makes GetPrinterW fail, so opening breaks off after the document has been started.
  bool noPort = false;
  std::vector<BYTE> reply;
  // Record.
  std::vector<std::u16string> opened;
  std::u16string docName, datatype;
  bool outputFile = false;
  std::vector<std::string> writes;
  std::vector<std::string> events;
  std::vector<DWORD> sleeps;
  // The size the caller asked for, not the bytes delivered; it stays 0 as long as nothing is read.
  DWORD readSize = 0;
  // Counts only the GetJobW calls that fill a buffer, so a call that merely asks for the size does
  // not disturb the script.
  int polls = 0;
} spooler;

}  // namespace

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW) {
  // Recorded before the name is checked, so failed opens appear in the list too.
  spooler.opened.push_back(pPrinterName);
  std::u16string name = pPrinterName;
  if (name == u"K72") *phPrinter = kQueue;
  else if (name == u"USB001, Port") *phPrinter = kPortSide;
  else {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE h) {
  spooler.events.push_back(h == kQueue ? "close queue" : "close port");
  return TRUE;
}

DWORD WINAPI StartDocPrinterW(HANDLE, DWORD Level, LPBYTE pDocInfo) {
  auto* doc = reinterpret_cast<DOC_INFO_1W*>(pDocInfo);
  if (Level != 1) return 0;
  spooler.docName = doc->pDocName;
  spooler.datatype = doc->pDatatype;
  spooler.outputFile = doc->pOutputFile != nullptr;
  spooler.events.push_back("start doc");
  // The job number that GetJobW below insists on; any other number fails there.
  return 33;
}

BOOL WINAPI EndDocPrinter(HANDLE) {
  spooler.events.push_back("end doc");
  return TRUE;
}

BOOL WINAPI AbortPrinter(HANDLE) {
  spooler.events.push_back("abort");
  return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  // Static because the caller reads the name through pPortName after this function has returned.
  static char16_t port[] = u"USB001";
  DWORD needed = sizeof(PRINTER_INFO_2W);
  *pcbNeeded = needed;
  // Tested before the buffer size, so even a sizing call gets this error and not
  // ERROR_INSUFFICIENT_BUFFER.
  if (Level != 2 || spooler.noPort) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  if (cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
  std::memset(info, 0, sizeof(*info));
  info->pPortName = port;
  return TRUE;
}

BOOL WINAPI GetJobW(HANDLE, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  if (spooler.getJobFails || JobId != 33 || Level != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The extra 64 bytes make a buffer of just one JOB_INFO_1W too small, so the caller has to use
  // the reported size.
  DWORD needed = sizeof(JOB_INFO_1W) + 64;
  *pcbNeeded = needed;
  if (pJob == nullptr || cbBuf < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* info = reinterpret_cast<JOB_INFO_1W*>(pJob);
  std::memset(info, 0, sizeof(*info));
  info->JobId = 33;
  ++spooler.polls;
  // With pollsUntilPrinting at 3, polls 1 to 3 report spooling and poll 4 the scripted status.
  info->Status = spooler.polls > spooler.pollsUntilPrinting ? spooler.statusOnceStarted : JOB_STATUS_SPOOLING;
  return TRUE;
}

BOOL WINAPI WritePrinter(HANDLE h, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (h != kQueue) return FALSE;
  // One entry per call, so the tests can tell a single write from two. Passing the length keeps
  // zero bytes inside the data.
  spooler.writes.emplace_back(static_cast<const char*>(pBuf), cbBuf);
  *pcWritten = cbBuf;
  return TRUE;
}

BOOL WINAPI ReadPrinter(HANDLE h, LPVOID pBuf, DWORD cbBuf, LPDWORD pNoBytesRead) {
  if (h != kPortSide) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  spooler.readSize = cbBuf;
  DWORD n = std::min<DWORD>(cbBuf, static_cast<DWORD>(spooler.reply.size()));
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (n != 0) std::memcpy(pBuf, spooler.reply.data(), n);
  *pNoBytesRead = n;
  return TRUE;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  spooler.sleeps.push_back(dwMilliseconds);
  using SleepFn = void (*)(DWORD);
  // This definition hides the library's Sleep, so the next one in load order is looked up, once,
  // to make the wait real. If there is none, the call returns at once.
  static auto real = reinterpret_cast<SleepFn>(dlsym(RTLD_NEXT, "Sleep"));
  if (real != nullptr) real(dwMilliseconds);
}

}  // extern "C"

namespace {

class Exchange : public ::testing::Test {
 protected:
  void SetUp() override { spooler = FakeSpooler(); }
};

TEST_F(Exchange, RawJobAndPortHandleAreOpenedAndClosed) {
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
  EXPECT_EQ(spooler.opened, (std::vector<std::u16string>{u"K72", u"USB001, Port"}));
  EXPECT_EQ(spooler.docName, u"My Document");
  EXPECT_EQ(spooler.datatype, u"RAW");
  EXPECT_FALSE(spooler.outputFile);
  EXPECT_EQ(channel.JobId, 33u);
  close_printer_channel(&channel);
  // The port handle goes first, then the document ends, and the queue handle is closed last
  // because ending the job still needs it.
  EXPECT_EQ(spooler.events, (std::vector<std::string>{"start doc", "close port", "end doc", "close queue"}));
}

TEST_F(Exchange, FailedOpenLeavesNothingBehind) {
  spooler.noPort = true;
  PrinterChannel channel;
  EXPECT_FALSE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
  // The document was already started when the port lookup failed, so it is aborted instead of
  // ended. No port handle was opened, hence no "close port".
  EXPECT_EQ(spooler.events, (std::vector<std::string>{"start doc", "abort", "close queue"}));
  spooler = FakeSpooler();
  EXPECT_FALSE(open_printer_channel(&channel, u"nobody", CHANNEL_POLL_UI));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_TRUE(spooler.events.empty());
}

TEST_F(Exchange, CommandWaitsForPrintingThenReadsOnce) {
  spooler.pollsUntilPrinting = 3;
  spooler.reply = {0x00, 0x00, 0x7F, 0x00};
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
  PrinterCommand cmd;
  ASSERT_TRUE(make_printer_command(&cmd, "R000000", nullptr, 0, ui_reply_buffer_size("R000000")));
  BYTE reply[128];
  // Filled with a value that the reply does not contain, so the 0x7F checked below must have come
  // from the read.
  std::memset(reply, 0xFF, sizeof(reply));
  DWORD got = 0;
  ASSERT_TRUE(exchange_printer_command(&channel, &cmd, reply, &got));
  EXPECT_EQ(spooler.writes, std::vector<std::string>{"R000000"});
  EXPECT_EQ(spooler.polls, 4);
  // The poll period, raised to its real-time floor at this time scale.
  const DWORD period = k72::poll_period_ms(CHANNEL_POLL_UI);
  // Four polls but three sleeps: the poll that finds the job printing goes straight on to the
  // write.
  EXPECT_EQ(spooler.sleeps, (std::vector<DWORD>{period, period, period}));
  EXPECT_EQ(spooler.readSize, 128u);
  // The count is what the read delivered, 4 bytes, although 128 were asked for.
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(reply[2], 0x7F);
  close_printer_channel(&channel);
}

TEST_F(Exchange, WriteForms) {
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
  std::string record(512, 'r');
  PrinterCommand write_record;
  ASSERT_TRUE(make_printer_command(&write_record, "F100003", reinterpret_cast<const BYTE*>(record.data()), 512, 0));
  ASSERT_TRUE(exchange_printer_command(&channel, &write_record, nullptr, nullptr));
  // The 512-byte parameter goes out in a write of its own after the command text.
  EXPECT_EQ(spooler.writes, (std::vector<std::string>{"F100003", record}));
  EXPECT_EQ(spooler.readSize, 0u);  // reply size 0: nothing is read

  spooler.writes.clear();
  const BYTE selector = 0x03;
  PrinterCommand counter;
  ASSERT_TRUE(make_printer_command(&counter, "T000002", &selector, 1, 1036));
  BYTE reply[1036];
  DWORD got = 0;
  // The scripted reply is empty, so the read delivers 0 bytes and the exchange still succeeds.
  ASSERT_TRUE(exchange_printer_command(&channel, &counter, reply, &got));
  // A one-byte parameter travels in the same write as the text, after a zero byte: 7 + 1 + 1 = 9.
  // The explicit length keeps that zero from ending the string.
  EXPECT_EQ(spooler.writes, std::vector<std::string>{std::string("T000002\0\x03", 9)});
  EXPECT_EQ(spooler.readSize, 1036u);

  spooler.writes.clear();
  const BYTE block[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // EXCHANGE_ONE_WRITE joins text and block without a separator, 7 + 12 = 19 bytes.
  ASSERT_TRUE(exchange_on_channel(&channel, reinterpret_cast<const BYTE*>("U000012"), 7, block, 12,
                                  EXCHANGE_ONE_WRITE, reply, 32, &got));
  ASSERT_EQ(spooler.writes.size(), 1u);
  EXPECT_EQ(spooler.writes[0], std::string("U000012") + std::string(reinterpret_cast<const char*>(block), 12));
  close_printer_channel(&channel);
}

// The job may already have left the queue when it is first looked at.
TEST_F(Exchange, AFinishedJobCountsAsReachedUnlessDeleted) {
  struct Case {
    DWORD status;
    bool reached;
  } cases[] = {{JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE, true}, {JOB_STATUS_DELETED, false}};
  for (const Case& c : cases) {
    spooler = FakeSpooler{};
    spooler.statusOnceStarted = c.status;
    spooler.reply = {0x00, 0x00, 0x7F, 0x00};
    PrinterChannel channel;
    ASSERT_TRUE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
    channel.maxWaitMs = 300;
    PrinterCommand cmd;
    ASSERT_TRUE(make_printer_command(&cmd, "R000000", nullptr, 0, 4));
    BYTE reply[4];
    DWORD got = 0;
    EXPECT_EQ(exchange_printer_command(&channel, &cmd, reply, &got) != 0, c.reached) << c.status;
    if (!c.reached) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED)) << c.status;
    }
    // Both outcomes are settled by the first poll; the 300 ms limit plays no part.
    EXPECT_EQ(spooler.polls, 1) << c.status;
    close_printer_channel(&channel);
  }
}

TEST_F(Exchange, FailuresWhileWaiting) {
  PrinterChannel channel;
  ASSERT_TRUE(open_printer_channel(&channel, u"K72", CHANNEL_POLL_UI));
  PrinterCommand cmd;
  ASSERT_TRUE(make_printer_command(&cmd, "R000000", nullptr, 0, 4));
  BYTE reply[4];
  DWORD got = 0;

  // Set only after the open, so the failure hits the wait. The error of GetJobW reaches the caller
  // unchanged, and nothing is written because the wait comes before the write.
  spooler.getJobFails = true;
  EXPECT_FALSE(exchange_printer_command(&channel, &cmd, reply, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(spooler.writes.empty());

  // A job that never reaches the printer fails after a bounded wait.
  spooler.getJobFails = false;
  // Far more polls than fit into 300 ms, so the time limit ends the wait. The same channel is used
  // again after the failed exchange.
  spooler.pollsUntilPrinting = 1 << 30;
  channel.maxWaitMs = 300;
  EXPECT_FALSE(exchange_printer_command(&channel, &cmd, reply, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(spooler.readSize, 0u);
  close_printer_channel(&channel);
}

}  // namespace
