/*
 * Checks how Windows paths become host paths under a private root and how they map back. A drive
 * letter becomes a directory of the root, "." and ".." are resolved, and components that exist
 * take their spelling from the disk whatever case was asked for. Paths that would leave the drive
 * are refused with a Windows error code. The later tests go through the Win32 calls for the
 * current directory, known folders and environment variables, and compare the lengths they return
 * as well as the text.
 */
#include <gtest/gtest.h>

#include "k72/paths.h"
#include "k72/strings.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

using Paths = TempRoot;

// The drive letter is raised to upper case, and a path with a leading backslash but no drive lands
// on C:. In the fourth case "." vanishes, "b\.." cancels out and the doubled backslash counts
// once, leaving C/a/c/d.
TEST_F(Paths, WindowsPathsMapIntoTheRoot) {
  struct Case {
    const char16_t* windows;
    const char* host;  // relative to the root
  } cases[] = {
      {u"C:\\Program Files\\Vorn\\x.ini", "C/Program Files/Vorn/x.ini"},
      {u"c:/Windows/System32", "C/Windows/System32"},
      {u"\\ProgramData\\Vorn", "C/ProgramData/Vorn"},
      {u"C:\\a\\.\\b\\..\\c\\\\d", "C/a/c/d"},
      {u"D:\\setup\\disk1", "D/setup/disk1"},
      {u"C:\\Vorn\\name. ", "C/Vorn/name"},  // trailing dots and spaces go
      {u"\\\\?\\C:\\long\\form", "C/long/form"},
  };
  for (const auto& c : cases) {
    auto host = k72::to_host_path(std::u16string_view(c.windows));
    ASSERT_TRUE(host) << k72::to_utf8(c.windows);
    EXPECT_EQ(*host, root_ / c.host) << k72::to_utf8(c.windows);
  }
}

// Going above the drive is an error here, not clamped to the drive's root as Windows does. In
// C:\Vorn\..\..\x the first ".." uses up Vorn and the second has nothing left to remove. \..\C\x
// is refused too, although it would come back into the drive's directory.
TEST_F(Paths, BadPathsAreRefused) {
  struct Case {
    const char16_t* windows;
    uint32_t error;
  } cases[] = {
      {u"C:\\..\\etc\\passwd", ERROR_BAD_PATHNAME},
      {u"C:\\Vorn\\..\\..\\x", ERROR_BAD_PATHNAME},
      {u"\\..\\C\\x", ERROR_BAD_PATHNAME},
      {u"\\\\server\\share\\x", ERROR_BAD_NETPATH},
      {u"C:\\a<b", ERROR_INVALID_NAME},
      {u"C:\\a|b\\c", ERROR_INVALID_NAME},
      {u"", ERROR_PATH_NOT_FOUND},
      {u"1:\\x", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that a code left by the previous one cannot satisfy the check.
    uint32_t err = 0;
    EXPECT_FALSE(k72::to_host_path(std::u16string_view(c.windows), &err)) << k72::to_utf8(c.windows);
    EXPECT_EQ(err, c.error) << k72::to_utf8(c.windows);
  }
  // Through the file calls the error is the thread's last error.
  EXPECT_EQ(GetFileAttributesW(u"C:\\..\\..\\etc"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
}

TEST_F(Paths, ComponentsMatchWhatExistsIgnoringCase) {
  make_file("C/Program Files/Vorn/K-72B Color Package/color.ini");
  auto host = k72::to_host_path(std::u16string_view(u"c:\\PROGRAM FILES\\vorn\\k-72b color package\\COLOR.INI"));
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, root_ / "C/Program Files/Vorn/K-72B Color Package/color.ini");
  // Below the first missing component the spelling is kept as given.
  host = k72::to_host_path(std::u16string_view(u"C:\\program files\\VORN\\New\\Sub"));
  // "program files" and "VORN" exist and take their disk spelling; New does not, so New and Sub
  // stay as typed.
  EXPECT_EQ(*host, root_ / "C/Program Files/Vorn/New/Sub");
  // An exact match wins over a case-folded one.
  make_file("C/dir/Data.txt");
  // Two names differing only in case need a host file system that tells them apart.
  make_file("C/dir/data.txt");
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"C:\\dir\\data.txt")), root_ / "C/dir/data.txt");
  // DATA.TXT matches both files only by folding. The expected answer is Data.txt, which comes
  // first in byte order.
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"C:\\dir\\DATA.TXT")), root_ / "C/dir/Data.txt");
  // The file calls see the same file.
  EXPECT_NE(GetFileAttributesW(u"C:\\PROGRAM FILES\\VORN\\K-72B COLOR PACKAGE\\Color.Ini"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Paths, HostPathsPassThroughAndMapBack) {
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"/dev/usb/lp0")), "/dev/usb/lp0");
  // A leading slash marks a host path, which is passed on untouched: even its ".." stays.
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"/tmp/../tmp/x")), "/tmp/../tmp/x");
  EXPECT_EQ(k72::to_windows_path(root_ / "C/Program Files/Vorn"), std::u16string(u"C:\\Program Files\\Vorn"));
  // A drive's own directory maps back with a trailing backslash, unlike the directories below it.
  EXPECT_EQ(k72::to_windows_path(root_ / "C"), std::u16string(u"C:\\"));
  EXPECT_FALSE(k72::to_windows_path("/etc/passwd"));
  EXPECT_FALSE(k72::to_windows_path(root_ / "run/spooler.sock"));  // not on a drive
  EXPECT_EQ(k72::to_windows_path_or_host("/etc/passwd"), u"/etc/passwd");
}

