// Session calls against agents: none running, an agent in this process, and
// the scripted agent program.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "k72/session.h"
#include "k72test/scripted_session.h"
#include "k72test/temp_root.h"
#include "win/windows.h"
#include "win/winuser.h"

namespace {

using PFN_Send = PFN_WTSSendMessageW;

BOOL send(DWORD session, std::u16string title, std::u16string text, DWORD style, DWORD timeout, DWORD* response,
          BOOL wait = TRUE) {
  return WTSSendMessageW(WTS_CURRENT_SERVER_HANDLE, session, title.data(), DWORD(title.size() * 2), text.data(),
                         DWORD(text.size() * 2), style, timeout, response, wait);
}

// An agent of this process, serving on a thread until the object goes.
struct LocalAgent {
  explicit LocalAgent(DWORD session, k72::session::Handler handler) {
    std::string error;
    agent = k72::session::Agent::listen(session, &error);
    EXPECT_TRUE(agent) << error;
    if (agent) thread = std::thread([this, handler] { agent->serve(handler); });
  }
  ~LocalAgent() {
    if (agent) agent->stop();
    if (thread.joinable()) thread.join();
  }
  std::unique_ptr<k72::session::Agent> agent;
  std::thread thread;
};

TEST(SessionCalls, WithoutAnAgentNoUserIsLoggedOn) {
  k72test::TempRoot root;
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), WTS_NO_CONSOLE_SESSION);
  DWORD response = 77;
  EXPECT_FALSE(send(1, u"t", u"x", MB_OK, 0, &response));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(response, 77u);
  HANDLE token = nullptr;
  EXPECT_FALSE(WTSQueryUserToken(1, &token));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
  // A socket file left behind by an agent that died is no session.
  root.write_file("run/session-3.sock", "");
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), WTS_NO_CONSOLE_SESSION);
}

TEST(SessionCalls, FoundByNameInThePseudoModules) {
  HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  HMODULE wts = GetModuleHandleW(u"WtsApi32.dll");
  ASSERT_TRUE(kernel && wts);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(kernel, "WTSGetActiveConsoleSessionId")),
            reinterpret_cast<void*>(&WTSGetActiveConsoleSessionId));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(wts, "WTSSendMessageW")),
            reinterpret_cast<void*>(&WTSSendMessageW));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(wts, "WTSQueryUserToken")),
            reinterpret_cast<void*>(&WTSQueryUserToken));
}

TEST(SessionCalls, MessageTravelsWholeAndTheAnswerComesBack) {
  k72test::TempRoot root;
  std::mutex mutex;
  std::vector<k72::session::Message> seen;
  LocalAgent local(4, [&](const k72::session::Message& m) -> std::optional<DWORD> {
    std::lock_guard lock(mutex);
    seen.push_back(m);
    return m.text == u"none" ? std::nullopt : std::optional<DWORD>(IDNO);
  });
  LocalAgent later(9, [](const k72::session::Message&) { return std::optional<DWORD>(IDOK); });
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 4u);  // the lowest session with an agent

  std::u16string text = u"Printer 1\n\nプリンタ\nError Code:8005h";
  DWORD response = 0;
  ASSERT_TRUE(send(4, u"Vorn K72 Printer ", text, MB_YESNO | 0x2030, 0, &response)) << GetLastError();
  EXPECT_EQ(response, DWORD(IDNO));
  // No wait: IDASYNC at once, the box is still shown.
  ASSERT_TRUE(send(4, u"t", u"async", MB_OK, 0, &response, FALSE));
  EXPECT_EQ(response, DWORD(IDASYNC));
  // Nobody answers: the timeout runs on the platform clock.
  ASSERT_TRUE(send(4, u"t", u"none", MB_OK, 30, &response));
  EXPECT_EQ(response, DWORD(IDTIMEOUT));

  for (int i = 0; i < 100; ++i) {
    std::lock_guard lock(mutex);
    if (seen.size() == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].title, u"Vorn K72 Printer ");
  EXPECT_EQ(seen[0].text, text);
  EXPECT_EQ(seen[0].style, DWORD(MB_YESNO | 0x2030));
  EXPECT_TRUE(seen[0].wait);
  EXPECT_EQ(seen[0].sender_uid, getuid());
  EXPECT_FALSE(seen[1].wait);
  EXPECT_EQ(seen[2].timeout_s, 30u);

  HANDLE token = nullptr;
  ASSERT_TRUE(WTSQueryUserToken(4, &token));
  EXPECT_EQ(k72::session::token_uid(token), std::optional<uid_t>(getuid()));
  CloseHandle(token);
}

