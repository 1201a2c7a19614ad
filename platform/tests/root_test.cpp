#include "k72/root.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

TEST(PlatformRoot, FollowsEnvironmentThenHome) {
  setenv("K72_ROOT", "/tmp/k72-root-test", 1);
  EXPECT_EQ(k72::root_dir(), "/tmp/k72-root-test");
  EXPECT_EQ(k72::run_dir(), "/tmp/k72-root-test/run");
  unsetenv("K72_ROOT");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(k72::root_dir(), "/home/someone/.local/share/k72");
}

TEST(PlatformRoot, AdminsFileEntries) {
  char tmpl[] = "/tmp/k72-admins-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root = tmpl;
  EXPECT_EQ(k72::root_admins(root), std::nullopt);

  std::ofstream(root / "admins") << "# administrators\n  alice \r\n\n \t\nbob\t\n1234\n  # not me\nc#d\n";
  EXPECT_EQ(k72::root_admins(root), (std::vector<std::string>{"alice", "bob", "1234", "c#d"}));
  std::ofstream(root / "admins", std::ios::trunc) << "";
  EXPECT_EQ(k72::root_admins(root), std::vector<std::string>{});
  std::filesystem::remove_all(root);
}

TEST(PlatformRoot, AccountNameOrUid) {
  passwd* pw = getpwuid(getuid());
  if (pw) {
    EXPECT_EQ(k72::account_name(getuid()), pw->pw_name);
  }
  // A uid far above any account on a test machine.
  const uid_t unknown = 3999999999u;
  if (!getpwuid(unknown)) {
    EXPECT_EQ(k72::account_name(unknown), "3999999999");
  }
}
