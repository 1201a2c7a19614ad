/*
 * Checks the Win32 file calls against a temporary root in which C:\Data\f.bin is the host file
 * C/Data/f.bin. Tests set up files directly on the host, act through the Win32 calls, and then
 * compare the return value, the last error and often the host file itself. Many paths differ in
 * case from the names on disk, so lookups that ignore case are tested throughout. The last error
 * is read right after the call it belongs to, before another call can change it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "k72/paths.h"
#include "k72/strings.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

using Files = TempRoot;

// Reads the host file without going through the calls under test. A file that cannot be opened
// gives "<missing>", which keeps it apart from an empty one.
std::string read_all(const std::filesystem::path& p) {
  FILE* f = fopen(p.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

TEST_F(Files, CreationDispositionsAndTheirErrors) {
  std::filesystem::create_directories(root_ / "C/Data");
  struct Case {
    DWORD disposition;
    bool exists_before;
    bool opens;
    DWORD error;  // last error after the call
    const char* content_after;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<missing>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    auto host = root_ / "C/Data/f.bin";
    // Removes what the previous case left, so exists_before alone decides the starting state.
    std::filesystem::remove(host);
    if (c.exists_before) make_file("C/Data/f.bin", "old");
    // A value none of the cases expects: a successful open has to set the last error itself, to
    // ERROR_SUCCESS or ERROR_ALREADY_EXISTS, and not leave it alone.
    SetLastError(12345);
    HANDLE h = CreateFileW(u"C:\\DATA\\f.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " existing " << c.exists_before);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(read_all(host), c.content_after);
  }
  // A missing folder on the way is a path error; opening a folder as a file
  // is refused.
  EXPECT_EQ(CreateFileW(u"C:\\Nowhere\\f", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"C:\\Nowhere\\f", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"C:\\Data", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Truncating needs write access. C:\Data\f does not exist either, so this also shows that the
  // parameter check wins over ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileW(u"C:\\Data\\f", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, ReadWriteSeekSizeAndTruncate) {
  HANDLE h = CreateFileW(u"C:\\log.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // Offset 4 of "0123456789" is the digit 4, so the three bytes read next are "456".
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "456");
  // Two bytes before the end of ten is offset 8, so a request for 16 bytes returns only the last
  // 2.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr));  // end of file: success with 0 bytes
  EXPECT_EQ(n, 0u);
  // The pointer stands at 10, so moving back 100 would give -90.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // SetEndOfFile cuts at the current pointer, which makes the new size 5.
  SetFilePointer(h, 5, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));

  // A second handle asking for write while the first shares only reading.
  EXPECT_EQ(CreateFileW(u"C:\\log.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // h is still open and was not opened with delete sharing.
  EXPECT_FALSE(DeleteFileW(u"C:\\log.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Sharing has to fit both ways: h allows other readers, and this handle allows the write access
  // that h already has.
  HANDLE reader = CreateFileW(u"C:\\log.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reader);
  CloseHandle(h);
  // h is closed by now, so its old value must be refused and not read from.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(DeleteFileW(u"C:\\LOG.TXT"));
  EXPECT_FALSE(DeleteFileW(u"C:\\LOG.TXT"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, ReadOnlyAttributeProtectsTheFile) {
  make_file("C/ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  // An exact comparison: no other attribute bit may be reported along with read-only.
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\RO.TXT", GetFileExInfoStandard, &info));
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(info.nFileSizeLow, 4u);
  EXPECT_EQ(CreateFileW(u"C:\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Setting NORMAL clears read-only, after which the delete that was refused above succeeds.
  EXPECT_TRUE(SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\ro.txt"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\ro.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FoldersCreateAndRemoveWithWindowsErrors) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Vorn", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"c:\\VORN", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only the last folder of a path is created; a missing parent is an error and is not made on the
  // way.
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\K-72", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Vorn"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  make_file("C/Vorn/inside.txt");
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Vorn"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileW(u"C:\\Vorn"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileW(u"C:\\Vorn\\inside.txt"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\vorn"));
}

TEST_F(Files, FindFirstFileMatchesWildcardsIgnoringCase) {
  for (const char* name : {"Color.INI", "color2.ini", "setdata.bin", "README", "a.b.ini"}) make_file(std::string("C/Pkg/") + name);
  std::filesystem::create_directories(root_ / "C/Pkg/Sub");
  // Collects the names into a set, so the order of the search does not matter. A failed first
  // search gives an empty set; a finished one must end with ERROR_NO_MORE_FILES.
  auto list = [](const char16_t* spec) {
    std::set<std::string> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(spec, &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.insert(k72::to_utf8(fd.cFileName));
    while (FindNextFileW(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using S = std::set<std::string>;
  // The star also spans dots, which is why a.b.ini is in the result.
  EXPECT_EQ(list(u"C:\\pkg\\*.ini"), (S{"Color.INI", "color2.ini", "a.b.ini"}));
  // The question mark stands for exactly one character here, so Color.INI, with nothing between
  // the r and the dot, is left out.
  EXPECT_EQ(list(u"C:\\PKG\\color?.ini"), (S{"color2.ini"}));
  EXPECT_EQ(list(u"C:\\Pkg\\COLOR.ini"), (S{"Color.INI"}));
  // A pattern ending in ".*" also matches a name that has no dot.
  EXPECT_EQ(list(u"C:\\Pkg\\readme.*"), (S{"README"}));
  EXPECT_EQ(list(u"C:\\Pkg\\*"), (S{".", "..", "Color.INI", "color2.ini", "setdata.bin", "README", "a.b.ini", "Sub"}));
  EXPECT_EQ(list(u"C:\\*"), (S{"Pkg"}));  // no dot entries at a drive's top

  WIN32_FIND_DATAW fd;
  // A folder without a match and a missing folder give different errors.
  EXPECT_EQ(FindFirstFileW(u"C:\\Pkg\\*.xyz", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"C:\\NoDir\\*", &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Without a wildcard the folder itself is found, not what is in it.
  HANDLE h = FindFirstFileW(u"C:\\Pkg\\Sub", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(h);
}

TEST_F(Files, CopyAndMove) {
  make_file("C/a.txt", "alpha");
  make_file("C/b.txt", "beta");
  // TRUE as the last argument forbids overwriting, so b.txt must keep its text.
  EXPECT_FALSE(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(read_all(root_ / "C/b.txt"), "beta");
  EXPECT_TRUE(CopyFileW(u"C:\\A.TXT", u"C:\\b.txt", FALSE));
  EXPECT_EQ(read_all(root_ / "C/b.txt"), "alpha");
  EXPECT_FALSE(CopyFileW(u"C:\\none.txt", u"C:\\c.txt", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_FALSE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // After the copy above both files hold "alpha". New text in the source lets the check on b.txt
  // tell a real move from one that did nothing.
  make_file("C/a.txt", "new");
  EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read_all(root_ / "C/b.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/a.txt"));
}

TEST_F(Files, DelayedDeleteAndMoveRunAtTheNextStart) {
  make_file("C/Windows/System32/old.dll", "in use");
  make_file("C/stage/new.dll", "fresh");
  make_file("C/stage/target.dll", "to be replaced");
  // A null destination asks for a delete.
  ASSERT_TRUE(MoveFileExW(u"C:\\Windows\\System32\\old.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(MoveFileExW(u"C:\\stage\\new.dll", u"C:\\stage\\target.dll",
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
  // The source does not exist, yet the request is accepted, and the run below still returns 0.
  ASSERT_TRUE(MoveFileExW(u"C:\\never\\there.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  // Nothing happens until the pending list runs.
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/Windows/System32/old.dll"));
  EXPECT_EQ(k72::run_pending_file_operations(), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Windows/System32/old.dll"));
  EXPECT_EQ(read_all(root_ / "C/stage/target.dll"), "fresh");
  // The list is empty afterwards: a second run does nothing.
  EXPECT_EQ(std::filesystem::file_size(k72::pending_file_operations_path()), 0u);
  // Puts back a file that the first run deleted. If its entry were still on the list, the second
  // run would delete it again.
  make_file("C/Windows/System32/old.dll", "reinstalled");
  EXPECT_EQ(k72::run_pending_file_operations(), 0);
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/Windows/System32/old.dll"));
}

TEST_F(Files, TempFileNamesAreNewFiles) {
  WCHAR dir[MAX_PATH], name1[MAX_PATH], name2[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
  // With 0 as the number, the call picks a free name and creates the file, so two calls in a row
  // give different names.
  UINT a = GetTempFileNameW(dir, u"k72xyz", 0, name1);
  UINT b = GetTempFileNameW(dir, u"k72xyz", 0, name2);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(std::u16string(name1), std::u16string(name2));
  // Position 0 means the name starts with the folder followed by k72; only the first three
  // characters of the prefix are used.
  EXPECT_EQ(std::u16string(name1).find(std::u16string(dir) + u"k72"), 0u);
  EXPECT_NE(GetFileAttributesW(name1), INVALID_FILE_ATTRIBUTES);
  // A folder that does not exist gives 0, the failure value, and no file.
  EXPECT_EQ(GetTempFileNameW(u"C:\\no such dir", u"k", 0, name1), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

}  // namespace
