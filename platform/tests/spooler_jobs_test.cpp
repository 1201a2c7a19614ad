// Jobs end to end: spooled to the queue, written to the port, status and
// page counts on the way, cancelled, carried over a restart, printed
// directly.
#include <fcntl.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "k72/strings.h"
#include "k72test/programs.h"
#include "spooler_test_util.h"

using namespace spooltest;

namespace {

// Reads the whole file in binary mode. A file that can't be opened gives an empty string, so a
// comparison with "" can't tell a missing file from an empty one.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class SpoolerJobs : public SpoolerFixture {};

// Prints one job through a file port and follows it from start_doc to the empty queue. Printing
// goes on after EndDocPrinter returns, so the test waits for the queue to drain before it reads
// the output file.
TEST_F(SpoolerJobs, RawJobReachesFilePortAndLeavesTheQueue) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  ASSERT_NE(q, nullptr);
  DWORD id = start_doc(q, u"My Document");
  EXPECT_EQ(id, 1u);  // ids start at 1 in a fresh root
  ASSERT_TRUE(StartPagePrinter(q));
  ASSERT_TRUE(write(q, "R000000"));
  // The length is passed because the data starts with a NUL byte, which would otherwise end the
  // string at once.
  ASSERT_TRUE(write(q, std::string("\0\x01\xff", 3)));
  ASSERT_TRUE(EndPagePrinter(q));
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  // 7 bytes from the first write and 3 from the second make 10, with nothing added between the
  // two.
  EXPECT_EQ(slurp(path("out.prn")), std::string("R000000\0\x01\xff", 10));
  // The first job has left the queue by now, yet its id is not used again.
  EXPECT_EQ(start_doc(q, u"second"), 2u);
  ASSERT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);
}

// Holds the job still at two points so that its status can be read without a race: first with a
// paused queue, then with a printer that does not read.
TEST_F(SpoolerJobs, StatusAndPagesWhileQueuedPrintingAndDone) {
  FakePrinter printer(path("printer.sock"));
  printer.set_reading(false);
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));

  // Two pages of 2 MiB each: far more than the socket buffers hold, so the
  // despooler is still writing page 1 while the printer does not read.
  std::string page1(2 << 20, 'a'), page2(2 << 20, 'b');
  DWORD id = start_doc(q, u"Label");
  ASSERT_NE(id, 0u);
  JobView job{};
  ASSERT_TRUE(get_job(q, id, job));
  // Masking with both flags and comparing with one checks two things: spooling is set and printing
  // is not.
  EXPECT_EQ(job.status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTING), DWORD(JOB_STATUS_SPOOLING));
  for (const auto* page : {&page1, &page2}) {
    ASSERT_TRUE(StartPagePrinter(q));
    ASSERT_TRUE(write(q, *page));
    ASSERT_TRUE(EndPagePrinter(q));
  }
  ASSERT_TRUE(EndDocPrinter(q));
  ASSERT_TRUE(get_job(q, id, job));
  EXPECT_EQ(job.status, 0u);  // queued, held by the paused queue
  EXPECT_EQ(job.total_pages, 2u);
  EXPECT_EQ(job.pages_printed, 0u);
  EXPECT_EQ(job.document, u"Label");

  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  // The lambda fills job by reference, so after the wait it holds the snapshot in which printing
  // was first seen. The next check reads that same snapshot.
  EXPECT_TRUE(wait_until([&] { return get_job(q, id, job) && (job.status & JOB_STATUS_PRINTING); }));
  EXPECT_EQ(job.pages_printed, 0u);
  // From here the blocked write can go on. Were reading turned on before the checks above, the job
  // could finish before its printing state was seen.
  printer.set_reading(true);
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(printer.received(), page1 + page2);
  ClosePrinter(q);
}

