// The language monitor driven directly, with a scripted port monitor below
// it and a recording spooler client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include "fakes.h"
#include "vorn_dralo_mn.h"

namespace {

// A private platform root and a fast platform clock, set before any
// platform call.
char root_dir[] = "/tmp/k72-monitor-test-XXXXXX";
// The initializer runs before main, so both variables are in the environment when DllMain and the
// first test run. DllMain is called directly here, because the monitor is linked into the test
// program rather than loaded as a module.
const bool environment_ready = [] {
  // mkdtemp writes the final name over the X characters in place, so root_dir must be a writable
  // array. Without a directory no test can run, hence the abort.
  if (mkdtemp(root_dir) == nullptr) std::abort();
  // root_dir has static storage and is still valid when the exit handler runs. The error_code
  // overload keeps a failed removal from throwing during exit.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root_dir, ec);
  });
  setenv("K72_ROOT", root_dir, 1);
  setenv("K72_TIME_SCALE", "0.01", 1);
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  return true;
}();

// Shared by all document starts. The casts drop const only because the structure has non-const
// string members.
DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, const_cast<LPWSTR>(u"RAW")};
LPBYTE doc_info() { return reinterpret_cast<LPBYTE>(&doc); }
LPWSTR wide(const char16_t* s) { return const_cast<LPWSTR>(s); }

// Fixture that puts the monitor on top of the fake port monitor. Handles opened through open() are
// tracked, so a test that stops at a failed assertion still gives its ports back; a port left open
// would make the next open of that name fail with ERROR_BUSY.
class Monitor : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    // A fresh copy for each test, so a test may clear slots without affecting the others.
    table = fake::port_monitor_table();
  }
  void TearDown() override {
    for (HANDLE h : open_ports) KJLMonClosePort(h);
  }

  // A failure is recorded but does not stop the test, and the result is then null. Tests that
  // expect a refusal call KJLMonOpenPortEx themselves, since this helper demands success.
  HANDLE open(const char16_t* name) {
    HANDLE h = nullptr;
    EXPECT_TRUE(KJLMonOpenPortEx(wide(name), wide(u"K72"), &h, &table)) << GetLastError();
    if (h != nullptr) open_ports.push_back(h);
    return h;
  }
  void close(HANDLE h) {
    EXPECT_TRUE(KJLMonClosePort(h));
    // Forget the handle, or TearDown would close it a second time.
    std::erase(open_ports, h);
  }
  // Returns the result unchecked, because tests use it both for starts that must succeed and for
  // starts that must be refused.
  BOOL start(HANDLE h, DWORD jobId, DWORD level = 1) {
    return KJLMonStartDocPort(h, wide(u"Vorn K-72B(1xx)"), jobId, level, doc_info());
  }
  // The handle the monitor gives out is the address of its port record, which lets tests look at
  // status bits and the job list.
  static PINIPORT port(HANDLE h) { return static_cast<PINIPORT>(h); }
  // Walks the list from its head. New jobs are linked in front, so the ids come out newest first:
  // linking 7, 8, 9 gives 9, 8, 7.
  static std::vector<DWORD> listed(HANDLE h) {
    std::vector<DWORD> ids;
    for (PINIJOB j = port(h)->pIniJob; j != nullptr; j = j->pNext) ids.push_back(j->JobId);
    return ids;
  }
  // Job ids of all recorded SetJob calls in call order, whatever their command; the command itself
  // is checked in the end-of-document test.
  static std::vector<DWORD> ejected() {
    std::vector<DWORD> ids;
    for (const auto& call : fake::spooler.setJobs) ids.push_back(call.jobId);
    return ids;
  }

  MONITOR table{};
  std::vector<HANDLE> open_ports;
};

