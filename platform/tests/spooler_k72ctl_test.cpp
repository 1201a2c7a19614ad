// The spooler commands of k72ctl, run as a user would.
#include <sys/wait.h>

#include <cstdio>

#include "spooler_test_util.h"

using namespace spooltest;

namespace {

// The outcome of one command: its exit code, or -1 if it did not exit normally, and its standard
// output and error merged in one string.
struct Result {
  int status;
  std::string out;
};

// Runs the built tool through the shell, so args may hold several words and needs shell quotes
// around names with spaces or brackets. Reading to the end of the output before pclose keeps the
// tool from blocking on a full pipe.
Result k72ctl(const std::string& args) {
  std::string cmd = std::string(std::getenv("K72_BUILD_DIR")) + "/bin/k72ctl " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Gives each test its own root but starts no service, because the first test starts and stops it
// through the tool itself. The other tests start a SpoolerProcess on this root.
class SpoolerCommands : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (root_.path() / name).string(); }
  k72test::TempRoot root_;
};

TEST_F(SpoolerCommands, ServiceLifecycle) {
  EXPECT_EQ(k72ctl("spooler status").out, "stopped\n");
  Result started = k72ctl("spooler start");
  ASSERT_EQ(started.status, 0) << started.out;
  // rfind with position 0 tests for a prefix, since the pid that follows is different on each run.
  EXPECT_EQ(started.out.rfind("running (pid ", 0), 0u) << started.out;
  EXPECT_TRUE(k72test::SpoolerProcess::answers(root_.path()));
  // The full text is compared, pid included, so a second service started by mistake would be
  // noticed.
  EXPECT_EQ(k72ctl("spooler start").out, started.out);  // already running: the same service
  EXPECT_EQ(k72ctl("spooler stop").status, 0);
  EXPECT_EQ(k72ctl("spooler status").out, "stopped\n");
  EXPECT_FALSE(k72test::SpoolerProcess::answers(root_.path()));
}

// Walks through the life of a queue in the order a user needs: port, printer, settings, a job,
// then removal. Later steps build on the names made earlier.
TEST_F(SpoolerCommands, PortsPrintersDataJobsAndCancel) {
  k72test::SpoolerProcess spooler(root_.path());
  ASSERT_TRUE(spooler.start());
  std::string out_file = path("out.prn");
  ASSERT_EQ(k72ctl("port add USB001 --file " + out_file).status, 0);
  EXPECT_EQ(k72ctl("port list").out, "USB001\tfile\t" + out_file + "\n");
  ASSERT_EQ(k72ctl("printer add 'Vorn K-72B(1xx)' --port USB001").status, 0);
  EXPECT_EQ(k72ctl("printer list").out, "Vorn K-72B(1xx)\tUSB001\tVorn K-72B(1xx)\t\t0x41\t0x0\t0\n");

  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' fwvhr dword 0x1f").status, 0);
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' ColorPackage sz 20070417B00").status, 0);
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' Blob binary 00ff10").status, 0);
  // The value was given in hex and comes back in decimal: 0x1f is 31.
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' fwvhr").out, "31\n");
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)'").out,
            "fwvhr\tdword\t31\nColorPackage\tsz\t20070417B00\nBlob\tbinary\t00ff10\n");

  // Values as their type and the settings store say: the store's dwords are
  // signed (head rank 253 is -3), an expandable string is its text; a dword
  // outside the store stays unsigned.
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' fwvhr dword -3").status, 0);
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' ColorPackage expand_sz 20070417B00").status, 0);
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' Other dword 0xFFFFFFFD").status, 0);
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' fwvhr").out, "-3\n");
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' ColorPackage").out, "20070417B00\n");
  // 0xFFFFFFFD is 4294967293 unsigned and would be -3 if read as signed, so this shows that the
  // signed form is not used for a name outside the store.
  EXPECT_EQ(k72ctl("printer data 'Vorn K-72B(1xx)' Other").out, "4294967293\n");
  Result settings = k72ctl("settings 'Vorn K-72B(1xx)'");
  EXPECT_EQ(settings.status, 0);
  // The newline and tab on either side pin the whole line, so a longer name or value that contains
  // this text does not match.
  EXPECT_NE(settings.out.find("\nfwvhr\t-3\n"), std::string::npos) << settings.out;
  EXPECT_NE(settings.out.find("\nColorPackage\t\"20070417B00\"\n"), std::string::npos) << settings.out;

  // A job held by a paused queue shows in the list until it is cancelled.
  std::u16string name = u"Vorn K-72B(1xx)";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE q;
  // The job is made through the API with a full-access handle, which is needed to pause the queue.
  ASSERT_TRUE(OpenPrinterW(name.data(), &q, &all));
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  std::u16string doc = u"My Document";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  DWORD id = StartDocPrinterW(q, 1, reinterpret_cast<LPBYTE>(&info));
  ASSERT_TRUE(StartPagePrinter(q));
  ASSERT_TRUE(EndPagePrinter(q));
  ASSERT_TRUE(EndDocPrinter(q));
  Result jobs = k72ctl("jobs");
  // The nested finds locate the third tab, and substr keeps what stands before it: id, queue and
  // document name. The columns that follow are left out, except for the state and page count at
  // the end of the line, which the next check covers.
  EXPECT_EQ(jobs.out.substr(0, jobs.out.find('\t', jobs.out.find('\t', jobs.out.find('\t') + 1) + 1)),
            std::to_string(id) + "\tVorn K-72B(1xx)\tMy Document");
  EXPECT_NE(jobs.out.find("\tqueued\t0/1\n"), std::string::npos) << jobs.out;
  EXPECT_EQ(k72ctl("jobs 'Vorn K-72B(1xx)'").out, jobs.out);
  EXPECT_EQ(k72ctl("cancel " + std::to_string(id)).status, 0);
  EXPECT_EQ(k72ctl("jobs").out, "");
  ClosePrinter(q);

  // The queue goes first because it prints to the port, and the port can then be removed with no
  // queue using it.
  EXPECT_EQ(k72ctl("printer delete 'Vorn K-72B(1xx)'").status, 0);
  EXPECT_EQ(k72ctl("port delete USB001").status, 0);
  EXPECT_EQ(k72ctl("printer list").out, "");
  EXPECT_EQ(k72ctl("port list").out, "");
}