// Cancels one job that is still waiting and one that is already being written, and checks that the
// third job still prints. The paused queue keeps the order fixed until all three are spooled.
TEST_F(SpoolerJobs, CancelQueuedAndPrintingJobs) {
  FakePrinter printer(path("printer.sock"));
  printer.set_reading(false);
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  std::vector<DWORD> ids;
  for (const char* body : {"first", "second", "third"}) {
    ids.push_back(start_doc(q, u"doc"));
    // the first job is big enough to stay printing while nobody reads
    ASSERT_TRUE(write(q, ids.size() == 1 ? std::string(4 << 20, 'x') : std::string(body)));
    ASSERT_TRUE(EndDocPrinter(q));
  }
  // The queue is still paused, so this job has sent nothing to the port. The list must shrink at
  // once, without a wait, and keep the order of the other two.
  ASSERT_TRUE(SetJobW(q, ids[1], 0, nullptr, JOB_CONTROL_CANCEL));
  auto left = jobs_of(q);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].id, ids[0]);
  EXPECT_EQ(left[1].id, ids[2]);

  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  JobView job{};
  ASSERT_TRUE(wait_until([&] { return get_job(q, ids[0], job) && (job.status & JOB_STATUS_PRINTING); }));
  // The delete must come before the printer starts to read. Otherwise the rest of the 4 MiB could
  // drain first and there would be no printing job left to cut off.
  ASSERT_TRUE(SetJobW(q, ids[0], 0, nullptr, JOB_CONTROL_DELETE));
  printer.set_reading(true);
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  std::string got = printer.received();
  EXPECT_EQ(got.find("second"), std::string::npos);
  EXPECT_LT(got.size(), size_t{4} << 20);  // the cancelled job was cut off
  // An empty queue means that the service is done with the jobs, not that the fake printer has
  // read the last bytes from its socket, hence a second wait.
  EXPECT_TRUE(wait_until([&] { return printer.received().ends_with("third"); }));
  // Only three jobs were started in this root, so 999 is an id that was not given out.
  EXPECT_FALSE(SetJobW(q, 999, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(q);
}

// The offline attribute keeps the job in the queue while the service is killed and started again.
// Clearing it later shows that the data survived as well as the job's entry in the list.
TEST_F(SpoolerJobs, QueuedJobSurvivesAServiceCrashAndPrintsWhenOnline) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1", PRINTER_ATTRIBUTE_WORK_OFFLINE);
  DWORD id = start_doc(q, u"kept");
  ASSERT_TRUE(StartPagePrinter(q));
  ASSERT_TRUE(write(q, "payload"));
  ASSERT_TRUE(EndPagePrinter(q));
  ASSERT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);

  // The client handle is closed before the kill. The checks below open a new one against the
  // restarted service.
  spooler_.kill_hard();
  std::string error;
  ASSERT_TRUE(spooler_.start(&error)) << error;

  std::u16string name = u"Q";
  ASSERT_TRUE(OpenPrinterW(name.data(), &q, nullptr));
  auto listed = jobs_of(q);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].id, id);
  EXPECT_EQ(listed[0].total_pages, 1u);
  EXPECT_EQ(listed[0].document, u"kept");
  // The port's file may be missing or may exist with no content. Both mean that the offline queue
  // has printed nothing.
  EXPECT_FALSE(std::filesystem::exists(path("out.prn")) && !slurp(path("out.prn")).empty());
  ClosePrinter(q);

  std::u16string admin_name = u"Q";
  // The handle is opened again with full access because changing a queue's attributes needs
  // administer rights, which the plain open above did not ask for.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(admin_name.data(), &q, &all));
  EXPECT_GT(start_doc(q, u"next"), id);  // ids keep counting after the restart
  // This job was started only to see its id. It is aborted so that the output file ends up with
  // the kept job's payload alone.
  ASSERT_TRUE(AbortPrinter(q));
  // The helper takes the bits to set first and the bits to clear second: here nothing is set and
  // the offline bit is cleared, which releases the job.
  ASSERT_TRUE(change_attributes(q, 0, PRINTER_ATTRIBUTE_WORK_OFFLINE));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(slurp(path("out.prn")), "payload");
  ClosePrinter(q);
}

