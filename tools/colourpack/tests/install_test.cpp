// k72ctl colorpack install: a package folder lands in the platform root's
// colour package folders, replaces an older copy, and bad sources change
// nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "package_dir.h"

namespace fs = std::filesystem;

namespace {

class ColourPackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/colourpack-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs k72ctl with K72_ROOT set to the test's root; the exit code.
  int k72ctl(std::vector<std::string> args) {
    const std::string exe = (build_dir() / "bin/k72ctl").string();
    pid_t pid = fork();
    if (pid == 0) {
      setenv("K72_ROOT", root_.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (!freopen("/dev/null", "w", stdout)) _exit(126);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path b_dir() const { return root_ / "C/Program Files/Vorn/K-72B Color Package"; }
  fs::path c_dir() const { return root_ / "C/Program Files/Vorn/K-72C Color Package"; }
  fs::path root_;
};

TEST_F(ColourPackageInstall, BuiltPackageLandsInBothFamilies) {
  ASSERT_EQ(k72ctl({"colorpack", "install"}), 0);
  const fs::path pkg = b_dir() / "20070417B00";
  EXPECT_EQ(read_bytes(pkg / "color.ini"), read_bytes(package_dir() / "color.ini"));
  EXPECT_TRUE(fs::is_symlink(pkg / "lcms.dll"));
  EXPECT_EQ(fs::read_symlink(pkg / "lcms.dll"), fs::read_symlink(package_dir() / "lcms.dll"));
  EXPECT_EQ(read_bytes(pkg / "Setdata/20070417B00_Y.gms.wax"),
            read_bytes(c_dir() / "20070417B00/Setdata/20070417B00_Y.gms.wax"));
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(c_dir() / "20070417B00/Setdata")) files += e.is_regular_file();
  EXPECT_EQ(files, 89u);
  // Nothing hidden is left behind from the copy.
  for (const auto& e : fs::directory_iterator(b_dir())) EXPECT_NE(e.path().filename().string()[0], '.');
}

TEST_F(ColourPackageInstall, ReinstallReplacesTheOldCopy) {
  ASSERT_EQ(k72ctl({"colorpack", "install", package_dir().string()}), 0);
  const fs::path stale = b_dir() / "20070417B00/stale.ini";
  std::ofstream(stale) << "x";
  ASSERT_EQ(k72ctl({"colorpack", "install", package_dir().string()}), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(b_dir() / "20070417B00/color.ini"));
}

TEST_F(ColourPackageInstall, BadSourcesAreRefusedAndInstallNothing) {
  const fs::path src = root_ / "src";
  fs::create_directories(src / "NoIni");
  fs::create_directories(src / ".hidden");
  std::ofstream(src / ".hidden/color.ini") << "x";
  fs::create_directories(src / "name with blanks");
  std::ofstream(src / "name with blanks/color.ini") << "x";
  fs::create_directories(src / "A23456789012345678");
  std::ofstream(src / "A23456789012345678/color.ini") << "x";
  for (const char* bad : {"missing", "NoIni", ".hidden", "name with blanks", "A23456789012345678"}) {
    EXPECT_NE(k72ctl({"colorpack", "install", (src / bad).string()}), 0) << bad;
  }
  EXPECT_NE(k72ctl({"colorpack", "remove"}), 0);
  EXPECT_FALSE(fs::exists(b_dir()));
}

}  // namespace
