// The driver's file-out exchange: request and reply texts, no user on the
// console, the bounds of the pipe and reply waits, a cancelled job, and a
// real K72MSGR started in the console session by its agent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine_objects.h"
#include "k72/clock.h"
#include "k72/strings.h"
#include "k72test/scripted_session.h"
#include "k72test/temp_root.h"
#include "messenger_client.h"
#include "von.h"

namespace {

TEST(FileoutTexts, RequestCarriesBlanksAsSlashesAndBoundedNames) {
  char out[MSGR_REQUEST_CHARS];
  format_fileout_request(out, sizeof(out), 1, 9, 0, 8, 0, u"20070417B00", 3, u"Vorn K-72 on USB");
  EXPECT_STREQ(out, "1 9 0 8 0 20070417B00 3 Vorn/K-72/on/USB");

  // Names beyond their fields are cut, a multi-byte character stays whole.
  std::u16string name = std::u16string(126, u'n') + u"é tail";
  format_fileout_request(out, sizeof(out), 0, 0, 0, 9, 1, u"ABCDEFGHIJKLMNOPQRST", 0, name.c_str());
  EXPECT_EQ(std::string(out), "0 0 0 9 1 ABCDEFGHIJKLMNO 0 " + std::string(126, 'n'));
}

TEST(FileoutTexts, ReplyKeepsTheBitsAndTheSizesOfItsFields) {
  struct Case {
    const char* name;
    std::string reply;
    DWORD ribbon, transfer, never, type, hue;
    std::u16string package;
  } cases[] = {
      {"all seven", "2 1 0 1 0 20070417B00 3", 2, 1, 0, 1, 3, u"20070417B00"},
      {"bits 0-2 only", "10 9 0 15 0 P 1", 2, 1, 0, 7, 1, u"P"},
      {"long package name", "1 1 1 1 0 " + std::string(40, 'Q') + " 2", 1, 1, 1, 1, 2, std::u16string(15, u'Q')},
      {"short reply keeps the rest", "3 0", 3, 0, 5, 5, 5, u"OLD"},
      {"empty", "", 5, 5, 5, 5, 5, u"OLD"},
      {"garbage", "abc 1 2", 5, 5, 5, 5, 5, u"OLD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct {
      WCHAR package[16];
      WCHAR canary[4];
    } pkg;
    std::memcpy(pkg.package, u"OLD", 8);
    std::memcpy(pkg.canary, u"~~~", 8);
    DWORD r = 5, t = 5, n = 5, p = 5, h = 5;
    parse_fileout_reply(c.reply.data(), c.reply.size(), &r, &t, &n, &p, pkg.package, &h);
    EXPECT_EQ(r, c.ribbon);
    EXPECT_EQ(t, c.transfer);
    EXPECT_EQ(n, c.never);
    EXPECT_EQ(p, c.type);
    EXPECT_EQ(h, c.hue);
    EXPECT_EQ(std::u16string(pkg.package), c.package);
    EXPECT_EQ(std::u16string(pkg.canary, 3), u"~~~");
  }
}

class FileoutExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    f_OsIsVistaOrLater = 1;
    pWTSGetActiveConsoleSessionId = &WTSGetActiveConsoleSessionId;
    pWTSQueryUserToken = &WTSQueryUserToken;
    if (!PrinterDataSemaphore) PrinterDataSemaphore = EngCreateSemaphore();
    lstrcpynW(logdir, k72::to_utf16(root.path().string() + "/").c_str(), MAX_PATH);
    system32 = root.path() / "C" / "Windows" / "System32";
    std::filesystem::create_directories(system32);
  }
  // Installs a program as the messenger of the B series (a copy, as setup
  // installs it).
  void install_messenger(const std::filesystem::path& program) {
    std::filesystem::copy_file(program, system32 / "K72BMSGR.exe");
  }
  int ask(DWORD flags = 0) {
    return VON_OpenFILEOUToption(nullptr, &ribbon, &transfer, &never, &type, flags, package, &hue, u"My K72");
  }
  k72test::TempRoot root;
  std::filesystem::path system32;
  DWORD ribbon = 1, transfer = 0, never = 0, type = 8, hue = 1;
  WCHAR package[16] = u"20070417B00";
};