// In direct mode the job goes to the port while the client is still writing. It therefore shows as
// printing from the start, before a byte is written, and does not pass through the spooling state.
TEST_F(SpoolerJobs, DirectPrintingWritesAtOnceAndShowsPrinting) {
  FakePrinter printer(path("printer.sock"));
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  ASSERT_TRUE(change_attributes(q, PRINTER_ATTRIBUTE_DIRECT, PRINTER_ATTRIBUTE_QUEUED));
  DWORD id = start_doc(q, u"direct");
  ASSERT_NE(id, 0u);
  JobView job{};
  ASSERT_TRUE(get_job(q, id, job));
  EXPECT_TRUE(job.status & JOB_STATUS_PRINTING);
  EXPECT_FALSE(job.status & JOB_STATUS_SPOOLING);
  ASSERT_TRUE(write(q, "C990000"));
  EXPECT_TRUE(wait_until([&] { return printer.received() == "C990000"; }));  // before the document ends
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  ClosePrinter(q);
}

// A document started with an output file name goes to that file. The queue's own port is a live
// fake printer, so a byte sent there by mistake would show up in received().
TEST_F(SpoolerJobs, OutputFileTakesTheJobInsteadOfThePort) {
  FakePrinter printer(path("printer.sock"));
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  std::u16string out = k72::to_utf16(path("label.prn"));
  ASSERT_NE(start_doc(q, u"to file", out.c_str()), 0u);
  ASSERT_TRUE(write(q, "PRN bytes"));
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(slurp(path("label.prn")), "PRN bytes");
  EXPECT_EQ(printer.received(), "");
  ClosePrinter(q);
}

// A forked child starts a document and exits without ending it. The service has to notice that its
// client is gone and drop the job, since no call from the child tells it so.
TEST_F(SpoolerJobs, ClientThatDiesMidDocumentLeavesNoJob) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  // Paused, so that nothing of the half job is printed while it spools.
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  pid_t child = fork();
  if (child == 0) {
    std::u16string name = u"Q";
    HANDLE h;
    // The child opens its own handle instead of using the inherited q, so the unfinished document
    // belongs to the child's connection. Exit code 1 lets the parent tell a failed open from a job
    // that was started.
    if (!OpenPrinterW(name.data(), &h, nullptr)) _exit(1);
    start_doc(h, u"half");
    write(h, "half a job");
    // _exit skips the exit handlers and destructors that the child copied from the parent, so it
    // neither runs the fixture's cleanup nor goes on with the tests.
    _exit(0);  // no EndDocPrinter, no ClosePrinter
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  // The half job is gone before the queue resumes. The whole job printed next proves that the
  // queue still works, and the exact file content proves that no part of the first one was kept.
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  ASSERT_NE(start_doc(q, u"whole"), 0u);
  ASSERT_TRUE(write(q, "whole"));
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(slurp(path("out.prn")), "whole");
  ClosePrinter(q);
}

}  // namespace

namespace {

// Pauses a single job rather than the queue. Both jobs are spooled under a paused queue, so the
// first can't print before its own pause is set.
TEST_F(SpoolerJobs, PausedJobLetsTheNextOnePass) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  DWORD first = start_doc(q, u"first");
  ASSERT_TRUE(write(q, "1"));
  ASSERT_TRUE(EndDocPrinter(q));
  DWORD second = start_doc(q, u"second");
  ASSERT_TRUE(write(q, "2"));
  ASSERT_TRUE(EndDocPrinter(q));
  ASSERT_TRUE(SetJobW(q, first, 0, nullptr, JOB_CONTROL_PAUSE));
  JobView job{};
  ASSERT_TRUE(get_job(q, first, job));
  EXPECT_EQ(job.status, DWORD(JOB_STATUS_PAUSED));
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  // The first job stays in the list, so an empty queue can't serve as the signal here. The test
  // asks for the second job's own status, which still answers once it has completed.
  EXPECT_TRUE(wait_until([&] { return get_job(q, second, job) && (job.status & JOB_STATUS_COMPLETE); }));
  EXPECT_EQ(slurp(path("out.prn")), "2");
  ASSERT_TRUE(SetJobW(q, first, 0, nullptr, JOB_CONTROL_RESUME));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  // The file port adds the later job after the earlier one's output, so "21" gives the order in
  // which they printed.
  EXPECT_EQ(slurp(path("out.prn")), "21");
  ClosePrinter(q);
}