TEST_F(SpoolerCommands, BadInputGivesOneLineAndNonZero) {
  k72test::SpoolerProcess spooler(root_.path());
  ASSERT_TRUE(spooler.start());
  ASSERT_EQ(k72ctl("port add USB001 --socket " + path("p.sock")).status, 0);
  // Each entry must fail by itself. The two large numbers sit just outside what a dword can take:
  // -2147483649 is one below the smallest signed 32-bit value, and 0x100000000 is one above the
  // largest unsigned one.
  const char* cases[] = {
      "port add USB002 --pipe /x",
      "port add USB001 --file /tmp/again",  // exists
      "printer add Q --port NOPORT",
      "printer add Q --port USB001 --driver 'No Such Driver'",
      "printer add 'Bad,Name' --port USB001",
      "printer data NoQueue",
      "printer data Q x dword notanumber",
      "printer data Q x dword -2147483649",
      "printer data Q x dword 0x100000000",
      "cancel 77",
      "cancel abc",
      "jobs NoQueue",
      "spooler restart",
      "port delete NOPORT",
  };
  // Q has to exist before the loop, so that the data commands on it fail because of their values
  // and not because the queue is unknown.
  ASSERT_EQ(k72ctl("printer add Q --port USB001").status, 0);
  for (const char* c : cases) {
    Result r = k72ctl(c);
    EXPECT_NE(r.status, 0) << c;
    // Exactly one newline means one line of message, with no usage text or second error after it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c << ": " << r.out;
  }
  for (const char* c : {"spooler", "port", "printer", "jobs", "cancel"})
    EXPECT_EQ(k72ctl(std::string(c) + " --help").status, 0) << c;
  // With the service stopped, the same kind of command must fail and say why, instead of printing
  // an empty list that looks like a valid answer.
  spooler.stop();
  Result down = k72ctl("port list");
  EXPECT_NE(down.status, 0);
  EXPECT_NE(down.out.find("not running"), std::string::npos) << down.out;
}

}  // namespace
