// A plain user of the machine (a second uid) against a service run by root:
// what it may not read, write or hold of the service and its files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "k72/strings.h"

#include "k72/spool_protocol.h"
#include "spooler_test_util.h"
#include "win/winreg.h"

using namespace spooltest;

namespace {

constexpr uid_t kPlainUser = 65534;

// Starts body in a child that has become uid (root stays root).
pid_t spawn_as(uid_t uid, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(100);
    ::_exit(body());
  }
  return child;
}

// The child's result.
int result_of(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Runs body in a child that has become the plain user; its result.
int as_plain_user(const std::function<int()>& body) { return result_of(spawn_as(kPlainUser, body)); }

// A setting of the service (a DWORD of the Print key), read when it starts.
void set_service_setting(const char16_t* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

int connect_to(const std::filesystem::path& sock) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

size_t open_descriptors(pid_t pid) {
  std::error_code ec;
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) ++n;
  return n;
}

// Resident kilobytes of a process.
long resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A job's status text (pStatus of JOB_INFO_1W), empty without one.
std::u16string status_text(HANDLE q, DWORD id) {
  DWORD needed = 0;
  GetJobW(q, id, 1, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed + 1);
  if (!GetJobW(q, id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) return u"(no job)";
  auto* j = reinterpret_cast<JOB_INFO_1W*>(buf.data());
  return j->pStatus ? j->pStatus : u"";
}

HANDLE open_as_admin(std::u16string name) {
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(name.data(), &h, &all) ? h : nullptr;
}

class SpoolerPlainUser : public SpoolerFixture {
 protected:
  // A file in a folder only root may enter, which the plain user would like written.
  std::filesystem::path root_only_file() {
    vault_ = root_.path().parent_path() / (root_.path().filename().string() + "-vault");
    std::filesystem::create_directory(vault_);
    ::chmod(vault_.c_str(), 0700);
    std::ofstream(vault_ / "victim") << "root's own\n";
    return vault_ / "victim";
  }
  void TearDown() override {
    std::error_code ec;
    if (!vault_.empty()) std::filesystem::remove_all(vault_, ec);
  }
  std::filesystem::path vault_;
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    root_.set_shared(true);  // the plain user may reach the service on purpose
    SpoolerFixture::SetUp();
  }
  std::filesystem::path socket() const { return root_.path() / "run" / "spooler.sock"; }
};

TEST_F(SpoolerPlainUser, PassedDescriptorsAreNotKept) {
  const size_t before = open_descriptors(spooler_.pid());
  // Many pings, each carrying three descriptors it has no use for, and
  // a StartDoc without a queue that carries two.
  EXPECT_EQ(as_plain_user([&] {
              int fd = connect_to(socket());
              if (fd < 0) return 1;
              int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
              for (int i = 0; i < 300; ++i) {
                k72::spool::Writer ping;
                ping.u32(static_cast<uint32_t>(i % 2 ? k72::spool::Op::kPing : k72::spool::Op::kStartDoc));
                // Three descriptors beside the frame's head.
                uint8_t head[4] = {static_cast<uint8_t>(ping.bytes().size()), 0, 0, 0};
                iovec iov{head, sizeof head};
                alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
                msghdr msg{};
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                cmsghdr* c = CMSG_FIRSTHDR(&msg);
                c->cmsg_level = SOL_SOCKET;
                c->cmsg_type = SCM_RIGHTS;
                c->cmsg_len = CMSG_LEN(3 * sizeof(int));
                int fds[3] = {null, null, null};
                std::memcpy(CMSG_DATA(c), fds, sizeof fds);
                if (::sendmsg(fd, &msg, MSG_NOSIGNAL) != sizeof head) return 2;
                if (::send(fd, ping.bytes().data(), ping.bytes().size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(ping.bytes().size()))
                  return 3;
                std::vector<uint8_t> reply;
                if (!k72::spool::recv_frame(fd, reply)) return 4;
              }
              ::close(fd);
              return 0;
            }),
            0);
  EXPECT_TRUE(wait_until([&] { return open_descriptors(spooler_.pid()) <= before + 4; }))
      << open_descriptors(spooler_.pid()) - before << " descriptors more than before";
}

TEST_F(SpoolerPlainUser, HeadersAloneHoldNoMemoryAndConnectionsAreCapped) {
  const long rss_before = resident_kb(spooler_.pid());
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    if (::setgid(kPlainUser) != 0 || ::setuid(kPlainUser) != 0) ::_exit(100);
    // Connections that each announce the largest frame and send 8 bytes
    // of it, and more connections than one user may hold.
    std::vector<int> held;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
      int fd = connect_to(socket());
      if (fd < 0) {
        ++refused;
        continue;
      }
      uint32_t n = k72::spool::kMaxFrame;
      uint8_t head[12] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24), 1, 2, 3, 4, 5, 6, 7, 8};
      if (::send(fd, head, sizeof head, MSG_NOSIGNAL) != sizeof head) ++refused;
      held.push_back(fd);
    }
    // The service drops the ones beyond the user's share.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int fd : held) {
      pollfd p{fd, POLLIN, 0};
      char c;
      // Closed by the service: end of stream, or reset as it left our bytes unread.
      if (::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0 && errno != EAGAIN) ++refused;
    }
    char r = static_cast<char>(refused > 0 ? 1 : 0);
    [[maybe_unused]] auto w = ::write(ready[1], &r, 1);
    char c;
    [[maybe_unused]] auto k = ::read(release[0], &c, 1);  // holds them until the parent is done
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char refused = 0;
  ASSERT_EQ(::read(ready[0], &refused, 1), 1);
  EXPECT_EQ(refused, 1) << "every connection beyond the user's share was kept";
  // The service stays small and answers its administrator at once.
  EXPECT_LT(resident_kb(spooler_.pid()) - rss_before, 64 * 1024);
  auto t0 = std::chrono::steady_clock::now();
  std::vector<k72::spooler::Port> ports;
  EXPECT_EQ(k72::spooler::list_ports(ports), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  ::close(release[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
}

TEST_F(SpoolerPlainUser, TheRegistryIsNotReadableByOtherUsers) {
  // The service wrote the registry (the default driver); root writes its own hive.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Secret", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const BYTE mark[] = {'r', 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, u"who", 0, REG_BINARY, mark, 4), ERROR_SUCCESS);
  RegCloseKey(key);
  for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root_.path() / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_EQ(as_plain_user([] {
              HKEY k = nullptr;
              return RegOpenKeyExW(HKEY_USERS, u"0\\Software\\Secret", 0, KEY_READ, &k) == ERROR_SUCCESS ? 1 : 0;
            }),
            0);
}

TEST_F(SpoolerPlainUser, ARootOfAnotherUserIsServedOnlyWhenAskedAndItsSpoolIsNotTrusted) {
  // A file only root may touch, which the user wants written.
  const auto victim = root_only_file();
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  ClosePrinter(q);
  ASSERT_TRUE(spooler_.stop());
  ASSERT_EQ(::chown(root_.path().c_str(), kPlainUser, kPlainUser), 0);
  // Refused unless asked for.
  std::string error;
  EXPECT_FALSE(spooler_.start(&error));
  spooler_.set_options({"--allow-foreign-root"});
  ASSERT_TRUE(spooler_.start(&error)) << error;

  // A job file the service did not write, naming root and the victim, and
  // the next spool file already a link to the victim.
  const auto spool = root_.path() / "spool";
  std::ofstream(spool / "40.job") << "id=40\nprinter=Q\ndocument=forged\nuser=root\nmachine=localhost\n"
                                     "datatype=RAW\nuid=0\noutput="
                                  << victim.string() << "\nsubmitted=1\nsize=5\npages=0\npage_ends=\n"
                                  << "state=queued\npaused=0\n";
  std::ofstream(spool / "40.spl") << "owned";
  ASSERT_EQ(::chown((spool / "40.job").c_str(), kPlainUser, kPlainUser), 0);
  ASSERT_EQ(::chown((spool / "40.spl").c_str(), kPlainUser, kPlainUser), 0);
  for (const char* next : {"1.spl", "2.spl"}) std::filesystem::create_symlink(victim, spool / next);
  restart();
  q = open_as_admin(u"Q");
  ASSERT_NE(q, nullptr);
  for (auto& job : jobs_of(q)) EXPECT_NE(job.document, u"forged");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  DWORD id = start_doc(q, u"mine");
  EXPECT_NE(id, 0u);
  ASSERT_TRUE(write(q, "the user's bytes"));
  ASSERT_TRUE(EndDocPrinter(q));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(slurp(victim), "root's own\n");

  // The user swaps the spool folder for one of their own: the service
  // does not start on it.
  ClosePrinter(q);
  ASSERT_TRUE(spooler_.stop());
  EXPECT_EQ(as_plain_user([&] {
              std::error_code ec;
              std::filesystem::rename(spool, root_.path() / "spool.old", ec);
              if (ec || !std::filesystem::create_directory(spool, ec)) return 1;
              std::ofstream(spool / "41.job") << "id=41\nprinter=Q\nuid=0\noutput=" << victim.string()
                                              << "\nsubmitted=1\npages=0\nstate=queued\n";
              std::ofstream(spool / "41.spl") << "owned";
              return 0;
            }),
            0);
  EXPECT_FALSE(spooler_.start(&error));
  EXPECT_EQ(slurp(victim), "root's own\n");
}

TEST_F(SpoolerPlainUser, AnOutputFileIsNeverReopenedByItsNameAfterARestart) {
  const auto victim = root_only_file();
  // Root prints into a file in a folder the plain user owns.
  const auto folder = root_.path() / "users-folder";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), kPlainUser, kPlainUser), 0);
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));
  const auto output = folder / "label.prn";
  DWORD id = start_doc(q, u"to a file", k72::to_utf16(output.string()).c_str());
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(write(q, "root's print"));
  ASSERT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);
  spooler_.kill_hard();
  // Meanwhile the user puts a link where the file was.
  EXPECT_EQ(as_plain_user([&] {
              std::error_code ec;
              std::filesystem::remove(output, ec);
              std::filesystem::create_symlink(victim, output, ec);
              return ec ? 1 : 0;
            }),
            0);
  std::string error;
  ASSERT_TRUE(spooler_.start(&error)) << error;
  q = open_as_admin(u"Q");
  ASSERT_NE(q, nullptr);
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_RESUME));
  // The job fails with its reason and stays until it is cancelled.
  JobView job{};
  EXPECT_TRUE(wait_until([&] { return get_job(q, id, job) && (job.status & JOB_STATUS_ERROR); }));
  EXPECT_NE(status_text(q, id).find(u"not reopened after a restart"), std::u16string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(slurp(victim), "root's own\n");
  EXPECT_TRUE(SetJobW(q, id, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  ClosePrinter(q);
}

TEST_F(SpoolerPlainUser, OnlyTheUserWhoseDocumentHoldsThePortReadsItsReplies) {
  FakePrinter printer(path("printer.sock"), [](const std::string&) { return std::string("REPLY"); });
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  // Root's document holds the port (still spooling, its command answered).
  DWORD root_job = start_doc(q, u"root's exchange");
  ASSERT_NE(root_job, 0u);
  ASSERT_TRUE(write(q, "R000000"));
  JobView job{};
  ASSERT_TRUE(wait_until([&] { return get_job(q, root_job, job) && (job.status & JOB_STATUS_PRINTING); }));
  auto read_port = [](std::string* got) {
    std::u16string name = u"Q, Port";
    HANDLE port = nullptr;
    if (!OpenPrinterW(name.data(), &port, nullptr)) return DWORD(1000 + GetLastError());
    char buf[64];
    DWORD n = 0;
    BOOL ok = ReadPrinter(port, buf, sizeof buf, &n);
    DWORD err = ok ? 0 : GetLastError();
    if (ok && got) got->assign(buf, n);
    ClosePrinter(port);
    return err;
  };
  EXPECT_EQ(as_plain_user([&] { return read_port(nullptr) == ERROR_ACCESS_DENIED ? 0 : 1; }), 0);
  std::string mine;
  EXPECT_EQ(read_port(&mine), 0u);  // the administrator may
  EXPECT_EQ(mine, "REPLY");
  ASSERT_TRUE(EndDocPrinter(q));
  ASSERT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));

  // The plain user's own document: its replies are theirs.
  EXPECT_EQ(as_plain_user([&] {
              std::u16string name = u"Q";
              HANDLE h = nullptr;
              if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
              DWORD id = start_doc(h, u"user's exchange");
              if (!id || !write(h, "R000000")) return 2;
              JobView j{};
              if (!wait_until([&] { return get_job(h, id, j) && (j.status & JOB_STATUS_PRINTING); })) return 3;
              std::string got;
              if (read_port(&got) != 0 || got != "REPLY") return 4;
              EndDocPrinter(h);
              ClosePrinter(h);
              return 0;
            }),
            0);
  // And with the port idle nobody but an administrator reads it.
  EXPECT_TRUE(wait_until([&] { return jobs_of(q).empty(); }));
  EXPECT_EQ(as_plain_user([&] { return read_port(nullptr) == ERROR_ACCESS_DENIED ? 0 : 1; }), 0);
  ClosePrinter(q);
}