TEST_F(SpoolerJobs, DeviceEndpointPassesEveryByteThroughATerminal) {
  // A pseudo-terminal stands in for a printer's character device; its line
  // discipline must not touch the job's bytes.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname gives the path of the terminal's other end. The service opens that as the device while
  // the test plays the printer on the master side.
  add_port("USB001", "device", ptsname(master));
  HANDLE q = add_printer(u"Q", u"USB001");
  std::string bytes;
  // All 256 byte values are sent, so a translation or a control character that is swallowed shows
  // up as a difference.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // These are bytes that a terminal in its usual mode changes or acts on, such as newline,
  // interrupt and flow control. With them the job is 256 + 8 = 264 bytes long.
  bytes += "\r\n\n\x03\x04\x11\x13\x7f";
  ASSERT_NE(start_doc(q, u"binary"), 0u);
  ASSERT_TRUE(write(q, bytes));
  ASSERT_TRUE(EndDocPrinter(q));
  std::string got;
  ASSERT_TRUE(wait_until([&] {
    char buf[512];
    pollfd p{master, POLLIN, 0};
    // The short poll keeps read from blocking when nothing has arrived, so wait_until can still
    // reach its time limit. The data may come in several pieces, which got collects across calls.
    if (::poll(&p, 1, 10) > 0) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    // The test is >= and not ==, so that added bytes, such as a carriage return before a newline,
    // end the wait and fail the comparison below with the content shown.
    return got.size() >= bytes.size();
  }));
  EXPECT_EQ(got, bytes);
  // And what the printer sends back reaches ReadPrinter unchanged.
  std::u16string port_name = u"USB001, Port";
  HANDLE port;
  // The name with ", Port" opens the port itself instead of a queue, which gives the test a handle
  // for reading the printer's replies.
  ASSERT_TRUE(OpenPrinterW(port_name.data(), &port, nullptr));
  ASSERT_EQ(::write(master, "\x00\r\n\x7f", 4), 4);
  char reply[16];
  DWORD n = 0;
  std::string back;
  ASSERT_TRUE(wait_until([&] {
    // Only the n bytes reported by a successful read are added. A failed or short read just leads
    // to another try until 4 bytes are there.
    if (ReadPrinter(port, reply, sizeof reply, &n)) back.append(reply, n);
    return back.size() >= 4;
  }));
  EXPECT_EQ(back, std::string("\x00\r\n\x7f", 4));
  ClosePrinter(port);
  ClosePrinter(q);
  ::close(master);
}

}  // namespace

namespace {

// A finished job leaves the queue's list at once, but GetJob still tells how
// it ended: printed, or deleted (cancelled while queued or while printing).
TEST_F(SpoolerJobs, FinishedJobsAnswerGetJobWithHowTheyEnded) {
  FakePrinter printer(path("printer.sock"));
  printer.set_reading(false);
  add_port("USB001", "socket", path("printer.sock"));
  add_port("FILE1", "file", path("other.prn"));
  HANDLE q = add_printer(u"Q", u"USB001");
  // A second queue on a port of its own, used at the end to ask for a job that belongs to the
  // first queue.
  HANDLE other = add_printer(u"Other", u"FILE1");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  DWORD big = start_doc(q, u"big");
  ASSERT_TRUE(write(q, std::string(4 << 20, 'x')));  // stays printing while nobody reads
  ASSERT_TRUE(EndDocPrinter(q));
  DWORD queued = start_doc(q, u"queued");
  ASSERT_TRUE(EndDocPrinter(q));
  DWORD printed = start_doc(q, u"printed");
  ASSERT_TRUE(StartPagePrinter(q));
  ASSERT_TRUE(write(q, "page"));
  ASSERT_TRUE(EndPagePrinter(q));
  ASSERT_TRUE(EndDocPrinter(q));
  // This job is cancelled before the queue resumes, and the big one after it has begun to print.
  // The two ways of being deleted must give the same final status.
  ASSERT_TRUE(SetJobW(q, queued, 0, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  JobView job{};
  ASSERT_TRUE(wait_until([&] { return get_job(q, big, job) && (job.status & JOB_STATUS_PRINTING); }));
  ASSERT_TRUE(SetJobW(q, big, 0, nullptr, JOB_CONTROL_DELETE));
  printer.set_reading(true);
  ASSERT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));

  // The statuses are compared whole and not by mask, so a leftover flag such as printing or
  // spooling fails the check.
  struct Case {
    DWORD id;
    DWORD status;
  } cases[] = {{big, JOB_STATUS_DELETED}, {queued, JOB_STATUS_DELETED},
               {printed, JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE}};
  for (const Case& c : cases) {
    ASSERT_TRUE(get_job(q, c.id, job)) << c.id;
    EXPECT_EQ(job.id, c.id);
    EXPECT_EQ(job.status, c.status) << c.id;
  }
  ASSERT_TRUE(get_job(q, printed, job));
  EXPECT_EQ(job.document, u"printed");
  EXPECT_EQ(job.total_pages, 1u);
  EXPECT_EQ(job.pages_printed, 1u);
  EXPECT_TRUE(wait_until([&] { return printer.received().ends_with("page"); }));
  // Only the job's own queue answers for it, and a finished job takes no
  // more controls.
  EXPECT_FALSE(get_job(other, printed, job));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetJobW(q, printed, 0, nullptr, JOB_CONTROL_RESTART));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(other);
  ClosePrinter(q);
}