TEST(SessionCalls, AnAgentThatStopsBeforeAnsweringFailsTheCall) {
  k72test::TempRoot root;
  auto local = std::make_unique<LocalAgent>(2, [](const k72::session::Message&) { return std::nullopt; });
  std::string error;
  EXPECT_FALSE(k72::session::Agent::listen(2, &error));  // one agent a session
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    local.reset();
  });
  DWORD response = 0;
  EXPECT_FALSE(send(2, u"t", u"x", MB_OK, 0, &response));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE));
  stopper.join();
}

TEST(SessionCalls, AStalledSenderDoesNotHoldTheAgent) {
  k72test::TempRoot root;
  auto local = std::make_unique<LocalAgent>(5, [](const k72::session::Message&) { return std::optional<DWORD>(IDOK); });
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = k72::session::agent_socket(5).string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::send(fd, "K72M", 4, 0), 4);  // half a request, then nothing
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto started = std::chrono::steady_clock::now();
  local.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  close(fd);
}

TEST(SessionCalls, BadArgumentsAreRefused) {
  k72test::TempRoot root;
  DWORD response = 0;
  std::u16string t = u"t";
  EXPECT_FALSE(WTSSendMessageW(reinterpret_cast<HANDLE>(1), 1, t.data(), 2, t.data(), 2, 0, 0, &response, TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(WTSSendMessageW(nullptr, 1, t.data(), 2, t.data(), 2, 0, 0, nullptr, TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WTSSendMessageW(nullptr, 1, t.data(), k72::session::kMaxTextBytes + 2, t.data(), 2, 0, 0, &response,
                               TRUE));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(SessionDefaultButton, FollowsTheButtonSetAndDefault) {
  struct Case {
    DWORD style, button;
  } cases[] = {
      {MB_OK, IDOK},          {MB_OKCANCEL, IDOK},         {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},      {MB_YESNO | MB_DEFBUTTON2, IDNO}, {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON4, IDYES},  // no fourth button: the first
  };
  for (const auto& c : cases) EXPECT_EQ(k72::session::default_button(c.style), c.button) << c.style;
}

TEST(ScriptedSessionAgent, AnswersFromItsScriptThenWithDefaultsAndLogsEachBox) {
  k72test::TempRoot root;
  k72test::ScriptedSession agent(root.path(), 1, {"# two answers", "cancel", "YES"});
  std::string error;
  ASSERT_TRUE(agent.start(&error)) << error;
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), 1u);
  DWORD r1 = 0, r2 = 0, r3 = 0;
  ASSERT_TRUE(send(1, u"Cap", u"line 1\nsays \"hi\"", MB_OKCANCEL, 0, &r1));
  ASSERT_TRUE(send(1, u"Cap", u"Print End?", MB_YESNO, 0, &r2));
  ASSERT_TRUE(send(1, u"Cap", u"third", MB_YESNO | MB_DEFBUTTON2, 0, &r3));
  EXPECT_EQ(r1, DWORD(IDCANCEL));
  EXPECT_EQ(r2, DWORD(IDYES));
  EXPECT_EQ(r3, DWORD(IDNO));
  agent.stop();
  auto shown = agent.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "line 1\nsays \"hi\"");
  EXPECT_EQ(shown[0].title, "Cap");
  EXPECT_EQ(shown[0].style, unsigned(MB_OKCANCEL));
  EXPECT_EQ(shown[0].answer, "2");
  EXPECT_EQ(shown[2].answer, "7");
  EXPECT_EQ(WTSGetActiveConsoleSessionId(), WTS_NO_CONSOLE_SESSION);
}

}  // namespace