TEST_F(SpoolerPlainUser, FiftyJobsOfThreeUsersPrintOnceAndInOrder) {
  FakePrinter printer(path("printer.sock"));
  add_port("USB001", "socket", path("printer.sock"));
  HANDLE q = add_printer(u"Q", u"USB001");
  ClosePrinter(q);
  // Each user's process submits its jobs from several threads at once; a
  // job's data names its id.
  auto submit = [&](int jobs) {
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < jobs; ++t)
      threads.emplace_back([&] {
        std::u16string name = u"Q";
        HANDLE h = nullptr;
        if (!OpenPrinterW(name.data(), &h, nullptr)) return void(++failed);
        DWORD id = start_doc(h, u"load");
        if (!id || !StartPagePrinter(h) || !write(h, "<" + std::to_string(id) + ">") || !EndPagePrinter(h) ||
            !EndDocPrinter(h))
          ++failed;
        ClosePrinter(h);
      });
    for (auto& t : threads) t.join();
    return failed.load();
  };
  std::vector<pid_t> users;
  for (uid_t uid : {uid_t(0), kPlainUser, uid_t(kPlainUser - 1)}) {
    pid_t child = ::fork();
    if (child == 0) {
      if (uid && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(100);
      ::_exit(submit(uid == 0 ? 16 : 17));
    }
    users.push_back(child);
  }
  for (pid_t child : users) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::string want;
  for (int id = 1; id <= 50; ++id) want += "<" + std::to_string(id) + ">";
  EXPECT_TRUE(wait_until([&] { return printer.received().size() >= want.size(); }, std::chrono::seconds(30)));
  EXPECT_EQ(printer.received(), want);
}