// The service keeps a limited number of finished jobs. The ids must also still be within the time
// for which a finished job is remembered, or the later checks would fail for another reason.
TEST_F(SpoolerJobs, OnlyTheLastFinishedJobsAreRemembered) {
  constexpr int kKept = 64;
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  std::vector<DWORD> ids;
  // The <= is deliberate: i runs from 0 to 64, which makes 65 jobs, one more than is kept. The
  // oldest must be forgotten and the other 64 must still answer.
  for (int i = 0; i <= kKept; ++i) {
    ids.push_back(start_doc(q, u"one of many"));
    ASSERT_TRUE(write(q, "x"));
    ASSERT_TRUE(EndDocPrinter(q));
  }
  ASSERT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  JobView job{};
  EXPECT_FALSE(get_job(q, ids.front(), job));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  for (size_t i = 1; i < ids.size(); ++i) {
    ASSERT_TRUE(get_job(q, ids[i], job)) << i;
    EXPECT_EQ(job.status, DWORD(JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE));
  }
  ClosePrinter(q);
}

// The service on a fast clock: a minute of platform time passes in 1.2 s.
TEST_F(SpoolerJobs, JobIdsNeverComeBackAfterAFullDiskAndARestart) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  // Uses up id 1 while the disk still works, so that there is an earlier id which must not come
  // back.
  ASSERT_EQ(start_doc(q, u"one"), 1u);
  ASSERT_TRUE(EndDocPrinter(q));
  // The next id's file goes to a device that is always full.
  std::filesystem::create_symlink("/dev/full", root_.path() / "spool" / "next-id.tmp");
  DWORD second = start_doc(q, u"two");
  if (second) {
    ASSERT_TRUE(EndDocPrinter(q));  // kept elsewhere, or refused with a clear error
  }
  // Two results are accepted: the job gets id 2 although the file could not be written, or it is
  // refused with the disk-full error.
  EXPECT_TRUE(second == 2u || GetLastError() == ERROR_DISK_FULL) << second;
  ClosePrinter(q);
  restart();
  q = nullptr;
  std::u16string name = u"Q";
  ASSERT_TRUE(OpenPrinterW(name.data(), &q, nullptr));
  // If the second job was refused, second is 0 and the new id must be above 1. If it got id 2, the
  // new one must be at least 3.
  EXPECT_GT(start_doc(q, u"three"), std::max<DWORD>(second, 1u));
  ASSERT_TRUE(EndDocPrinter(q));
  // Had the link been renamed into place, the id file would now point at the full device and
  // saving ids would go on failing.
  EXPECT_FALSE(std::filesystem::is_symlink(root_.path() / "spool" / "next-id"));
  ClosePrinter(q);
}

