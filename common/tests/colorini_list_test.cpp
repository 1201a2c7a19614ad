// The installed colour package list, its lookups and the package choice.
#include <gtest/gtest.h>

#include <string>

#include "colorini.h"
#include "common_test_support.h"
#include "von.h"

namespace {

using commontest::host;
using commontest::read_file;
using commontest::write_file;

// The parser passes over the word at the very start, so TAG0001 becomes the tag. The sixteen zeros
// fill low, the ten base and the five fill values; the 1 after them announces a single hue.
std::string package_text(const std::string& name) {
  return "[K72B] TAG0001 " + name + " 1 2 3 100\nON_YOUR_MARK zedu.dll rovu.dat 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 Std s.icc\n";
}

class Packages : public commontest::TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    // VON_Init fills colorDirK72B, so dir_ can only be taken after it.
    VON_Init();
    dir_ = host(colorDirK72B);
  }
  void TearDown() override {
    CI_FreeColoriniInfo();
    TempRoot::TearDown();
  }
  void install(const std::string& folder, const std::string& text) { write_file(dir_ / folder / "color.ini", text); }
  int count() {
    int n = 0;
    // The last node, whose next is null, is not counted, so even an empty list must supply one
    // node.
    for (ColoriniNode* node = CI_FirstPackage(); node->next; node = node->next) ++n;
    return n;
  }
  std::filesystem::path dir_;
};

// Holds nothing but the package name, so the test relies on GetCIofPPDEV finding it at the start
// and reading no further.
struct FakeDevice {
  WCHAR colorPack[16];
};

TEST_F(Packages, ListsReadablePackagesOnly) {
  install("20070417B00", package_text("20070417B00"));
  install("20080101B01", package_text("20080101B01"));
  // This text is valid, so it is the leading dot of the folder name that keeps the package out.
  install(".hidden", package_text("hidden"));
  install("empty", "");
  std::filesystem::create_directories(dir_ / "nofile");
  write_file(dir_ / "plainfile", package_text("plainfile"));
  CI_GetColoriniInfo();
  EXPECT_EQ(count(), 2);

  colorini* ci = CI_FindPackage(u"20080101B01");
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(sizeof(*ci), 2104u);
  // The seven-character tag is followed by the family letter, not by a terminator.
  EXPECT_EQ(ci->fileTag[7], 'B');
  EXPECT_EQ(ci->mono_gamma, 100);
  EXPECT_STREQ(ci->rbn[0].icc[0].iccFile, "s.icc");
  EXPECT_EQ(CI_FindPackage(u"20080101b01"), nullptr);  // names compare exactly
  EXPECT_EQ(CI_FindPackage(u"hidden"), nullptr);

  FakeDevice device = {u"20070417B00"};
  EXPECT_EQ(GetCIofPPDEV(&device), CI_FindPackage(u"20070417B00"));
  // A mere prefix of an installed name must not match.
  FakeDevice other = {u"2007041"};
  EXPECT_EQ(GetCIofPPDEV(&other), nullptr);

  // The folders that were passed over are noted in the operation log.
  std::string log = read_file(host(logdir) / "K72log_0000000.txt");
  EXPECT_NE(log.find(commontest::utf16le(u"color.ini not read:empty")), std::string::npos);
  EXPECT_NE(log.find(commontest::utf16le(u"color.ini not read:nofile")), std::string::npos);

  // Loading again replaces the list.
  CI_GetColoriniInfo();
  EXPECT_EQ(count(), 2);
}

TEST_F(Packages, ReaderRejectsMissingAndEmptyFiles) {
  install("empty", "");
  WCHAR path[MAX_PATH];
  // colorDirK72B already ends in a backslash, so the folder name follows directly.
  lstrcpyW(path, colorDirK72B);
  lstrcatW(path, u"empty\\color.ini");
  EXPECT_EQ(CI_readini(path), nullptr);
  lstrcpyW(path, colorDirK72B);
  lstrcatW(path, u"none\\color.ini");
  EXPECT_EQ(CI_readini(path), nullptr);
}

TEST_F(Packages, ChoiceFallsBackToDefaultThenGreatest) {
  WCHAR chosen[16];
  CI_GetColoriniInfo();
  // With no package loaded, even a well-formed stored name yields nothing, and the output is
  // emptied.
  EXPECT_EQ(CI_ChoosePackage(u"20070417B00", chosen), CI_CHOICE_NONE);
  EXPECT_EQ(chosen[0], 0);

  // Folder names differ from package names here, which shows that the choice goes by the name
  // inside the text.
  install("a", package_text("20060101B00"));
  install("b", package_text("20080101B01"));
  install("c", package_text("20070417B00"));
  CI_GetColoriniInfo();
  struct Case {
    const char16_t* stored;
    CiChoice choice;
    const char16_t* name;
  } withDefault[] = {
      {u"20060101B00", CI_CHOICE_STORED, u"20060101B00"},
      {u"19990101B00", CI_CHOICE_DEFAULT, u"20070417B00"},
      {u"", CI_CHOICE_DEFAULT, u"20070417B00"},
      {nullptr, CI_CHOICE_DEFAULT, u"20070417B00"},
  };
  for (const Case& c : withDefault) {
    EXPECT_EQ(CI_ChoosePackage(c.stored, chosen), c.choice);
    EXPECT_EQ(std::u16string(chosen), c.name);
  }

  // Folder c held the default package. After the reload 20060101B00 and 20080101B01 remain, and
  // the greater is chosen.
  std::filesystem::remove_all(dir_ / "c");
  CI_GetColoriniInfo();
  EXPECT_EQ(CI_ChoosePackage(u"19990101B00", chosen), CI_CHOICE_GREATEST);
  EXPECT_EQ(std::u16string(chosen), u"20080101B01");
}

}  // namespace
