#include "k72/root.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(PlatformRoot, FollowsEnvironmentThenHome) {
  setenv("K72_ROOT", "/tmp/k72-root-test", 1);
  EXPECT_EQ(k72::root_dir(), "/tmp/k72-root-test");
  EXPECT_EQ(k72::run_dir(), "/tmp/k72-root-test/run");
  unsetenv("K72_ROOT");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(k72::root_dir(), "/home/someone/.local/share/k72");
}