// Kills the service in the middle of a job and checks that the restart neither prints the job
// again by itself nor loses it. The job waits in an error state until it is restarted by command.
TEST_F(SpoolerJobs, AJobCutOffByAKilledServiceWaitsForItsUserInsteadOfPrintingAgain) {
  FakePrinter printer(path("printer.sock"));
  printer.set_reading(false);  // takes only what the socket holds
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  // The first page is small (8 + 1000 bytes) and fits in the socket buffers. The second, over 4
  // MiB, does not, so the kill falls after page 1 and inside page 2.
  const std::string page1 = "PAGE-ONE" + std::string(1000, 'a'), page2 = "PAGE-TWO" + std::string(4 << 20, 'b');
  DWORD id = start_doc(q, u"two discs");
  for (const auto* page : {&page1, &page2}) {
    ASSERT_TRUE(StartPagePrinter(q));
    ASSERT_TRUE(write(q, *page));
    ASSERT_TRUE(EndPagePrinter(q));
  }
  ASSERT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);
  // Killed once part of the job has reached the printer.
  const auto job_file = root_.path() / "spool" / (std::to_string(id) + ".job");
  // Reads the job's file on disk instead of asking the service, because the restarted service has
  // only what was saved there to go by.
  ASSERT_TRUE(wait_until([&] { return slurp(job_file.string()).find("state=printing") != std::string::npos; }));
  spooler_.kill_hard();
  // Reading is turned on before the restart, so that a job wrongly sent again would reach the
  // printer and be counted below.
  printer.set_reading(true);
  std::string error;
  ASSERT_TRUE(spooler_.start(&error)) << error;
  std::u16string name = u"Q";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name.data(), &q, &all));
  // A fixed sleep, as there is no event to wait for when the point is that nothing more is sent.
  // It also gives the printer time to take in what the socket still held.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string first = printer.received();
  EXPECT_LT(first.size(), page1.size() + page2.size());  // cut off, and not sent again
  // rfind looks for the last match, so position 0 means both that the data starts with page 1 and
  // that page 1 was not sent a second time.
  EXPECT_EQ(first.rfind("PAGE-ONE"), 0u);
  JobView job{};
  ASSERT_TRUE(get_job(q, id, job));
  EXPECT_TRUE(job.status & JOB_STATUS_ERROR);
  DWORD needed = 0;
  // The first call has no buffer and only learns the size needed. The extra byte in the vector
  // keeps it from being empty if that size comes back as 0.
  GetJobW(q, id, 1, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed + 1);
  ASSERT_TRUE(GetJobW(q, id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed));
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
  ASSERT_NE(info->pStatus, nullptr);
  EXPECT_EQ(std::u16string(info->pStatus).rfind(u"interrupted after page ", 0), 0u) << k72::to_utf8(info->pStatus);
  // k72ctl shows why it waits; its user restarts it and it prints once more, whole.
  auto listed = k72test::run("k72ctl", "jobs Q");
  EXPECT_NE(listed.out.find("\terror\t1/2\tinterrupted after page 1 "), std::string::npos) << listed.out;
  ASSERT_EQ(k72test::run("k72ctl", "restart " + std::to_string(id)).status, 0);
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  // The restart sends the job from its first page, not from where it was cut off, so the printer
  // ends up with the partial data followed by both full pages.
  EXPECT_EQ(printer.received(), first + page1 + page2);
  ClosePrinter(q);
}

// Runs the service with time scaled by 0.02, so 60 s of platform time take 60 * 0.02 = 1.2 s. The
// variable is set before the base SetUp so that a service started there inherits it, and is
// removed afterwards so that later tests in this process keep normal time.
class SpoolerJobsFastClock : public SpoolerFixture {
 protected:
  void SetUp() override {
    setenv("K72_TIME_SCALE", "0.02", 1);
    SpoolerFixture::SetUp();
  }
  void TearDown() override { unsetenv("K72_TIME_SCALE"); }
};

TEST_F(SpoolerJobsFastClock, FinishedJobIsForgottenAfterAMinute) {
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  DWORD id = start_doc(q, u"brief");
  ASSERT_TRUE(write(q, "x"));
  ASSERT_TRUE(EndDocPrinter(q));
  JobView job{};
  ASSERT_TRUE(wait_until([&] { return get_job(q, id, job) && (job.status & JOB_STATUS_COMPLETE); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // 15 s of platform time
  EXPECT_TRUE(get_job(q, id, job));
  // The job should be gone about 1.2 s after it finished. The limit of 5 s leaves room for a slow
  // machine.
  EXPECT_TRUE(wait_until([&] { return !get_job(q, id, job); }, std::chrono::seconds(5)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(q);
}

}  // namespace
