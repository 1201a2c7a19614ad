// Program starts in a session: only programs of the system folder, started
// detached, with their pid; failures named.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "k72/session.h"
#include "k72test/temp_root.h"
#include "win/windows.h"

namespace {

struct AgentThread {
  explicit AgentThread(DWORD session) {
    std::string error;
    agent = k72::session::Agent::listen(session, &error);
    EXPECT_TRUE(agent) << error;
    if (agent)
      thread = std::thread([this] { agent->serve([](const k72::session::Message&) { return std::optional<DWORD>(); }); });
  }
  ~AgentThread() {
    if (agent) agent->stop();
    if (thread.joinable()) thread.join();
  }
  std::unique_ptr<k72::session::Agent> agent;
  std::thread thread;
};

TEST(SessionStart, StartsOnlySystemFolderProgramsAndNamesFailures) {
  k72test::TempRoot root;
  EXPECT_EQ(k72::session::start_program(3, u"C:\\Windows\\System32\\x.exe", nullptr), DWORD(ERROR_FILE_NOT_FOUND));
  AgentThread agent(3);
  std::filesystem::path marker = root.path() / "started";
  root.write_file("C/Windows/System32/tool.exe", "#!/bin/sh\necho $$ > '" + marker.string() + "'\n");
  root.write_file("C/Program Files/other.exe", "#!/bin/sh\n");
  for (auto p : {"C/Windows/System32/tool.exe", "C/Program Files/other.exe"})
    std::filesystem::permissions(root.path() / p, std::filesystem::perms::owner_all);

  struct Case {
    const char16_t* path;
    DWORD error;
  } refused[] = {
      {u"C:\\Program Files\\other.exe", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\System32\\..\\..\\Program Files\\other.exe", ERROR_ACCESS_DENIED},
      {u"/bin/true", ERROR_ACCESS_DENIED},
      {u"C:\\Windows\\System32\\missing.exe", ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : refused) EXPECT_EQ(k72::session::start_program(3, c.path, nullptr), c.error);

  DWORD pid = 0;
  ASSERT_EQ(k72::session::start_program(3, u"C:\\WINDOWS\\system32\\TOOL.EXE", &pid), 0u);
  EXPECT_GT(pid, 0u);
  std::string written;
  for (int i = 0; i < 200 && written.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(marker);
    std::getline(in, written);
  }
  EXPECT_EQ(written, std::to_string(pid));  // the pid is the program's own
}

}  // namespace
