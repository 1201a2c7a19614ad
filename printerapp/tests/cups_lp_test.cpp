// CUPS in front of the printer application, as a desktop has it: a
// private cupsd (its own configuration, folders and port), a queue made
// with "lpadmin -m everywhere" and jobs sent with lp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "test_images.h"

namespace fs = std::filesystem;
using namespace k72apptest;

namespace {

// The exit status is dropped, so callers judge a command by its text, error output included. It is
// empty when the shell cannot be started.
std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// cupsd in the foreground with everything below one folder. The folder is
// open to all users (mode 0755): started as root, cupsd runs its filters
// as the lp user.
class Cupsd {
 public:
  // cupsd is stopped and reaped before its folder goes, so it cannot write there during the
  // removal. After a failed mkdtemp dir_ is empty and nothing is removed.
  ~Cupsd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Also points CUPS_SERVER of the whole test process at this cupsd; the lp, lpadmin and lpstat
  // commands run later inherit it and so never reach the system's own CUPS.
  bool start(std::string* error) {
    char tmpl[] = "/tmp/k72-cupsd-XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir_ = tmpl;
    // mkdtemp creates the folder with mode 0700, which would shut out the filters. The folders
    // below get their mode explicitly too, since the umask may have narrowed it.
    chmod(tmpl, 0755);
    for (const char* d : {"spool", "cache", "state", "tmp", "log"}) {
      fs::create_directories(dir_ / d);
      chmod((dir_ / d).c_str(), 0755);
    }
    port_ = free_port();
    // Without authentication lpadmin works with no password prompt, and abort-job ends a failing
    // job instead of retrying it or stopping the queue. The temporary stream closes at the end of
    // the statement, so the file is complete before cupsd reads it.
    std::ofstream(dir_ / "cupsd.conf") << "Listen 127.0.0.1:" << port_ << "\n"
                                       << "LogLevel info\nBrowsing Off\nWebInterface No\n"
                                          "DefaultAuthType None\nErrorPolicy abort-job\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                          "</Policy>\n";
    std::ofstream(dir_ / "cups-files.conf") << "ServerRoot " << dir_.string() << "\nRequestRoot "
                                            << (dir_ / "spool").string() << "\nCacheDir "
                                            << (dir_ / "cache").string() << "\nStateDir "
                                            << (dir_ / "state").string() << "\nTempDir " << (dir_ / "tmp").string()
                                            << "\nErrorLog " << (dir_ / "log/error_log").string() << "\nAccessLog "
                                            << (dir_ / "log/access_log").string() << "\nPageLog "
                                            << (dir_ / "log/page_log").string() << "\n";
    pid_ = fork();
    if (pid_ == 0) {
      const std::string conf = (dir_ / "cupsd.conf").string(), files = (dir_ / "cups-files.conf").string();
      // -f keeps cupsd from detaching, so pid_ is the daemon itself and the destructor can signal
      // and reap it.
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    for (int i = 0; i < 200; ++i) {
      // lpstat says "scheduler is running" or "scheduler is not running"; two calls in a row must
      // agree before the server counts as up.
      if (shell("lpstat -r").find("is running") != std::string::npos &&
          shell("lpstat -r").find("not") == std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "cupsd does not answer: " + shell("cat " + (dir_ / "log/error_log").string());
    return false;
  }

  // The cupsd job id of an lp answer ("request id is K72-3 (1 file(s))").
  static std::string job_of(const std::string& lp_out) {
    // 14 is the length of the searched text. In "request id is K72-3 (1 file(s))" the id starts at
    // 14 and the next space is at 19, which leaves the 5 characters "K72-3".
    const auto at = lp_out.find("request id is ");
    if (at == std::string::npos) return {};
    const auto end = lp_out.find(' ', at + 14);
    return lp_out.substr(at + 14, end - at - 14);
  }

  // Waits until cupsd lists the job as completed.
  bool completed(const std::string& job, int seconds = 60) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      // The space after the id keeps K72-1 from matching K72-10. This list also holds cancelled
      // and aborted jobs, so the test counts the emulator's prints as well.
      if (shell("lpstat -W completed -o").find(job + " ") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// More than n prints also satisfy it; a test that needs an exact number checks print_count()
// afterwards.
bool wait_prints(const PrinterRoot& root, size_t n, int seconds = 60) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (root.print_count() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The emulator's prints add up over the steps: 1 after the PDF, 4 after three copies, 5 after the
// small disc. The objects are destroyed in reverse order, so cupsd ends before the application and
// the application before the spooler and emulator.
TEST(CupsLp, EverywhereQueuePrintsPdfCopiesAndTheSmallDisc) {
  for (const char* p : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/bin/lp", "/usr/lib/cups/filter/pdftopdf"})
    if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed (cups, cups-filters)";
  PrinterRoot root;
  std::string error;
  ASSERT_TRUE(root.start(&error)) << error;
  AppProcess app(root.path());
  ASSERT_TRUE(app.start(&error)) << error;
  ASSERT_EQ(app.run("autoadd").status, 0);
  Cupsd cupsd;
  ASSERT_TRUE(cupsd.start(&error)) << error;
  // "everywhere" builds the queue from the printer's own IPP attributes, so the application must
  // already be serving K72, which autoadd saw to. The -E after -p enables the queue and lets it
  // accept jobs.
  const std::string added = shell("lpadmin -p K72 -v " + app.printer_uri(PrinterRoot::kQueue) + " -m everywhere -E");
  ASSERT_NE(shell("lpstat -p K72").find("enabled"), std::string::npos) << added;

  ASSERT_TRUE(write_pdf(root.path() / "label.pdf", 1, 120));
  std::string job = Cupsd::job_of(shell("lp -d K72 " + (root.path() / "label.pdf").string()));
  ASSERT_FALSE(job.empty());
  EXPECT_TRUE(cupsd.completed(job));
  EXPECT_TRUE(wait_prints(root, 1));

  // Three copies: three discs from one image transfer.
  ASSERT_TRUE(k72print_test::write_png(root.path() / "photo.png", 200, 200, k72print_test::pattern_bgr(200, 200)));
  // Taken after the PDF job, so the difference below belongs to the photo alone: prints grow by
  // three, this command by one.
  const size_t images = root.commands("S010004");
  job = Cupsd::job_of(shell("lp -d K72 -n 3 " + (root.path() / "photo.png").string()));
  ASSERT_FALSE(job.empty());
  EXPECT_TRUE(cupsd.completed(job));
  EXPECT_TRUE(wait_prints(root, 4));
  EXPECT_EQ(root.print_count(), 4u);
  EXPECT_EQ(root.commands("S010004"), images + 1);
  // One for each of the two jobs so far, although four discs were printed.
  EXPECT_EQ(root.commands("M009999"), 2u);

  // 80 mm discs loaded: -o media=80x80mm prints one.
  fs::path scenario = root.path() / "8cm.json";
  std::ofstream(scenario) << R"({"printer": {"medium": "8cm"}})";
  ASSERT_TRUE(root.restart_emulator(scenario, &error)) << error;
  std::optional<PrinterState> s;
  // The application notices the new disc only after a while, and a job whose size differs from the
  // disc it knows is aborted, so lp waits up to about 20 s for media-ready to change.
  for (int i = 0; i < 200; ++i) {
    s = printer_state(app.port(), PrinterRoot::kQueue);
    if (s && s->media_ready == std::vector<std::string>{"om_disc-80mm_80x80mm"}) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(s && s->media_ready == std::vector<std::string>{"om_disc-80mm_80x80mm"});
  job = Cupsd::job_of(shell("lp -d K72 -o media=80x80mm " + (root.path() / "label.pdf").string()));
  ASSERT_FALSE(job.empty());
  EXPECT_TRUE(cupsd.completed(job));
  EXPECT_TRUE(wait_prints(root, 5));
  std::ifstream log(app.log());
  // The count of prints cannot tell the disc size; the application's log can.
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("1 copies, 80 mm discs"), std::string::npos);
}

}  // namespace