TEST_F(FileoutExchange, NoUserOnTheConsoleGivesZeroAtOnce) {
  uint64_t start = k72::platform_ms();
  EXPECT_EQ(ask(), 0);
  EXPECT_LT(k72::platform_ms() - start, uint64_t(MSGR_RETRY_MS));
  EXPECT_EQ(ribbon, 1u);
  EXPECT_EQ(std::u16string(package), u"20070417B00");
}

TEST_F(FileoutExchange, AMessengerThatNeverOpensItsPipeFailsAfterTheBound) {
  install_messenger("/bin/true");
  k72test::ScriptedSession session(root.path(), 1, {});
  std::string error;
  ASSERT_TRUE(session.start(&error)) << error;
  uint64_t start = k72::platform_ms();
  EXPECT_EQ(ask(), 0);
  uint64_t waited = k72::platform_ms() - start;
  EXPECT_GE(waited, uint64_t(MSGR_OPEN_WAIT_MS) - MSGR_RETRY_MS);
  EXPECT_LT(waited, uint64_t(MSGR_OPEN_WAIT_MS) + 10 * MSGR_RETRY_MS);
  EXPECT_EQ(session.started().size(), 1u);
}

// Stand-in messengers that take the request and give no reply, and a job
// cancelled in the spooler while the driver waits: every call gives 0 and
// leaves the values alone, a silent messenger after the reply bound, the
// others long before it.
TEST_F(FileoutExchange, NoReplyFailsTheCallAfterTheBoundOrWhenTheJobIsCancelled) {
  install_messenger("/bin/true");
  k72test::ScriptedSession session(root.path(), 1, {});
  std::string error;
  ASSERT_TRUE(session.start(&error)) << error;
  enum class Messenger { kSilent, kCloses, kCancelsTheJob, kNeverOpens };
  struct Case {
    const char* name;
    Messenger messenger;
    bool cancelled_before;  // the job is cancelled before the call
  } cases[] = {
      {"takes the request and never answers", Messenger::kSilent, false},
      {"closes the pipe without a reply", Messenger::kCloses, false},
      {"the job is cancelled while the dialog is up", Messenger::kCancelsTheJob, false},
      {"the job is cancelled while the pipe is awaited", Messenger::kNeverOpens, true},
  };
  const double scale = k72::time_scale();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply bound is minutes: the silent case runs on a faster clock.
    k72::set_time_scale(c.messenger == Messenger::kSilent ? 0.01 : scale);
    HANDLE server = INVALID_HANDLE_VALUE;
    if (c.messenger != Messenger::kNeverOpens) {
      server = CreateNamedPipeW(MSGR_PIPE, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                1024, 1024, 0, nullptr);
      ASSERT_NE(server, INVALID_HANDLE_VALUE);
    }
    // The job's device as the engine keeps it; its abort check is the
    // spooler's cancel.
    std::atomic<bool> cancelled{c.cancelled_before};
    auto device = std::make_shared<k72::gdi::Device>();
    device->aborted = [&cancelled] { return cancelled.load(); };
    SURFOBJ surface{};
    surface.hdev = k72::gdi::add_device(device);
    auto pdev = std::make_unique<PDEV>();
    pdev->pso = &surface;

    std::string request;
    std::thread messenger;
    if (server != INVALID_HANDLE_VALUE) {
      messenger = std::thread([&] {
        if (!ConnectNamedPipe(server, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
        char buffer[1024];
        DWORD got = 0;
        if (ReadFile(server, buffer, sizeof(buffer), &got, nullptr)) request.assign(buffer, got);
        if (c.messenger == Messenger::kCloses) {
          DisconnectNamedPipe(server);
          return;
        }
        if (c.messenger == Messenger::kCancelsTheJob) cancelled = true;
        // Silent until the driver gives up and closes its end; a driver
        // that would wait for ever finds the pipe closed at twice the bound.
        uint64_t until = k72::platform_ms() + 2 * uint64_t(MSGR_REPLY_WAIT_MS);
        DWORD left = 0;
        while (PeekNamedPipe(server, nullptr, 0, nullptr, &left, nullptr) && k72::platform_ms() < until) Sleep(50);
        DisconnectNamedPipe(server);
      });
    }
    uint64_t start = k72::platform_ms();
    int result = VON_OpenFILEOUToption(pdev.get(), &ribbon, &transfer, &never, &type, 0, package, &hue, u"My K72");
    uint64_t waited = k72::platform_ms() - start;
    if (messenger.joinable()) messenger.join();
    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
    k72::gdi::remove_device(surface.hdev);
    k72::set_time_scale(scale);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(request, c.messenger == Messenger::kNeverOpens ? "" : "1 0 0 8 0 20070417B00 1 My/K72");
    EXPECT_EQ(ribbon, 1u);
    EXPECT_EQ(type, 8u);
    EXPECT_EQ(hue, 1u);
    EXPECT_EQ(std::u16string(package), u"20070417B00");
    bool cancel_expected = c.messenger == Messenger::kCancelsTheJob || c.cancelled_before;
    EXPECT_EQ((pdev->Flags & PDEVF_CANCEL_JOB) != 0, cancel_expected);
    if (c.messenger == Messenger::kSilent) {
      EXPECT_GE(waited, uint64_t(MSGR_REPLY_WAIT_MS));
      EXPECT_LT(waited, 2 * uint64_t(MSGR_REPLY_WAIT_MS));
    } else {
      uint64_t bound = c.messenger == Messenger::kNeverOpens ? MSGR_OPEN_WAIT_MS : MSGR_REPLY_WAIT_MS;
      EXPECT_LT(waited, bound / 2);
    }
  }
}

TEST_F(FileoutExchange, TheMessengerInTheSessionAnswers) {
  const char* build = getenv("K72_BUILD_DIR");
  ASSERT_TRUE(build);
  install_messenger(std::filesystem::path(build) / "bin" / "K72MSGR");
  root.write_file("C/Program Files/Vorn/K-72B Color Package/20070417B00/color.ini",
                  "[K72B] T 20070417B00 1 2 3 100\n"
                  "ON_YOUR_MARK z r 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                  "ON_YOUR_MARK z r 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 2 Std s.icc Warm w.icc\n");
  k72test::ScriptedSession session(root.path(), 1, {});
  std::string error;
  ASSERT_TRUE(session.start(&error)) << error;
  // Nobody clicks in the messenger's process: the count-down (dialog flag
  // bit 0) accepts what the request said.
  ribbon = 9;  // locked COLOR
  EXPECT_EQ(ask(1), 1);
  EXPECT_EQ(ribbon, 1u);
  EXPECT_EQ(type, 0u);  // bits 0-2 only
  EXPECT_EQ(hue, 1u);
  EXPECT_EQ(std::u16string(package), u"20070417B00");
  // A second call starts a second copy, which ends at once; the first
  // copy serves again.
  hue = 0;
  EXPECT_EQ(ask(1), 1);
  EXPECT_EQ(hue, 0u);
  auto started = session.started();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0], "C:\\Windows\\system32\\K72BMSGR.exe");

  // "end" stops the messenger: its pipe goes. Its one instance may still be
  // on its way back from the last client, so the open waits for it.
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 100 && pipe == INVALID_HANDLE_VALUE; ++i) {
    WaitNamedPipeW(MSGR_PIPE, 100);
    pipe = CreateFileW(MSGR_PIPE, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(pipe, "end", 3, &done, nullptr));
  CloseHandle(pipe);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = !WaitNamedPipeW(MSGR_PIPE, 10) && GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!gone) usleep(10000);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
