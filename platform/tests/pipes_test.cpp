// Named pipes: message boundaries, one instance, waits on the platform
// clock, and the same-user-or-root rule.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "k72/clock.h"
#include "k72/root.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

const char16_t kName[] = u"\\\\.\\pipe\\k72test";

HANDLE make_server() {
  return CreateNamedPipeW(kName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1024,
                          1024, 0, nullptr);
}

HANDLE open_client(const char16_t* name = kName) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool write_text(HANDLE h, const std::string& s) {
  DWORD done = 0;
  return WriteFile(h, s.data(), DWORD(s.size()), &done, nullptr) && done == s.size();
}

// A server instance with one client connected through ConnectNamedPipe.
struct Connected {
  HANDLE server = INVALID_HANDLE_VALUE, client = INVALID_HANDLE_VALUE;
  Connected() {
    server = make_server();
    std::thread t([&] { client = open_client(); });
    BOOL ok = ConnectNamedPipe(server, nullptr);
    t.join();
    EXPECT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
  }
  ~Connected() {
    CloseHandle(client);
    CloseHandle(server);
  }
};

class Pipes : public TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    k72::set_time_scale(0.01);
  }
  void TearDown() override {
    k72::set_time_scale(1);
    TempRoot::TearDown();
  }
};

TEST_F(Pipes, MessagesKeepTheirBoundariesAndShortReadsGetTheRest) {
  Connected c;
  ASSERT_NE(c.server, INVALID_HANDLE_VALUE);
  ASSERT_NE(c.client, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(write_text(c.client, "first message"));
  ASSERT_TRUE(write_text(c.client, "2nd"));

  char buf[64] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(c.server, buf, sizeof(buf), &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "first message");  // not run together with the next
  // A short buffer: the first bytes, ERROR_MORE_DATA, then the rest.
  EXPECT_FALSE(ReadFile(c.server, buf, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(std::string(buf, got), "2");
  ASSERT_TRUE(ReadFile(c.server, buf, sizeof(buf), &got, nullptr));
  EXPECT_EQ(std::string(buf, got), "nd");

  // The client reads in byte mode until it switches to message mode.
  ASSERT_TRUE(write_text(c.server, "reply text"));
  DWORD mode = PIPE_READMODE_MESSAGE;
  ASSERT_TRUE(SetNamedPipeHandleState(c.client, &mode, nullptr, nullptr));
  DWORD total = 0, left = 0;
  ASSERT_TRUE(PeekNamedPipe(c.client, buf, 5, &got, &total, &left));
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(total, 10u);
  EXPECT_EQ(left, 5u);
  EXPECT_FALSE(ReadFile(c.client, buf, 5, &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MORE_DATA));

  ULONG pid = 0;
  ASSERT_TRUE(GetNamedPipeClientProcessId(c.server, &pid));
  EXPECT_EQ(pid, ULONG(getpid()));

  // The peer's close ends reads with ERROR_BROKEN_PIPE.
  CloseHandle(c.client);
  c.client = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(ReadFile(c.server, buf, sizeof(buf), &got, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
}

TEST_F(Pipes, OneInstanceServesOneClientAtATime) {
  EXPECT_EQ(open_client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  {
    Connected c;
    ASSERT_NE(c.client, INVALID_HANDLE_VALUE);
    EXPECT_EQ(make_server(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_BUSY));
    EXPECT_EQ(open_client(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_BUSY));
    EXPECT_FALSE(ConnectNamedPipe(c.server, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PIPE_CONNECTED));

    // After a disconnect the same instance takes the next client.
    ASSERT_TRUE(DisconnectNamedPipe(c.server));
    DWORD got = 0;
    char buf[8];
    EXPECT_FALSE(ReadFile(c.client, buf, sizeof(buf), &got, nullptr));
    BOOL connected = FALSE;
    std::thread t([&] { connected = ConnectNamedPipe(c.server, nullptr); });
    ASSERT_TRUE(WaitNamedPipeW(kName, NMPWAIT_WAIT_FOREVER));
    HANDLE second = open_client(u"//./PIPE/K72TEST");  // names fold case
    t.join();
    EXPECT_TRUE(connected);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(write_text(second, "hello"));
    ASSERT_TRUE(ReadFile(c.server, buf, sizeof(buf), &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "hello");
    CloseHandle(second);
  }
  // Closing the instance frees the name.
  HANDLE again = make_server();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(Pipes, WaitNamedPipeTimesOutOnThePlatformClock) {
  EXPECT_FALSE(WaitNamedPipeW(kName, 1000));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));  // no instance: at once

  HANDLE server = make_server();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WaitNamedPipeW(kName, 1000));  // waiting for a client from its creation

  Connected* busy = nullptr;
  CloseHandle(server);
  busy = new Connected;
  uint64_t start = k72::platform_ms();
  EXPECT_FALSE(WaitNamedPipeW(kName, 3000));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SEM_TIMEOUT));
  uint64_t waited = k72::platform_ms() - start;
  EXPECT_GE(waited, 3000u);
  EXPECT_LT(waited, 60000u);

  // A wait in progress ends when the instance listens again.
  std::thread t([&] {
    k72::sleep_platform_ms(1000);
    DisconnectNamedPipe(busy->server);
    ConnectNamedPipe(busy->server, nullptr);
  });
  EXPECT_TRUE(WaitNamedPipeW(kName, NMPWAIT_WAIT_FOREVER));
  HANDLE late = open_client();
  t.join();
  EXPECT_NE(late, INVALID_HANDLE_VALUE);
  CloseHandle(late);
  delete busy;
}

TEST_F(Pipes, OnlyTheSameUserIsServed) {
  HANDLE server = make_server();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::filesystem::path sock = k72::run_dir() / "pipe" / "k72test";
  struct stat st {};
  ASSERT_EQ(stat(sock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  if (geteuid() != 0) {
    CloseHandle(server);
    GTEST_SKIP() << "needs root to run a client as another user";
  }
  // Open the file modes so that only the peer-credential check stands.
  chmod(root_.c_str(), 0755);
  chmod(k72::run_dir().c_str(), 0755);
  chmod(sock.parent_path().c_str(), 0755);
  chmod(sock.c_str(), 0666);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    HANDLE h = open_client();
    _exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  // The refused client does not take the instance: the next one gets it.
  std::thread serve([&] { ConnectNamedPipe(server, nullptr); });
  int status = 0;
  waitpid(child, &status, 0);
  HANDLE mine = open_client();
  serve.join();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_NE(mine, INVALID_HANDLE_VALUE);
  CloseHandle(mine);
  CloseHandle(server);
}

// The server of an unprivileged user (a messenger in a user's session)
// serves its own user and root (a spooler service), and refuses any other
// user; the file modes are opened so that only the peer check decides.
TEST_F(Pipes, AUsersServerServesThatUserAndRootOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a server and clients as other users";
  constexpr uid_t kServerUser = 65534, kOtherUser = 65533;
  constexpr int kServed = 0, kRefused = 10, kFailed = 11;
  std::filesystem::path sock = k72::run_dir() / "pipe" / "k72test";
  std::filesystem::create_directories(sock.parent_path());
  chmod(root_.c_str(), 0755);
  chmod(k72::run_dir().c_str(), 0755);
  chmod(sock.parent_path().c_str(), 0777);
  // Opens the pipe and says hello: kServed, kRefused (access denied) or
  // kFailed.
  auto try_client = [] {
    HANDLE h = open_client();
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? kRefused : kFailed;
    bool said = write_text(h, "hello");
    CloseHandle(h);
    return said ? kServed : kFailed;
  };
  struct Case {
    const char* name;
    uid_t client;
    bool served;
  } cases[] = {
      {"its own user", kServerUser, true},
      {"root", 0, true},
      {"another user", kOtherUser, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t server = fork();
    if (server == 0) {
      close(ready[0]);
      if (setgid(65534) != 0 || setuid(kServerUser) != 0) _exit(3);
      HANDLE h = make_server();
      if (h == INVALID_HANDLE_VALUE || chmod(sock.c_str(), 0666) != 0) _exit(4);
      char up = 1;
      if (write(ready[1], &up, 1) != 1) _exit(5);
      // Served: the client's hello arrives; a refused client never gets here.
      if (!ConnectNamedPipe(h, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) _exit(6);
      char buffer[16];
      DWORD got = 0;
      _exit(ReadFile(h, buffer, sizeof(buffer), &got, nullptr) && std::string(buffer, got) == "hello" ? 0 : 7);
    }
    close(ready[1]);
    char up = 0;
    bool listening = read(ready[0], &up, 1) == 1;
    close(ready[0]);
    int outcome = kFailed;
    if (listening && c.client == 0) {
      outcome = try_client();
    } else if (listening) {
      pid_t client = fork();
      if (client == 0) {
        if (setgid(65534) != 0 || setuid(c.client) != 0) _exit(3);
        _exit(try_client());
      }
      int status = 0;
      waitpid(client, &status, 0);
      if (WIFEXITED(status)) outcome = WEXITSTATUS(status);
    }
    // A refused client leaves the server waiting for the next one.
    if (!c.served || outcome != kServed) kill(server, SIGKILL);
    int status = 0;
    waitpid(server, &status, 0);
    EXPECT_TRUE(listening) << "server status " << status;
    EXPECT_EQ(outcome, c.served ? kServed : kRefused);
    if (c.served) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "server status " << status;
    }
  }
}

}  // namespace
