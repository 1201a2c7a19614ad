// k72ctl init and k72ctl path, run as the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "k72/paths.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

using K72ctlRoot = TempRoot;

// Runs k72ctl with args; returns its exit code and stdout.
int k72ctl(const std::string& args, std::string* out) {
  const char* build = std::getenv("K72_BUILD_DIR");
  // The shell parses args, so callers put single quotes around paths with spaces or backslashes.
  // Standard error is merged in, which lets tests look for error messages in out.
  std::string cmd = std::string(build ? build : ".") + "/bin/k72ctl " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::array<char, 512> buf{};
  out->clear();
  while (fgets(buf.data(), buf.size(), p)) *out += buf.data();
  int status = pclose(p);
  // Gives -1 when the shell did not exit normally, the same value as when it could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(K72ctlRoot, InitBuildsTheRootOnceAndRunsPendingOperations) {
  make_file("C/Windows/System32/stale.dll");
  // A null target with the delay flag queues a deletion; the file stays until init carries out the
  // pending operations.
  ASSERT_TRUE(MoveFileExW(u"C:\\Windows\\System32\\stale.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  std::string out;
  unsetenv("SUDO_USER");  // the administrator is then the user running the test
  ASSERT_EQ(k72ctl("init", &out), 0) << out;
  // Running again over an existing root must also succeed, and must not repeat the administrator
  // entry checked below.
  ASSERT_EQ(k72ctl("init", &out), 0) << out;
  for (const char* folder : {"C/Program Files", "C/ProgramData", "C/Windows/System32", "run", "spool"})
    EXPECT_TRUE(std::filesystem::is_directory(root_ / folder)) << folder;
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Windows/System32/stale.dll"));
  std::ifstream admins(root_ / "admins");
  std::string line;
  int lines = 0;
  while (std::getline(admins, line)) {
    ++lines;
    EXPECT_EQ(line, k72::user_name());
  }
  EXPECT_EQ(lines, 1);  // the second run added nobody
  // An argument init does not take must make it fail.
  EXPECT_NE(k72ctl("init extra", &out), 0);
}

TEST_F(K72ctlRoot, PathExpandsVariablesAndRefusesEscapes) {
  std::string out;
  ASSERT_EQ(k72ctl("path '%ProgramFiles%\\Vorn\\K-72B Color Package'", &out), 0) << out;
  EXPECT_EQ(out, (root_ / "C/Program Files/Vorn/K-72B Color Package").string() + "\n");
  ASSERT_EQ(k72ctl("path '%ALLUSERSPROFILE%\\Vorn\\K-72'", &out), 0) << out;
  EXPECT_EQ(out, (root_ / "C/ProgramData/Vorn/K-72").string() + "\n");
  // Two parent steps from the drive root would leave the drive, so the exit code must be exactly 1
  // and the message must say why.
  EXPECT_EQ(k72ctl("path 'C:\\..\\..\\etc\\passwd'", &out), 1);
  EXPECT_NE(out.find("climbs above"), std::string::npos) << out;
  // A missing argument is an error, while asking for help counts as success.
  EXPECT_NE(k72ctl("path", &out), 0);
  EXPECT_EQ(k72ctl("path --help", &out), 0);
}

}  // namespace