TEST(MonitorInit, RejectsMissingPathAndKeepsAdministratorsTimeout) {
  SetLastError(0);
  EXPECT_EQ(InitializePrintMonitor(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(InitializePrintMonitor(wide(u"")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A key that cannot be created: no table, the registry's reason.
  SetLastError(0);
  EXPECT_EQ(InitializePrintMonitor(wide(u"\\SYSTEM\\bad")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));

  const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\vorn_dralo_mn";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, key);  // a fresh key, also on repeated runs
  LPMONITOREX table = InitializePrintMonitor(wide(key));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->dwMonitorSize, 68u);

  // Opens the key anew on each call, so it sees what the registry holds now and not a value kept
  // by the monitor. The type is checked too, as a value of another type could have the same bytes.
  auto read_timeout = [&] {
    HKEY h = nullptr;
    DWORD value = 0, type = 0, size = sizeof(value);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(h, u"EOJTimeout", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    RegCloseKey(h);
    return value;
  };
  // The key was just deleted, so this value was written by InitializePrintMonitor: the default,
  // EOJ_TIMEOUT_DEFAULT.
  EXPECT_EQ(read_timeout(), 60000u);

  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
  DWORD admin = 90000;
  RegSetValueExW(h, u"EOJTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&admin), sizeof(admin));
  RegCloseKey(h);
  // A second start must find the 90000 and leave it in place, then load it into dwEOJTimeout.
  // Writing the default unconditionally would bring back 60000.
  ASSERT_NE(InitializePrintMonitor(wide(key)), nullptr);
  EXPECT_EQ(read_timeout(), 90000u);
  EXPECT_EQ(dwEOJTimeout, 90000u);
}

TEST(MonitorInit, TableHoldsExactlyTheMonitorsSlots) {
  LPMONITOREX table = InitializePrintMonitor(wide(u"SOFTWARE\\k72-monitor-test"));
  ASSERT_NE(table, nullptr);
  const MONITOR& m = table->Monitor;
  // The slots are cast to one pointer type so that a single loop can compare them with the table
  // below, index by index.
  void* const slots[17] = {
      reinterpret_cast<void*>(m.pfnEnumPorts),     reinterpret_cast<void*>(m.pfnOpenPort),
      reinterpret_cast<void*>(m.pfnOpenPortEx),    reinterpret_cast<void*>(m.pfnStartDocPort),
      reinterpret_cast<void*>(m.pfnWritePort),     reinterpret_cast<void*>(m.pfnReadPort),
      reinterpret_cast<void*>(m.pfnEndDocPort),    reinterpret_cast<void*>(m.pfnClosePort),
      reinterpret_cast<void*>(m.pfnAddPort),       reinterpret_cast<void*>(m.pfnAddPortEx),
      reinterpret_cast<void*>(m.pfnConfigurePort), reinterpret_cast<void*>(m.pfnDeletePort),
      reinterpret_cast<void*>(m.pfnGetPrinterDataFromPort), reinterpret_cast<void*>(m.pfnSetPortTimeOuts),
      reinterpret_cast<void*>(m.pfnXcvOpenPort),   reinterpret_cast<void*>(m.pfnXcvDataPort),
      reinterpret_cast<void*>(m.pfnXcvClosePort)};
  // Seven slots are filled: 2 to 7, from OpenPortEx to ClosePort, and 12, GetPrinterDataFromPort.
  // OpenPort at index 1 stays null because the monitor opens ports through OpenPortEx. A new table
  // function needs its flag changed here.
  const bool present[17] = {false, false, true,  true,  true,  true,  true,  true, false,
                            false, false, false, true,  false, false, false, false};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(slots[i] != nullptr, present[i]) << "slot " << i;
  EXPECT_EQ(reinterpret_cast<void*>(m.pfnReadPort), reinterpret_cast<void*>(KJLMonReadPort));
  EXPECT_EQ(reinterpret_cast<void*>(m.pfnEndDocPort), reinterpret_cast<void*>(KJLMonEndDocPort));
}

// The built library, loaded the way the spooler loads it, shows only its
// contract entry points.
TEST(MonitorLibrary, ExportsTheEntryPointOnly) {
  const char* build = std::getenv("K72_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  std::filesystem::path path = std::filesystem::path(build) / "lib" / "vorn_dralo_mn.so";
  std::u16string wpath;
  // Widens byte by byte, which gives a correct path only while the build directory has an ASCII
  // name.
  for (char c : path.string()) wpath.push_back(static_cast<char16_t>(c));
  HMODULE module = LoadLibraryW(wpath.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  auto init = reinterpret_cast<PFN_INITIALIZEPRINTMONITOR>(
      reinterpret_cast<void*>(GetProcAddress(module, INITIALIZE_PRINT_MONITOR_NAME)));
  ASSERT_NE(init, nullptr);
  // The port functions are reached through the table and must not be visible by name.
  EXPECT_EQ(GetProcAddress(module, "KJLMonReadPort"), nullptr);
  LPMONITOREX table = init(wide(u"SOFTWARE\\k72-monitor-library-test"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->dwMonitorSize, static_cast<DWORD>(MONITOR_TABLE_SIZE));
  EXPECT_NE(table->Monitor.pfnOpenPortEx, nullptr);
  // Unload last: the function pointers in the table lead into the module's code.
  FreeLibrary(module);
}

TEST_F(Monitor, OpenNeedsTheRequiredPortFunctions) {
  using Slot = void (*)(MONITOR&);
  // Each entry clears one function the monitor cannot work without. The lambdas capture nothing
  // and so convert to plain function pointers.
  const Slot removals[] = {
      [](MONITOR& t) { t.pfnOpenPort = nullptr; },   [](MONITOR& t) { t.pfnStartDocPort = nullptr; },
      [](MONITOR& t) { t.pfnWritePort = nullptr; },  [](MONITOR& t) { t.pfnReadPort = nullptr; },
      [](MONITOR& t) { t.pfnClosePort = nullptr; },
  };
  for (Slot remove : removals) {
    // A new full table in each round, so exactly one slot is missing and the refusal can only come
    // from that one.
    MONITOR partial = fake::port_monitor_table();
    remove(partial);
    HANDLE h = nullptr;
    SetLastError(0);
    EXPECT_FALSE(KJLMonOpenPortEx(wide(u"USB001"), nullptr, &h, &partial));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINT_MONITOR));
  }
  // Without EndDocPort and GetPrinterDataFromPort the port still opens.
  table.pfnEndDocPort = nullptr;
  table.pfnGetPrinterDataFromPort = nullptr;
  // The same name was refused five times above. That it opens now also shows that those refusals
  // left no port entry behind.
  EXPECT_NE(open(u"USB001"), nullptr);
}

TEST_F(Monitor, SamePortNameOpensOnceInAnyCase) {
  HANDLE h = open(u"USB001");
  HANDLE second = nullptr;
  SetLastError(0);
  // Names are compared without regard to case, so this is the port already open. The call fails at
  // once instead of sharing the entry or waiting; closing the first handle frees the name in every
  // spelling.
  EXPECT_FALSE(KJLMonOpenPortEx(wide(u"usb001"), nullptr, &second, &table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_NE(open(u"USB002"), nullptr);
  close(h);
  EXPECT_NE(open(u"Usb001"), nullptr);
}

TEST_F(Monitor, FailedPortOpenLeavesTheNameFree) {
  fake::port.openOk = false;
  HANDLE h = nullptr;
  SetLastError(0);
  EXPECT_FALSE(KJLMonOpenPortEx(wide(u"USB001"), nullptr, &h, &table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  fake::port.openOk = true;
  // Would fail with ERROR_BUSY if the failed attempt had left its entry in the port list.
  EXPECT_NE(open(u"USB001"), nullptr);
}

TEST_F(Monitor, StartDocRejectsBadCalls) {
  HANDLE h = open(u"USB001");
  // Zeroed, so its signature is 0 and not IPO_SIGNATURE. It stands for a pointer that is readable
  // but is not a port of the monitor.
  INIPORT forged = {};
  struct Case {
    const char* what;
    HANDLE port;
    LPWSTR printer;
    DWORD level;
    LPBYTE info;
    DWORD error;
  } cases[] = {
      {"null handle", nullptr, wide(u"K72"), 1, doc_info(), ERROR_INVALID_PARAMETER},
      {"no signature", &forged, wide(u"K72"), 1, doc_info(), ERROR_INVALID_PARAMETER},
      {"no printer name", h, nullptr, 1, doc_info(), ERROR_INVALID_PARAMETER},
      {"empty printer name", h, wide(u""), 1, doc_info(), ERROR_INVALID_PARAMETER},
      {"no document information", h, wide(u"K72"), 1, nullptr, ERROR_INVALID_PARAMETER},
      {"level 2", h, wide(u"K72"), 2, doc_info(), ERROR_INVALID_LEVEL},
  };
  // Each case has one wrong argument. The last error is cleared first, so a code left by the
  // previous case cannot pass for this one.
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(KJLMonStartDocPort(c.port, c.printer, 5, c.level, c.info)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The arguments are checked before anything is acquired: no queue was opened, no job linked, and
  // the port is not held, or the valid start below would find it busy.
  EXPECT_TRUE(fake::spooler.opened.empty());
  EXPECT_TRUE(listed(h).empty());
  EXPECT_TRUE(start(h, 5));
}

TEST_F(Monitor, OneDocumentAtATimePerPort) {
  HANDLE h = open(u"USB001");
  ASSERT_TRUE(start(h, 11));
  EXPECT_EQ(fake::port.startDocJobId, 11u);
  EXPECT_EQ(fake::port.startDocLevel, 1u);
  SetLastError(0);
  // A second document is refused with ERROR_BUSY and does not wait for the first. Its job must not
  // stay in the list either, or it would be reported as ejected along with job 11.
  EXPECT_FALSE(start(h, 12));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_EQ(listed(h), std::vector<DWORD>{11});
  ASSERT_TRUE(KJLMonEndDocPort(h));
  EXPECT_TRUE(start(h, 12));
  EXPECT_TRUE(KJLMonEndDocPort(h));
  // Each job is reported once. Job 11 left the list at its own end, so ending job 12 does not
  // report it again.
  EXPECT_EQ(ejected(), (std::vector<DWORD>{11, 12}));
}

TEST_F(Monitor, FailedStartFreesTheJobAndThePort) {
  HANDLE h = open(u"USB001");
  // First failure point: the queue cannot be opened, so there is no handle to close.
  fake::spooler.openFails = true;
  EXPECT_FALSE(start(h, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  fake::spooler.openFails = false;

  // Second failure point: the queue is open and the job exists when the port monitor refuses the
  // document, so both have to be undone.
  fake::port.startDocOk = false;
  EXPECT_FALSE(start(h, 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  // The fake records failed opens as well, so jobs 3 and 4 both count here while only one handle
  // needs closing.
  ASSERT_EQ(fake::spooler.opened.size(), 2u);
  EXPECT_EQ(fake::spooler.closed.size(), 1u);  // the queue opened for job 4
  EXPECT_TRUE(listed(h).empty());
  EXPECT_EQ(port(h)->status & PP_INSTARTDOC, 0u);

  fake::port.startDocOk = true;
  EXPECT_TRUE(start(h, 5));
}

TEST_F(Monitor, EndOfDocumentReportsTheJobThroughItsOwnQueueHandle) {
  HANDLE h = open(u"USB001");
  ASSERT_TRUE(start(h, 42));
  ASSERT_EQ(fake::spooler.opened, std::vector<std::u16string>{u"Vorn K-72B(1xx)"});
  ASSERT_TRUE(KJLMonEndDocPort(h));
  ASSERT_EQ(fake::spooler.setJobs.size(), 1u);
  const fake::SetJobCall& call = fake::spooler.setJobs[0];
  EXPECT_EQ(call.jobId, 42u);
  EXPECT_EQ(call.level, 0u);
  EXPECT_FALSE(call.data);
  EXPECT_EQ(call.command, static_cast<DWORD>(JOB_CONTROL_LAST_PAGE_EJECTED));
  // The handle closed is the one the report went through, so the queue has to stay open until
  // SetJob has been called.
  EXPECT_EQ(fake::spooler.closed, std::vector<HANDLE>{call.hPrinter});
  EXPECT_TRUE(listed(h).empty());
  EXPECT_EQ(fake::port.calls.back(), "EndDocPort");
}

// Reports reach back from the oldest entry with the id to the list's end.
TEST_F(Monitor, EjectionReportCoversTheJobAndEveryOlderOne) {
  struct Case {
    std::vector<DWORD> linked;  // oldest first
    DWORD ended;
    std::vector<DWORD> reported;
    std::vector<DWORD> left;  // newest first
  } cases[] = {
      {{7, 8, 9}, 8, {8, 7}, {9}},
      {{7, 8, 9}, 9, {9, 8, 7}, {}},
      {{7, 8, 9}, 7, {7}, {9, 8}},
      {{7, 8, 9}, 4, {}, {9, 8, 7}},
      {{3, 8, 5, 8}, 8, {8, 3}, {8, 5}},
  };
  for (const Case& c : cases) {
    fake::reset();
    HANDLE h = open(u"USB001");
    // Jobs are linked by hand because a port holds one document at a time, so starting documents
    // normally would not leave several jobs in the list.
    for (DWORD id : c.linked) {
      PINIJOB job = AllocIniJob(u"K72");
      ASSERT_NE(job, nullptr);
      job->JobId = id;
      // A made-up handle derived from the id, 0x108 for job 8, lets the check below prove that
      // each report used its own job's queue handle.
      job->hPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x100 + id));
      LinkIniJob(port(h), job);
    }
    SendJobLastPageEjected(port(h), c.ended);
    EXPECT_EQ(ejected(), c.reported) << "ended " << c.ended;
    for (const auto& call : fake::spooler.setJobs)
      EXPECT_EQ(call.hPrinter, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x100 + call.jobId)));
    EXPECT_EQ(fake::spooler.closed.size(), c.reported.size());
    EXPECT_EQ(listed(h), c.left) << "ended " << c.ended;
    close(h);
    // Closing frees the rest without a report.
    EXPECT_EQ(fake::spooler.setJobs.size(), c.reported.size());
    // Every linked job has had its queue handle closed by now, whether it was reported or freed
    // with the port.
    EXPECT_EQ(fake::spooler.closed.size(), c.linked.size());
  }
}

TEST_F(Monitor, ParallelPortsAreSwitchedToHardwareEcpForEachDocument) {
  struct Case {
    const char16_t* name;
    bool parallel;
  } cases[] = {{u"LPT1:", true}, {u"LPT2", true}, {u"USB001", false}, {u"FILE:", false}};
  const std::vector<BYTE> init = {PARALLEL_INIT};
  // Two 16-bit masks, read then write, low byte first: 0x0780 in each direction, the same request
  // as ECP_ANY for both.
  const std::vector<BYTE> any_ecp = {0x80, 0x07, 0x80, 0x07};
  // Zero masks in both directions ask for compatibility mode, which is how the port is left after
  // a document.
  const std::vector<BYTE> compat = {0, 0, 0, 0};
  for (const Case& c : cases) {
    fake::reset();
    HANDLE h = open(c.name);
    ASSERT_TRUE(start(h, 1));
    // A copy, since the fake keeps appending to its list; its size marks where the requests made
    // at the end of the document begin.
    std::vector<fake::Request> at_start = fake::port.requests;
    ASSERT_TRUE(KJLMonEndDocPort(h));
    std::vector<fake::Request> at_end(fake::port.requests.begin() + at_start.size(), fake::port.requests.end());
    close(h);
    if (!c.parallel) {
      // Checked after a full start and end, so other ports get no parallel request at either
      // point.
      EXPECT_TRUE(fake::port.requests.empty());
      continue;
    }
    ASSERT_EQ(at_start.size(), 2u);
    EXPECT_EQ(at_start[0].code, IOCTL_PAR_SET_INFORMATION);
    EXPECT_EQ(at_start[0].in, init);
    EXPECT_EQ(at_start[1].code, IOCTL_IEEE1284_NEGOTIATE);
    EXPECT_EQ(at_start[1].in, any_ecp);
    ASSERT_EQ(at_end.size(), 2u);
    EXPECT_EQ(at_end[0].code, IOCTL_PAR_SET_INFORMATION);
    EXPECT_EQ(at_end[1].code, IOCTL_IEEE1284_NEGOTIATE);
    EXPECT_EQ(at_end[1].in, compat);
  }
}

TEST_F(Monitor, PortRefusingHardwareEcpFailsTheDocumentAfterThreeTries) {
  HANDLE h = open(u"LPT1:");
  // The port grants hardware ECP for reading only. That does not count as success: both directions
  // are needed.
  fake::port.negotiatedRead = ECP_HW_NOIRQ;
  fake::port.negotiatedWrite = 0;
  fake::recordSleeps = true;
  EXPECT_FALSE(start(h, 6));
  fake::recordSleeps = false;
  // Pauses lie between tries only: three tries give two pauses of 100 ms, with none after the
  // last.
  EXPECT_EQ(fake::sleeps, (std::vector<DWORD>{100, 100}));
  size_t negotiations = 0;
  for (const auto& r : fake::port.requests) negotiations += r.code == IOCTL_IEEE1284_NEGOTIATE;
  EXPECT_EQ(negotiations, 3u);
  EXPECT_TRUE(listed(h).empty());
  EXPECT_EQ(fake::spooler.closed.size(), 1u);
  // The queue handle was closed but no report was sent, since a document that failed to start must
  // not complete its job in the spooler.
  EXPECT_TRUE(fake::spooler.setJobs.empty());
  // The port monitor's document was ended again and the port is free.
  EXPECT_EQ(fake::port.calls.back(), "EndDocPort");
  fake::port.negotiatedWrite = ECP_HW_NOIRQ;
  EXPECT_TRUE(start(h, 7));
}

TEST_F(Monitor, ReadWaitsAndZeroesTheBufferFirst) {
  HANDLE h = open(u"USB001");
  fake::port.readReply = {0x12, 0x34};
  // Filled with a pattern, so bytes the reply does not cover show whether the monitor cleared
  // them.
  BYTE buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  DWORD got = 99;
  fake::recordSleeps = true;
  EXPECT_TRUE(KJLMonReadPort(h, buffer, sizeof(buffer), &got));
  fake::recordSleeps = false;
  // One pause of READ_PAUSE_MS for each read. Recording is on for this call alone, so no other
  // sleep gets into the list.
  EXPECT_EQ(fake::sleeps, std::vector<DWORD>{50});
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{0x12, 0x34, 0, 0}));

  fake::port.readOk = false;
  fake::port.readError = ERROR_GEN_FAILURE;
  SetLastError(0);
  EXPECT_FALSE(KJLMonReadPort(h, buffer, sizeof(buffer), &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // The previous reply is gone although this read failed, so a caller that ignores the error does
  // not see old data as a new answer.
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 4), (std::vector<BYTE>{0, 0, 0, 0}));

  SetLastError(0);
  EXPECT_FALSE(KJLMonReadPort(nullptr, buffer, sizeof(buffer), &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Monitor, WritesPassThroughUnchanged) {
  HANDLE h = open(u"USB001");
  ASSERT_TRUE(start(h, 1));
  // Holds a NUL and a byte above 0x7F, so handling the data as text or stopping at the NUL would
  // show up.
  BYTE command[] = {'R', '0', '0', '0', '0', '0', '0', 0, 0xFF};
  DWORD written = 0;
  EXPECT_TRUE(KJLMonWritePort(h, command, sizeof(command), &written));
  EXPECT_EQ(written, sizeof(command));
  EXPECT_EQ(fake::port.written, std::vector<BYTE>(command, command + sizeof(command)));
  SetLastError(0);
  EXPECT_FALSE(KJLMonWritePort(nullptr, command, sizeof(command), &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Monitor, MemoryQueryWaitsForTheDocumentThenFails) {
  HANDLE h = open(u"USB001");
  ASSERT_TRUE(start(h, 1));
  // Runs on its own thread because the call blocks while the document is open. The last error
  // belongs to the calling thread, so it has to be read inside the lambda.
  auto query = std::async(std::launch::async, [h] {
    DWORD value = 0, returned = 0;
    BOOL ok = KJLMonGetPrinterDataFromPort(h, 0, wide(u"installed memory"), nullptr, 0,
                                           reinterpret_cast<LPWSTR>(&value), sizeof(value), &returned);
    return std::make_tuple(ok, GetLastError(), returned);
  });
  // Still waiting after 200 ms shows that the query is held back by the open document; ending the
  // document releases it.
  EXPECT_EQ(query.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  ASSERT_TRUE(KJLMonEndDocPort(h));
  auto [ok, error, returned] = query.get();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The needed size, four bytes for a DWORD, is reported even though no value is known.
  EXPECT_EQ(returned, 4u);
  // The query handed the port back.
  EXPECT_TRUE(start(h, 2));
}

TEST_F(Monitor, MemoryQueryAnswersAKnownValue) {
  HANDLE h = open(u"USB001");
  // Set directly in the record: a non-zero value counts as known and is answered, while zero made
  // the query in the previous test fail.
  static_cast<PINIPORT>(h)->InstalledMemory = 0x200000;
  DWORD value = 0, returned = 0;
  EXPECT_TRUE(KJLMonGetPrinterDataFromPort(h, 0, wide(u"Installed Memory"), nullptr, 0,
                                           reinterpret_cast<LPWSTR>(&value), sizeof(value), &returned));
  EXPECT_EQ(value, 0x200000u);
  EXPECT_EQ(returned, 4u);
  // The value stays for the next query; a buffer too small gets nothing.
  WORD small = 0;
  SetLastError(0);
  EXPECT_FALSE(KJLMonGetPrinterDataFromPort(h, 0, wide(u"Installed Memory"), nullptr, 0,
                                            reinterpret_cast<LPWSTR>(&small), sizeof(small), &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(small, 0);
  EXPECT_EQ(static_cast<PINIPORT>(h)->InstalledMemory, 0x200000u);
  static_cast<PINIPORT>(h)->InstalledMemory = 0;
}

TEST_F(Monitor, PrinterDataQueriesByName) {
  HANDLE h = open(u"USB001");
  DWORD value = 0, returned = 0;
  SetLastError(0);
  EXPECT_FALSE(KJLMonGetPrinterDataFromPort(h, 0, wide(u"Available Memory"), nullptr, 0,
                                            reinterpret_cast<LPWSTR>(&value), sizeof(value), &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(KJLMonGetPrinterDataFromPort(h, 0, wide(u"Model"), nullptr, 0, reinterpret_cast<LPWSTR>(&value),
                                            sizeof(value), &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Queries by name are answered or refused by the monitor itself and never become a request to
  // the port monitor.
  EXPECT_TRUE(fake::port.requests.empty());

  // A device control code goes to the port monitor as it is.
  PARCLASS_NEGOTIATION_MASK want = {ECP_ANY, ECP_ANY}, got = {0, 0};
  // A non-zero control code takes the other path: no value name is needed, and both buffers and
  // the returned size are those of the port monitor's request.
  EXPECT_TRUE(KJLMonGetPrinterDataFromPort(h, IOCTL_IEEE1284_NEGOTIATE, nullptr, reinterpret_cast<LPWSTR>(&want),
                                           sizeof(want), reinterpret_cast<LPWSTR>(&got), sizeof(got), &returned));
  EXPECT_EQ(got.usReadMask, ECP_HW_NOIRQ);
  EXPECT_EQ(returned, sizeof(got));
  ASSERT_EQ(fake::port.requests.size(), 1u);
  EXPECT_EQ(fake::port.requests[0].code, IOCTL_IEEE1284_NEGOTIATE);
}

TEST_F(Monitor, CloseChecksTheHandle) {
  // As in the start test, a zeroed record fails the signature check. Closing has to check before
  // it frees anything, since this record lives on the stack.
  INIPORT forged = {};
  SetLastError(0);
  EXPECT_FALSE(KJLMonClosePort(&forged));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(KJLMonEndDocPort(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
