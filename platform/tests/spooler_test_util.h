// Shared pieces of the spooler tests: a root with a running service, ports
// and queues on it, and a fake printer listening on a Unix socket.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "k72/spooler.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"
#include "win/windows.h"
#include "win/winspool.h"

namespace spooltest {

// Calls done about every 10 ms until it returns true or limit has passed on the steady clock. The
// extra call after the loop catches a condition that came true during the last sleep, and makes
// done run once even with a zero limit.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Owns a copy of the document name, so a JobView outlives the spooler buffer it was read from.
struct JobView {
  DWORD id, status, total_pages, pages_printed;
  std::u16string document;
};

// Asks for the size first, then fetches up to 100 jobs at level 1. If the second call fails, for
// example because the queue grew between the two, the result is empty, just as for a queue without
// jobs.
inline std::vector<JobView> jobs_of(HANDLE printer) {
  DWORD needed = 0, count = 0;
  EnumJobsW(printer, 0, 100, 1, nullptr, 0, &needed, &count);
  // The extra byte keeps buf non-empty when needed is 0, so data() points at real storage.
  std::vector<BYTE> buf(needed + 1);
  std::vector<JobView> out;
  if (!EnumJobsW(printer, 0, 100, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed, &count)) return out;
  auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
  for (DWORD i = 0; i < count; ++i)
    out.push_back({info[i].JobId, info[i].Status, info[i].TotalPages, info[i].PagesPrinted, info[i].pDocument});
  return out;
}

// Same two-step fetch as jobs_of, for one job; out is left unchanged when false is returned.
inline bool get_job(HANDLE printer, DWORD id, JobView& out) {
  DWORD needed = 0;
  GetJobW(printer, id, 1, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed + 1);
  if (!GetJobW(printer, id, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) return false;
  auto* j = reinterpret_cast<JOB_INFO_1W*>(buf.data());
  out = {j->JobId, j->Status, j->TotalPages, j->PagesPrinted, j->pDocument};
  return true;
}

// A printer on a Unix socket: keeps what it receives; answers each received
// chunk with answer(chunk) when set; reads only while reading is on.
class FakePrinter {
 public:
  // The socket is bound and listening before the thread starts, so a client can connect as soon as
  // the constructor returns.
  explicit FakePrinter(std::string path, std::function<std::string(const std::string&)> answer = nullptr)
      : path_(std::move(path)), answer_(std::move(answer)) {
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A longer path is cut to fit; addr was zeroed, so the last byte remains a terminator.
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path_.c_str());
    EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listen_, 4), 0);
    thread_ = std::thread([this] { run(); });
  }
  ~FakePrinter() {
    // The flag must be set before the join: run() looks at it after each poll timeout (50 or 20
    // ms) or 5 ms pause. The descriptor is closed after the join, when the thread no longer uses
    // it.
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
    ::unlink(path_.c_str());
  }
  // While reading is off, bytes pile up in the socket buffer until the sender can write no more,
  // like a stalled printer.
  void set_reading(bool on) { reading_ = on; }
  std::string received() {
    std::lock_guard g(lock_);
    return data_;
  }
  int connections() const { return connections_; }

 private:
  // Serves one connection at a time: the next accept comes after the current peer has closed or
  // failed, and further clients wait in the backlog.
  void run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      char buf[65536];
      while (!stop_) {
        if (!reading_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 20) <= 0) continue;
        ssize_t n = ::read(fd, buf, sizeof buf);
        // Zero means the peer closed, negative an error; both end this connection, not the thread.
        if (n <= 0) break;
        std::string chunk(buf, static_cast<size_t>(n));
        {
          // The lock covers the append alone, so answer_ may call received(). The chunk is stored
          // before the reply goes out, so a client holding the reply can count on received()
          // having it.
          std::lock_guard g(lock_);
          data_ += chunk;
        }
        if (answer_) {
          // A chunk is whatever one read returned, so a message may arrive split or joined with
          // the next.
          std::string reply = answer_(chunk);
          if (!reply.empty()) [[maybe_unused]] auto w = ::write(fd, reply.data(), reply.size());
        }
      }
      ::close(fd);
    }
  }

  std::string path_;
  std::function<std::string(const std::string&)> answer_;
  int listen_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false}, reading_{true};
  std::atomic<int> connections_{0};
  std::mutex lock_;
  std::string data_;
};

// A root with the service running on it.
class SpoolerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(spooler_.start(&error)) << error;
  }

  // A failed ASSERT here leaves restart() but not the calling test, which runs on.
  void restart() {
    ASSERT_TRUE(spooler_.stop());
    std::string error;
    ASSERT_TRUE(spooler_.start(&error)) << error;
  }

  void add_port(const std::string& name, const std::string& kind, const std::string& path) {
    ASSERT_EQ(k72::spooler::add_port({name, kind, path}), 0u);
  }

  // Adds a queue on a port and returns an administrator's handle to it.
  HANDLE add_printer(const std::u16string& name, const std::u16string& port, DWORD attributes = 0) {
    PRINTER_INFO_2W info{};
    // The structure takes mutable pointers, so these copies must live until AddPrinterW returns.
    std::u16string n = name, p = port, d = u"Vorn K-72B(1xx)";
    info.pPrinterName = n.data();
    info.pPortName = p.data();
    info.pDriverName = d.data();
    info.Attributes = attributes;
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    EXPECT_NE(h, nullptr) << "AddPrinterW failed: " << GetLastError();
    return h;
  }

  // Sets or clears attribute bits through level 2.
  static bool change_attributes(HANDLE h, DWORD set, DWORD clear) {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) return false;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    // Clearing comes first, so a bit named in both masks ends up set: 0x5 with clear 0x1 and set
    // 0x3 gives 0x7.
    info->Attributes = (info->Attributes & ~clear) | set;
    // Level 2 also carries the security descriptor; a null pointer keeps this call to the
    // attributes.
    info->pSecurityDescriptor = nullptr;
    return SetPrinterW(h, 2, buf.data(), 0);
  }

  static DWORD start_doc(HANDLE h, const char16_t* name, const char16_t* output = nullptr) {
    std::u16string n = name, o = output ? output : u"", t = u"RAW";
    DOC_INFO_1W doc{n.data(), output ? o.data() : nullptr, t.data()};
    return StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  // A short write counts as failure even when WritePrinter itself succeeds.
  static bool write(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    return WritePrinter(h, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) &&
           written == bytes.size();
  }

  std::string path(const std::string& name) const { return (root_.path() / name).string(); }

  k72test::TempRoot root_;
  // Must be declared after root_, whose path it is built from; it is also destroyed first.
  k72test::SpoolerProcess spooler_{root_.path()};
};

}  // namespace spooltest
