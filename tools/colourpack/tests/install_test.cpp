// Installing a package folder (k72ctl colorpack install): it lands in the
// platform root's colour package folders, replaces an older copy, and bad
// sources change nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "install.h"
#include "package_dir.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty platform root: SetUp creates a temporary directory and points
// K72_ROOT at it, so installs land under root_ and TearDown can delete everything at once.
class ColourPackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/colourpack-install-XXXXXX";
    // mkdtemp replaces the X's in the array itself, so tmpl must be writable and root_ and
    // K72_ROOT can be set only after this call.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("K72_ROOT", tmpl, 1);
  }
  void TearDown() override {
    unsetenv("K72_ROOT");
    fs::remove_all(root_);
  }

  // True when the package installed; the error text otherwise.
  ::testing::AssertionResult install(const fs::path& source) {
    std::string error;
    const fs::path installed = colourpack::install_package(source, error);
    // An empty path is the failure signal, with the reason in error; on success the path must be
    // the K-72B copy, named after the source folder.
    if (installed.empty()) return ::testing::AssertionFailure() << error;
    if (installed != b_dir() / source.filename()) return ::testing::AssertionFailure() << "installed at " << installed;
    return ::testing::AssertionSuccess();
  }

  fs::path b_dir() const { return root_ / "C/Program Files/Vorn/K-72B Color Package"; }
  fs::path c_dir() const { return root_ / "C/Program Files/Vorn/K-72C Color Package"; }
  fs::path root_;
};

TEST_F(ColourPackageInstall, BuiltPackageLandsInBothFamilies) {
  ASSERT_TRUE(install(colourpack::built_package_dir()));
  const fs::path pkg = b_dir() / "20070417B00";
  EXPECT_EQ(read_bytes(pkg / "color.ini"), read_bytes(package_dir() / "color.ini"));
  EXPECT_TRUE(fs::is_symlink(pkg / "lcms.dll"));
  EXPECT_EQ(fs::read_symlink(pkg / "lcms.dll"), fs::read_symlink(package_dir() / "lcms.dll"));
  EXPECT_EQ(read_bytes(pkg / "Setdata/20070417B00_Y.gms.wax"),
            read_bytes(c_dir() / "20070417B00/Setdata/20070417B00_Y.gms.wax"));
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(c_dir() / "20070417B00/Setdata")) files += e.is_regular_file();
  // 49 wax files (6 single, 35 from seven five-letter kinds, 8 HAT) plus 40 dye files (5 single,
  // 28, 7).
  EXPECT_EQ(files, 89u);
  // Nothing hidden is left behind from the copy.
  for (const auto& e : fs::directory_iterator(b_dir())) EXPECT_NE(e.path().filename().string()[0], '.');
}

TEST_F(ColourPackageInstall, ReinstallReplacesTheOldCopy) {
  ASSERT_TRUE(install(package_dir()));
  // The source has no such file, so it disappears only if the old folder is replaced rather than
  // merged into.
  const fs::path stale = b_dir() / "20070417B00/stale.ini";
  std::ofstream(stale) << "x";
  ASSERT_TRUE(install(package_dir()));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(b_dir() / "20070417B00/color.ini"));
}

TEST_F(ColourPackageInstall, BadSourcesAreRefusedAndInstallNothing) {
  const fs::path src = root_ / "src";
  fs::create_directories(src / "NoIni");
  fs::create_directories(src / ".hidden");
  std::ofstream(src / ".hidden/color.ini") << "x";
  fs::create_directories(src / "name with blanks");
  // This folder, like .hidden and the 18-character one, has a color.ini, so only its name can be
  // the reason for refusal.
  std::ofstream(src / "name with blanks/color.ini") << "x";
  fs::create_directories(src / "A23456789012345678");
  std::ofstream(src / "A23456789012345678/color.ini") << "x";
  for (const char* bad : {"missing", "NoIni", ".hidden", "name with blanks", "A23456789012345678"}) {
    EXPECT_FALSE(install(src / bad)) << bad;
  }
  // Even the parent folder must be absent, so a source has to be refused before any destination is
  // created.
  EXPECT_FALSE(fs::exists(b_dir()));
}

}  // namespace