TEST_F(Paths, RelativePathsUseTheCurrentDirectory) {
  std::filesystem::create_directories(root_ / "C/Work/Sub");
  ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
  WCHAR buf[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, buf), 0u);
  // Set as C:\work but read back as C:\Work, the spelling on disk.
  EXPECT_EQ(std::u16string(buf), u"C:\\Work");
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"sub\\f.txt")), root_ / "C/Work/Sub/f.txt");
  EXPECT_EQ(*k72::to_host_path(std::u16string_view(u"..\\x")), root_ / "C/x");
  uint32_t err = 0;
  // One ".." from C:\Work reaches the drive's root, so the second would leave the drive.
  EXPECT_FALSE(k72::to_host_path(std::u16string_view(u"..\\..\\x"), &err));
  EXPECT_EQ(err, static_cast<uint32_t>(ERROR_BAD_PATHNAME));

  LPWSTR file_part = nullptr;
  DWORD n = GetFullPathNameW(u"sub\\..\\report.txt", MAX_PATH, buf, &file_part);
  EXPECT_EQ(std::u16string(buf), u"C:\\Work\\report.txt");
  // On success the length leaves out the terminator: 8 for "C:\Work\" and 10 for "report.txt".
  EXPECT_EQ(n, 18u);
  EXPECT_EQ(std::u16string(file_part), u"report.txt");
  // "C:\Work\x" has 9 characters, so 10 with the terminator. A return larger than the buffer means
  // that it did not fit.
  EXPECT_EQ(GetFullPathNameW(u"x", 3, buf, nullptr), 10u);  // size needed with the terminator
}

TEST_F(Paths, KnownFoldersAndEnvironment) {
  WCHAR buf[MAX_PATH];
  struct Case {
    int csidl;
    const char16_t* expected;
  } cases[] = {{CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
               {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
               {CSIDL_WINDOWS, u"C:\\Windows"},
               {CSIDL_SYSTEM, u"C:\\Windows\\System32"}};
  for (const auto& c : cases) {
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, 0, buf), S_OK);
    EXPECT_EQ(std::u16string(buf), c.expected);
  }
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, 0, buf), E_INVALIDARG);
  // The create flag asks for the folder to be made, which the is_directory check below confirms on
  // the host side.
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buf), S_OK);
  std::u16string appdata(buf);
  EXPECT_EQ(appdata, u"C:\\Users\\" + k72::to_utf16(k72::user_name()) + u"\\AppData\\Roaming");
  EXPECT_TRUE(std::filesystem::is_directory(*k72::to_host_path(appdata)));

  // 10 characters for "C:\Windows" and 9 for "\System32", without the terminator.
  EXPECT_EQ(GetSystemDirectoryW(buf, MAX_PATH), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");

  // An unknown variable and a lone percent sign are copied through as they stand. Unlike the calls
  // above, this one counts the terminator on success too.
  DWORD n = ExpandEnvironmentStringsW(u"%ProgramFiles%\\Vorn;%ALLUSERSPROFILE%;%windir%;%NO_SUCH_VAR%;50%", buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf), u"C:\\Program Files\\Vorn;C:\\ProgramData;C:\\Windows;%NO_SUCH_VAR%;50%");
  EXPECT_EQ(n, lstrlenW(buf) + 1u);
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", buf, 3), 11u);  // too small: the size needed

  EXPECT_TRUE(SetEnvironmentVariableW(u"K72_Test_Var", u"value"));
  EXPECT_EQ(GetEnvironmentVariableW(u"k72_test_var", buf, MAX_PATH), 5u);
  // The value needs 5 characters and a terminator, so a buffer of 3 yields 6. The variable is
  // found under each spelling of its name.
  EXPECT_EQ(GetEnvironmentVariableW(u"K72_TEST_VAR", buf, 3), 6u);
  EXPECT_TRUE(SetEnvironmentVariableW(u"K72_TEST_VAR", nullptr));
  // Zero alone could also mean an empty value; the last error tells that the variable is gone.
  EXPECT_EQ(GetEnvironmentVariableW(u"K72_TEST_VAR", buf, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

  ASSERT_GT(GetTempPathW(MAX_PATH, buf), 0u);
  std::u16string temp(buf);
  // The trailing backslash lets a caller append a file name directly.
  EXPECT_EQ(temp.back(), u'\\');
  EXPECT_TRUE(std::filesystem::is_directory(*k72::to_host_path(temp)));
}

}  // namespace