TEST_F(SpoolerPlainUser, AnIdleDocumentIsCancelledAndFreesThePrinterButASlowWriterIsNot) {
  // 30 s of platform time: 0.6 s here.
  set_service_setting(u"DocumentIdleTimeout", 30);
  ::setenv("K72_TIME_SCALE", "0.02", 1);
  restart();
  ::unsetenv("K72_TIME_SCALE");
  FakePrinter printer(path("printer.sock"));
  add_port("USB001", "socket", path("printer.sock"));
  struct Case {
    const char* what;
    DWORD attributes;
    uid_t holder, next;  // whose document goes idle, whose job waits for the printer
  } cases[] = {
      {"a plain user's spooled document", 0, kPlainUser, 0},
      {"a plain user's document on a direct queue", PRINTER_ATTRIBUTE_DIRECT, kPlainUser, 0},
      {"an administrator's spooled document", 0, 0, kPlainUser},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string queue = u"Q" + k72::to_utf16(std::to_string(n++));
    ClosePrinter(add_printer(queue, u"USB001", c.attributes));
    const size_t before = printer.received().size();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = spawn_as(c.holder, [&] {
      ::close(ready[0]);
      std::u16string name = queue;
      HANDLE h = nullptr;
      if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
      // Slow but writing: a piece every third of the limit, for longer
      // than the limit.
      if (!start_doc(h, u"slow")) return 2;
      for (int i = 0; i < 5; ++i) {
        if (!write(h, "s" + std::to_string(i))) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      if (!EndDocPrinter(h)) return 4;
      // Then a document that stops writing while it holds the printer.
      DWORD id = start_doc(h, u"idle");
      if (!id || !write(h, "held")) return 5;
      [[maybe_unused]] auto w = ::write(ready[1], "r", 1);
      if (!wait_until([&] {
            auto jobs = jobs_of(h);
            return std::none_of(jobs.begin(), jobs.end(), [&](const JobView& j) { return j.id == id; });
          }))
        return 6;
      JobView gone{};
      if (!get_job(h, id, gone) || !(gone.status & JOB_STATUS_DELETED)) return 7;
      if (status_text(h, id).find(u"wrote nothing for 30 s") == std::u16string::npos) return 8;
      DWORD written = 0;
      char late[] = "late";
      if (WritePrinter(h, late, 4, &written) || GetLastError() != ERROR_PRINT_CANCELLED) return 9;
      EndDocPrinter(h);
      ClosePrinter(h);
      return 0;
    });
    ::close(ready[1]);
    char r = 0;
    ASSERT_EQ(::read(ready[0], &r, 1), 1);
    ::close(ready[0]);
    // Another user's job gets the printer once the idle document is ended.
    pid_t next = spawn_as(c.next, [&] {
      std::u16string name = queue;
      HANDLE h = nullptr;
      if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
      if (!start_doc(h, u"next") || !write(h, "next") || !EndDocPrinter(h)) return 2;
      ClosePrinter(h);
      return 0;
    });
    EXPECT_EQ(result_of(next), 0);
    EXPECT_EQ(result_of(holder), 0);
    EXPECT_TRUE(wait_until([&] { return printer.received().size() >= before + 18; }));
    EXPECT_EQ(printer.received().substr(before), "s0s1s2s3s4heldnext");
  }
}

TEST_F(SpoolerPlainUser, TheSpoolQuotaRefusesAUsersNextDocumentAndBytesBeyondIt) {
  set_service_setting(u"UserSpoolQuotaKB", 64);
  restart();
  add_port("FILE1", "file", path("out.prn"));
  HANDLE q = add_printer(u"Q", u"FILE1");
  ASSERT_TRUE(SetPrinterW(q, 0, nullptr, PRINTER_CONTROL_PAUSE));  // every job stays pending
  const std::string kib(1024, 'x');
  auto kibs = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += kib;
    return s;
  };
  auto refused = [](HANDLE h, const std::string& bytes) {
    DWORD written = 1;
    return !WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
           GetLastError() == ERROR_NOT_ENOUGH_QUOTA && written == 0;
  };
  EXPECT_EQ(as_plain_user([&] {
              std::u16string name = u"Q";
              HANDLE h = nullptr;
              if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
              DWORD first = start_doc(h, u"first");
              if (!first || !write(h, kibs(40)) || !EndDocPrinter(h)) return 2;
              // Up to the quota exactly, and not a byte more.
              if (!start_doc(h, u"second") || !write(h, kibs(24))) return 3;
              if (!refused(h, "x")) return 4;
              if (!EndDocPrinter(h)) return 5;
              if (start_doc(h, u"third") || GetLastError() != ERROR_NOT_ENOUGH_QUOTA) return 6;
              // A cancelled job gives its room back.
              if (!SetJobW(h, first, 0, nullptr, JOB_CONTROL_CANCEL)) return 7;
              if (!start_doc(h, u"fourth") || !write(h, kibs(39)) || !EndDocPrinter(h)) return 8;
              ClosePrinter(h);
              return 0;
            }),
            0);
  // The quota is each user's own, and root has none.
  EXPECT_EQ(result_of(spawn_as(kPlainUser - 1, [&] {
              std::u16string name = u"Q";
              HANDLE h = nullptr;
              if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
              if (!start_doc(h, u"another's") || !write(h, kibs(64)) || !EndDocPrinter(h)) return 2;
              ClosePrinter(h);
              return 0;
            })),
            0);
  ASSERT_TRUE(start_doc(q, u"root's"));
  EXPECT_TRUE(write(q, kibs(200)));
  EXPECT_TRUE(EndDocPrinter(q));
  ClosePrinter(q);
  // The jobs still pending after a restart count as before (63 KiB held).
  restart();
  EXPECT_EQ(as_plain_user([&] {
              std::u16string name = u"Q";
              HANDLE h = nullptr;
              if (!OpenPrinterW(name.data(), &h, nullptr)) return 1;
              if (!start_doc(h, u"after a restart")) return 2;
              if (!refused(h, kibs(2))) return 3;
              if (!write(h, kib) || !refused(h, "x")) return 4;
              AbortPrinter(h);
              ClosePrinter(h);
              return 0;
            }),
            0);
}

}  // namespace
