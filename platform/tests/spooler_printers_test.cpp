// Queues, printer data, forms, drivers and who may change them.
#include <sys/wait.h>

#include <cstring>
#include <set>

#include "k72/strings.h"
#include "spooler_test_util.h"
#include "win/winreg.h"

using namespace spooltest;

namespace {

// Drives the running spooler service through the print API and checks queue data, info levels,
// forms, drivers and access rights. The fixture gives a test one queue on a file port, and its
// handle q_ carries most calls. Variable-size results come in two steps: a call with no buffer
// yields the size, and a second call fills a buffer of that size. Two tests stop and start the
// service in mid-course, so what they check later has to come from stored state. The rights test
// sets up a value, a paused queue and job 1 as administrator, then runs checks_as_plain_user
// against them.
class SpoolerPrinters : public SpoolerFixture {
 protected:
  void SetUp() override {
    SpoolerFixture::SetUp();
    add_port("USB001", "file", path("out.prn"));
    q_ = add_printer(u"Vorn K-72B(1xx)", u"USB001");
    // A fatal failure in SetUp keeps the test body from running, so the tests use q_ without
    // checking it. TearDown still runs then, hence its null check.
    ASSERT_NE(q_, nullptr);
  }
  void TearDown() override {
    if (q_) ClosePrinter(q_);
  }
  // Expects the call without a buffer to fail, but to leave the needed size. The structure sits at
  // the start of the returned bytes and its string pointers lead into the same buffer, so keep the
  // vector alive as long as the structure is used.
  std::vector<BYTE> get_printer(HANDLE h, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(GetPrinterW(h, level, buf.data(), needed, &needed));
    return buf;
  }
  HANDLE q_ = nullptr;
};

TEST_F(SpoolerPrinters, EnumeratingNoDataSucceedsWithNothing) {
  // Both start at 99, so the zeros below prove that the call wrote them.
  DWORD needed = 99, count = 99;
  EXPECT_EQ(EnumPrinterDataExW(q_, u"PrinterDriverData", nullptr, 0, &needed, &count), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(SpoolerPrinters, DataRoundTripSizesAndKeys) {
  DWORD v = 0x1234;
  std::u16string name = u"fwvhr";
  ASSERT_EQ(SetPrinterDataW(q_, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), DWORD(ERROR_SUCCESS));
  std::u16string text = u"20070417B00";
  std::u16string pkg = u"ColorPackage";
  // Sizes are in bytes and include the terminator: 11 characters give (11 + 1) * 2 = 24.
  ASSERT_EQ(SetPrinterDataExW(q_, u"PrinterDriverData", pkg.c_str(), REG_SZ,
                              reinterpret_cast<LPBYTE>(text.data()), DWORD((text.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));

  DWORD type = 0, got = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(q_, name.data(), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(got, 0x1234u);
  EXPECT_EQ(needed, 4u);

  // The plain call reads what the keyed one wrote; a short buffer gives the size.
  BYTE small[4];
  // Four bytes cannot hold the 24 of the text, so the call fails but still reports the full size,
  // which then sizes the next buffer.
  EXPECT_EQ(GetPrinterDataW(q_, pkg.data(), &type, small, sizeof small, &needed), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, (text.size() + 1) * 2);
  std::vector<BYTE> full(needed);
  EXPECT_EQ(GetPrinterDataW(q_, pkg.data(), &type, full.data(), needed, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(full.data())), text);

  std::u16string missing = u"NoSuchValue";
  EXPECT_EQ(GetPrinterDataW(q_, missing.data(), &type, full.data(), needed, &needed), DWORD(ERROR_FILE_NOT_FOUND));
  // Another key is apart from the driver data.
  ASSERT_EQ(SetPrinterDataExW(q_, u"Other", u"fwvhr", REG_DWORD, reinterpret_cast<LPBYTE>(&needed), 4),
            DWORD(ERROR_SUCCESS));
  ASSERT_EQ(GetPrinterDataW(q_, name.data(), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(got, 0x1234u);

  // Enumeration: the size query, then each value, then the end.
  DWORD name_max = 0, data_max = 0;
  // The query gives the largest sizes over all values, not those of value 0. Both maxima come from
  // ColorPackage here: 12 characters make a 26-byte name, and its text takes 24 bytes.
  ASSERT_EQ(EnumPrinterDataW(q_, 0, nullptr, 0, &name_max, &type, nullptr, 0, &data_max), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(name_max, (pkg.size() + 1) * 2);
  EXPECT_EQ(data_max, (text.size() + 1) * 2);
  // name_max counts bytes, so 26 becomes 13 characters.
  std::vector<char16_t> vname(name_max / 2);
  std::vector<BYTE> vdata(data_max);
  DWORD nlen, dlen;
  ASSERT_EQ(EnumPrinterDataW(q_, 0, vname.data(), name_max, &nlen, &type, vdata.data(), data_max, &dlen),
            DWORD(ERROR_SUCCESS));
  // fwvhr was set first and has index 0, although ColorPackage would sort before it.
  EXPECT_EQ(std::u16string(vname.data()), name);
  // Two bytes leave room for a single character, too few for ColorPackage, while the data buffer
  // is large enough. The error therefore comes from the name alone.
  EXPECT_EQ(EnumPrinterDataW(q_, 1, vname.data(), 2, &nlen, &type, vdata.data(), data_max, &dlen),
            DWORD(ERROR_MORE_DATA));
  // Two values have indexes 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(EnumPrinterDataW(q_, 2, vname.data(), name_max, &nlen, &type, vdata.data(), data_max, &dlen),
            DWORD(ERROR_NO_MORE_ITEMS));

  // The values live in the registry under the queue's key.
  HKEY key;
  // Reads through the registry API instead of the print API, so the key path and the value type
  // are part of what this test pins down.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Vorn K-72B(1xx)\\PrinterDriverData",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"fwvhr", nullptr, &type, reinterpret_cast<LPBYTE>(&got), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(got, 0x1234u);

  EXPECT_EQ(DeletePrinterDataW(q_, name.data()), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(GetPrinterDataW(q_, name.data(), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(SpoolerPrinters, LevelsEnumerationAndPersistence) {
  auto info2 = get_printer(q_, 2);
  auto* p2 = reinterpret_cast<PRINTER_INFO_2W*>(info2.data());
  EXPECT_EQ(std::u16string(p2->pPrinterName), u"Vorn K-72B(1xx)");
  EXPECT_EQ(std::u16string(p2->pPortName), u"USB001");
  EXPECT_EQ(std::u16string(p2->pDriverName), u"Vorn K-72B(1xx)");
  EXPECT_EQ(std::u16string(p2->pDatatype), u"RAW");
  EXPECT_EQ(p2->Attributes, DWORD(PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(p2->pDevMode, nullptr);

  // A default devmode set at level 2 comes back byte for byte.
  std::vector<BYTE> devmode(228, 0x5a);
  devmode[68] = 220;  // dmSize
  devmode[69] = 0;
  devmode[70] = 8;  // dmDriverExtra
  devmode[71] = 0;
  // The structure only points at the vector, which must stay alive until SetPrinterW returns.
  p2->pDevMode = reinterpret_cast<LPDEVMODEW>(devmode.data());
  p2->Attributes = PRINTER_ATTRIBUTE_DIRECT;
  // Sends back the structure that was read, so the names, port and driver keep their values and
  // only the devmode and attributes differ.
  ASSERT_TRUE(SetPrinterW(q_, 2, info2.data(), 0));
  auto again = get_printer(q_, 2);
  auto* a2 = reinterpret_cast<PRINTER_INFO_2W*>(again.data());
  ASSERT_NE(a2->pDevMode, nullptr);
  EXPECT_EQ(std::memcmp(a2->pDevMode, devmode.data(), devmode.size()), 0);
  // DIRECT has replaced QUEUED, while LOCAL is reported although the caller left it out.
  EXPECT_EQ(a2->Attributes, DWORD(PRINTER_ATTRIBUTE_DIRECT | PRINTER_ATTRIBUTE_LOCAL));

  auto info4 = get_printer(q_, 4);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(info4.data())->pPrinterName), u"Vorn K-72B(1xx)");
  auto info1 = get_printer(q_, 1);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_1W*>(info1.data())->pName), u"Vorn K-72B(1xx)");
  DWORD needed = 0;
  // An unsupported level is reported as such even without a buffer; the caller must not get the
  // "buffer too small" error here.
  EXPECT_FALSE(GetPrinterW(q_, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));

  HANDLE second = add_printer(u"Second", u"USB001");
  ClosePrinter(second);
  // The list is read after a restart, so both queues and the devmode must have outlived the old
  // service process.
  restart();
  DWORD count = 0;
  // Only asks for the size, so its result is not checked; the second call must succeed.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> all(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, all.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  auto* list = reinterpret_cast<PRINTER_INFO_2W*>(all.data());
  // A set makes the comparison independent of the order in which the queues are listed.
  std::set<std::u16string> names{list[0].pPrinterName, list[1].pPrinterName};
  EXPECT_EQ(names, (std::set<std::u16string>{u"Second", u"Vorn K-72B(1xx)"}));
  for (DWORD i = 0; i < count; ++i) {
    if (std::u16string(list[i].pPrinterName) == u"Vorn K-72B(1xx)") {
      EXPECT_NE(list[i].pDevMode, nullptr);
    }
  }

  ClosePrinter(q_);
  // Without this, TearDown would close the same handle a second time.
  q_ = nullptr;
  std::u16string odd = u"Nobody's Printer";
  HANDLE h;
  EXPECT_FALSE(OpenPrinterW(odd.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerPrinters, FormsListInPaperSizeOrder) {
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(q_, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(q_, 1, buf.data(), needed, &needed, &count));
  auto* forms = reinterpret_cast<FORM_INFO_1W*>(buf.data());
  struct Expect {
    DWORD index;
    const char16_t* name;
    LONG cx, cy;
  };
  // The table below reads up to index 46, and the list must go on beyond that for forms without a
  // place in the paper size order.
  ASSERT_GT(count, 47u);
  // The index is the Windows paper size number less one: A4 is number 9 and so stands at index 8.
  // Sizes are in thousandths of a millimetre, so Letter, 8.5 inches or 215.9 mm wide, has 215900.
  for (const Expect& e : {Expect{0, u"Letter", 215900, 279400}, Expect{8, u"A4", 210000, 297000},
                          Expect{10, u"A5", 148000, 210000}, Expect{12, u"B5 (JIS)", 182000, 257000},
                          Expect{19, u"Envelope #10", 104775, 241300}, Expect{26, u"Envelope DL", 110000, 220000},
                          Expect{46, u"Envelope Invite", 220000, 220000}}) {
    EXPECT_EQ(std::u16string(forms[e.index].pName), e.name) << e.index;
    EXPECT_EQ(forms[e.index].Size.cx, e.cx) << e.index;
    EXPECT_EQ(forms[e.index].Size.cy, e.cy) << e.index;
    EXPECT_EQ(forms[e.index].Flags, DWORD(FORM_BUILTIN));
    EXPECT_EQ(forms[e.index].ImageableArea.right, e.cx);
  }
  bool disc = false;
  // Looked up by name, since its index is not fixed by this test.
  for (DWORD i = 0; i < count; ++i)
    if (std::u16string(forms[i].pName) == u"CD-R")
      disc = forms[i].Size.cx == 120000 && forms[i].Size.cy == 120000;
  EXPECT_TRUE(disc);
  // The lower-case name must find "A4": form names match regardless of case.
  std::u16string a4 = u"a4";
  std::vector<BYTE> one(200);
  ASSERT_TRUE(GetFormW(q_, a4.data(), 1, one.data(), 200, &needed));
  EXPECT_EQ(reinterpret_cast<FORM_INFO_1W*>(one.data())->Size.cx, 210000);
}

TEST_F(SpoolerPrinters, DriversDefaultAddDeleteInUse) {
  DWORD needed = 0;
  GetPrinterDriverW(q_, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(q_, nullptr, 3, buf.data(), needed, &needed));
  auto* d = reinterpret_cast<DRIVER_INFO_3W*>(buf.data());
  std::string lib = std::string(std::getenv("K72_BUILD_DIR")) + "/lib/";
  EXPECT_EQ(std::u16string(d->pName), u"Vorn K-72B(1xx)");
  EXPECT_EQ(k72::to_utf8(d->pDriverPath), lib + "k72b_dr.so");
  EXPECT_EQ(k72::to_utf8(d->pConfigFile), lib + "k72b_ui.so");
  EXPECT_EQ(k72::to_utf8(d->pDataFile), lib + "k72b.dat");

  // The dependent files are a list of zero-terminated names, so the length is given: 6 + 6 = 12
  // characters. Without it the string would end after "a.dll". The string's own terminator
  // supplies the extra zero that closes the list.
  std::u16string name = u"Vorn K-72C(1xx)", env = u"Windows NT x86", drv = u"/x/k72c_dr.so", ui = u"/x/k72c_ui.so",
                 data = u"/x/k72c.dat", deps = std::u16string(u"a.dll\0b.dll\0", 12), mon = u"vorn_dralo_mn";
  // Fields go by position, and the data file comes before the configuration file.
  DRIVER_INFO_3W info{3, name.data(), env.data(), drv.data(), data.data(), ui.data(), nullptr, deps.data(),
                      mon.data(), nullptr};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  DWORD count = 0;
  EnumPrinterDriversW(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  std::vector<BYTE> all(needed);
  ASSERT_TRUE(EnumPrinterDriversW(nullptr, nullptr, 3, all.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  auto* list = reinterpret_cast<DRIVER_INFO_3W*>(all.data());
  // The order of the two drivers is left open; if the first is not the new one, the second has to
  // be.
  auto* c = std::u16string(list[0].pName) == name ? &list[0] : &list[1];
  // Compares all 12 characters, past the zero between the names.
  EXPECT_EQ(std::u16string(c->pDependentFiles, 12), deps);
  EXPECT_EQ(std::u16string(c->pMonitorName), mon);

  std::u16string in_use = u"Vorn K-72B(1xx)";
  // The fixture's queue uses this driver, which blocks its deletion. The added one has no queue
  // and can go.
  EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, in_use.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINTER_DRIVER_IN_USE));
  EXPECT_TRUE(DeletePrinterDriverW(nullptr, nullptr, name.data()));
  EXPECT_FALSE(DeletePrinterDriverW(nullptr, nullptr, name.data()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_UNKNOWN_PRINTER_DRIVER));
}

// What a user without administrative rights may do, checked in a process of
// that user. Returns a bit per failed check.
int checks_as_plain_user() {
  // The bit moves on whether or not a check passes, so its place tells which check failed: the
  // third one adds 4.
  int failed = 0, bit = 1;
  auto check = [&](bool ok) {
    if (!ok) failed |= bit;
    bit <<= 1;
  };
  std::u16string name = u"Vorn K-72B(1xx)";
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  check(!OpenPrinterW(name.data(), &h, &all) && GetLastError() == ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  check(!OpenPrinterW(name.data(), &h, &admin) && GetLastError() == ERROR_ACCESS_DENIED);
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  // The checks from here on use this handle, so refusals below concern the single operation and
  // not the opening.
  check(OpenPrinterW(name.data(), &h, &use));
  DWORD v = 1, type = 0, needed = 0;
  std::u16string value = u"fwvhr";
  check(SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) == ERROR_ACCESS_DENIED);
  // v held 1, the value whose write was just refused. Reading 7 shows that the administrator's
  // value is still there and that reading is allowed.
  check(GetPrinterDataW(h, value.data(), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed) == ERROR_SUCCESS && v == 7);
  check(!SetPrinterW(h, 0, nullptr, PRINTER_CONTROL_PAUSE) && GetLastError() == ERROR_ACCESS_DENIED);
  // Printing is allowed; someone else's job is not ours to cancel, nor may
  // we claim its end.
  std::u16string doc = u"mine";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  DWORD mine = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&info));
  check(mine != 0 && AbortPrinter(h));
  // Job 1 is the administrator's, held in the paused queue by the calling test.
  check(!SetJobW(h, 1, 0, nullptr, JOB_CONTROL_CANCEL) && GetLastError() == ERROR_ACCESS_DENIED);
  check(!SetJobW(h, 1, 0, nullptr, JOB_CONTROL_LAST_PAGE_EJECTED) && GetLastError() == ERROR_ACCESS_DENIED);
  ClosePrinter(h);
  std::u16string port = u"USB001", driver = u"Vorn K-72B(1xx)", other = u"Other";
  // Names a port and a driver that exist, leaving the missing right as the reason for the refusal.
  PRINTER_INFO_2W p2{};
  p2.pPrinterName = other.data();
  p2.pPortName = port.data();
  p2.pDriverName = driver.data();
  check(!AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&p2)) && GetLastError() == ERROR_ACCESS_DENIED);
  check(k72::spooler::add_port({"LPT1:", "file", "/tmp/x"}) == ERROR_ACCESS_DENIED);
  // Comes last, so a shutdown wrongly obeyed could not upset the other checks.
  check(k72::spooler::shutdown() == ERROR_ACCESS_DENIED);
  return failed;
}

TEST_F(SpoolerPrinters, PlainUserGetsUseAccessOnly) {
  DWORD seven = 7;
  std::u16string value = u"fwvhr";
  ASSERT_EQ(SetPrinterDataW(q_, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&seven), 4), DWORD(ERROR_SUCCESS));
  ASSERT_TRUE(SetPrinterW(q_, 0, nullptr, PRINTER_CONTROL_PAUSE));  // keeps job 1 queued
  // The checks name this job by the literal number 1, so it must be the first job of the fresh
  // service.
  ASSERT_EQ(start_doc(q_, u"admin's"), 1u);
  ASSERT_TRUE(EndDocPrinter(q_));

  if (::geteuid() != 0) {
    // Not root: an administrators list that does not name us makes us a
    // plain user of this root.
    root_.set_admins({"k72-nobody-else"});
    // The stored 7 must survive this restart, as the checks read it back.
    restart();
    EXPECT_EQ(checks_as_plain_user(), 0);
    return;
  }
  // Root: a child that becomes "nobody" on a root shared on purpose...
  ASSERT_TRUE(spooler_.stop());
  root_.set_shared(true);
  std::string error;
  ASSERT_TRUE(spooler_.start(&error)) << error;
  pid_t child = fork();
  if (child == 0) {
    // The group has to change first: after setuid the process no longer has the right to change
    // it. The child leaves by _exit so that it never runs the parent's test teardown.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(checks_as_plain_user());
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);

  // ... and that cannot even reach the service of a root that is not shared.
  ASSERT_TRUE(spooler_.stop());
  root_.set_shared(false);
  ASSERT_TRUE(spooler_.start(&error)) << error;
  child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    std::u16string name = u"Vorn K-72B(1xx)";
    HANDLE h;
    // The expected error is "server unavailable", not "access denied": the user must fail to reach
    // the service at all, before any rights are checked.
    _exit(!OpenPrinterW(name.data(), &h, nullptr) && GetLastError() == RPC_S_SERVER_UNAVAILABLE ? 0 : 1);
  }
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
