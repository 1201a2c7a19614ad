/*
 * Takes the test module through loading, binding and freeing, then checks modules that offer
 * functions registered at run time. Each test runs in a TempRoot, where root_/C stands for drive
 * C:, so a module copied there can be loaded and deleted by its Windows path. The module's DllMain
 * appends a letter to a log file, and the first test reads attach and detach from that. The
 * environment variables steering the module and the reported system version are process-wide, so
 * the tests unset them after use.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "k72/modules.h"
#include "k72/strings.h"
#include "temp_root.h"
#include "win/windows.h"

namespace {

using Modules = TempRoot;

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison with "A".
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST_F(Modules, LoadBindAndFreeCallsDllMainOnce) {
  auto log = root_ / "dllmain.log";
  // Has to be set before the first load, since DllMain looks it up on each call. The log is opened
  // for appending, so its letters stand in the order of the calls.
  setenv("K72_TEST_MODULE_LOG", log.c_str(), 1);
  HMODULE h = LoadLibraryW(u"K72CORE_TEST_MODULE.DLL");  // plain name, case folded, ".dll" for ".so"
  ASSERT_NE(h, nullptr) << GetLastError();
  WCHAR path[1024];
  ASSERT_GT(GetModuleFileNameW(h, path, 1024), 0u);
  std::string host = k72::to_utf8(path);
  EXPECT_EQ(std::filesystem::path(host).filename(), "k72core_test_module.so");
  // Loading by the host path finds the module already loaded and takes a second reference. The
  // GetModuleHandleW below takes none: two frees are enough to detach.
  HMODULE again = LoadLibraryA(host.c_str());
  EXPECT_EQ(again, h);
  EXPECT_EQ(GetModuleHandleW(u"k72core_test_module.dll"), h);

  auto fn = reinterpret_cast<int (*)(int)>(GetProcAddress(h, "TestExport"));
  ASSERT_NE(fn, nullptr);
  // TestExport triples its argument. Its GetLastError() * 0 term leaves the result alone but makes
  // the module use that function, which the next lookup needs.
  EXPECT_EQ(fn(5), 15);
  // A function of a library the module uses is not one of its exports.
  EXPECT_EQ(GetProcAddress(h, "GetLastError"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  // Two loads need two frees: the first leaves the log at "A", the second runs the detach, and a
  // third finds nothing to free.
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(slurp(log), "A");
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(slurp(log), "AD");
  EXPECT_FALSE(FreeLibrary(h));

  // A loaded image cannot be deleted; after the last free it can.
  std::filesystem::path copy = root_ / "C/mod.dll";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(host, copy);
  HMODULE copied = LoadLibraryW(u"C:\\mod.dll");
  ASSERT_NE(copied, nullptr);
  EXPECT_FALSE(DeleteFileW(u"C:\\mod.dll"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FreeLibrary(copied));
  EXPECT_TRUE(DeleteFileW(u"C:\\mod.dll"));

  setenv("K72_TEST_MODULE_FAIL", "1", 1);
  // The error shows that the module was found without any extension and that its DllMain ran and
  // returned FALSE.
  EXPECT_EQ(LoadLibraryW(u"k72core_test_module"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
  unsetenv("K72_TEST_MODULE_FAIL");
  unsetenv("K72_TEST_MODULE_LOG");
}

TEST_F(Modules, MissingModulesAndWindowsPaths) {
  EXPECT_EQ(LoadLibraryW(u"no_such_module.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\Vorn\\none.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // A module copied into the root loads through its Windows path.
  const char* build = getenv("K72_BUILD_DIR");
  // Stops here when the variable is unset, because a path cannot be built from a null pointer.
  ASSERT_NE(build, nullptr);
  auto dir = root_ / "C/Program Files/Vorn";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(build) / "lib/k72core_test_module.so", dir / "k72core_test_module.dll");
  HMODULE h = LoadLibraryW(u"c:\\program files\\vorn\\K72CORE_TEST_MODULE.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_NE(GetProcAddress(h, "TestExport"), nullptr);
  FreeLibrary(h);
  // Not a shared object at all.
  std::ofstream(dir / "broken.dll") << "not an ELF file";
  // The file exists but is no loadable image, so the error differs from that of a missing module.
  EXPECT_EQ(LoadLibraryW(u"C:\\Program Files\\Vorn\\broken.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

DWORD WINAPI fake_console_session() { return 1; }

TEST_F(Modules, PseudoModulesOfferRegisteredFunctions) {
  HMODULE k32 = GetModuleHandleW(u"KERNEL32.DLL");
  ASSERT_NE(k32, nullptr);
  EXPECT_EQ(GetModuleHandleA("kernel32"), k32);
  EXPECT_EQ(LoadLibraryW(u"Kernel32.dll"), k32);
  EXPECT_NE(GetModuleHandleW(u"WtsApi32.dll"), nullptr);
  EXPECT_EQ(GetProcAddress(k32, "K72NotRegistered"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  k72::register_module_function("kernel32.dll", "K72TestSession", &fake_console_session);
  auto fn = reinterpret_cast<DWORD (*)()>(GetProcAddress(k32, "K72TestSession"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 1u);
  // Registering null under the same name withdraws the function.
  k72::register_module_function("kernel32.dll", "K72TestSession", static_cast<k72::ModuleFunction>(nullptr));
  EXPECT_EQ(GetProcAddress(k32, "K72TestSession"), nullptr);
  // A function Windows gained in 5.1 is absent on 5.0.
  k72::register_module_function("WTSAPI32", "K72TestXpOnly", &fake_console_session, 5, 1);
  HMODULE wts = GetModuleHandleW(u"wtsapi32.dll");
  setenv("K72_OS_VERSION", "5.0", 1);
  // The version is consulted at each lookup: the same handle and registration give null under 5.0
  // and the function under 5.1.
  EXPECT_EQ(GetProcAddress(wts, "K72TestXpOnly"), nullptr);
  setenv("K72_OS_VERSION", "5.1", 1);
  EXPECT_NE(GetProcAddress(wts, "K72TestXpOnly"), nullptr);
  unsetenv("K72_OS_VERSION");
  // The module that holds an address: here the platform library.
  HMODULE platform = nullptr;
  // With FROM_ADDRESS the name argument carries an address, hence the cast. UNCHANGED_REFCOUNT
  // means no FreeLibrary is owed.
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&GetLastError), &platform));
  WCHAR lib[1024];
  ASSERT_GT(GetModuleFileNameW(platform, lib, 1024), 0u);
  EXPECT_EQ(std::filesystem::path(k72::to_utf8(lib)).filename(), "libk72platform.so");
  EXPECT_EQ(k72::module_path_of(reinterpret_cast<const void*>(&GetLastError)), std::filesystem::path(k72::to_utf8(lib)));
  // The executable itself.
  WCHAR path[1024];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, 1024), 0u);
  EXPECT_EQ(std::filesystem::path(k72::to_utf8(path)), k72::executable_path());
  // Three characters and the terminator fill the buffer. A return equal to the buffer size tells
  // the caller the path was cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 4), 4u);  // cut short and terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(path[3], 0);
}

}  // namespace
