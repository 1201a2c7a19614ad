/*
 * Checks the system queries: Windows version, clock scale, UI language, time conversion and the
 * Local, Global and Heap allocators. The version and language settings are read anew at each call,
 * so tests change the environment in place and unset it at the end to keep later tests on the
 * defaults. The clock scale is tested by starting a probe program with the variable set and
 * reading the figures it prints.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "win/windows.h"

namespace {

TEST(System, VersionFollowsTheSetting) {
  struct Case {
    const char* setting;
    DWORD major, minor;
  } cases[] = {{nullptr, 6, 0}, {"5.0", 5, 0}, {"5.1", 5, 1}, {"6.1", 6, 1}, {"junk", 6, 0}, {"10", 10, 0}};
  // An unset or unreadable setting falls back to 6.0, and a number without a minor part, such as
  // "10", gets minor version 0.
  for (const auto& c : cases) {
    if (c.setting) setenv("K72_OS_VERSION", c.setting, 1);
    else unsetenv("K72_OS_VERSION");
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, c.major) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(v.dwMinorVersion, c.minor) << (c.setting ? c.setting : "unset");
    EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    OSVERSIONINFOEXA ex{};
    // The size field tells the call which structure it was given, so the longer one passes through
    // the cast and has its product type filled in.
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, c.major);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  }
  unsetenv("K72_OS_VERSION");
  OSVERSIONINFOW bad{};
  // Matches neither structure size, so the call must refuse it.
  bad.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&bad));
}

// The scale comes from the environment of a fresh process.
TEST(System, TimeScaleComesFromTheEnvironment) {
  const char* build = getenv("K72_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  struct Case {
    const char* setting;
    double scale;
    // Real milliseconds for one platform second: at 0.01 that is 10, so at least 9 is expected; at
    // 0.002 it is 2, so at least 1.5. A setting that is no number leaves the scale at 1.
    double min_real, max_real;
  } cases[] = {{"0.01", 0.01, 9, 900}, {"0.002", 0.002, 1.5, 900}, {"bogus", 1, 990, 1e9}};
  for (const auto& c : cases) {
    // The assignment in front of the command reaches the probe alone, not this process.
    std::string cmd = std::string("K72_TIME_SCALE=") + c.setting + " " + build + "/test-bin/k72core_clock_probe";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    double scale = 0, real = 0;
    unsigned ticks = 0;
    // Blocks until the probe has printed its three values, so it must come before pclose.
    EXPECT_EQ(fscanf(p, "%lf %lf %u", &scale, &real, &ticks), 3) << c.setting;
    pclose(p);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.setting;
    EXPECT_GE(real, c.min_real) << c.setting;
    EXPECT_LT(real, c.max_real) << c.setting;
    // A platform second passed; upper bounds on time only tell a scaled
    // sleep from an unscaled one, so a busy machine cannot fail them.
    EXPECT_GE(ticks, 999u) << c.setting;
  }
}

TEST(System, UiLanguageFollowsTheSetting) {
  unsetenv("K72_UI_LANG");
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
  setenv("K72_UI_LANG", "ja", 1);
  EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
  // The language ID keeps the primary language in its low ten bits: 0x0411 gives 0x11.
  EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), LANG_JAPANESE);
  unsetenv("K72_UI_LANG");
}

TEST(System, LocaleLanguageIsFourHexDigits) {
  WCHAR text[8] = {};
  setenv("K72_UI_LANG", "ja", 1);
  // The count includes the terminator: four digits and a zero.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 8), 5);
  EXPECT_EQ(std::u16string(text), u"0411");
  unsetenv("K72_UI_LANG");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 8), 5);
  EXPECT_EQ(std::u16string(text), u"0409");
  // A size of 0 asks for the required length without writing.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, nullptr, 0), 5);
  // Four units hold the digits but not the terminator, so the call fails.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, text, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, 0x2, text, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(System, FileTimeAndSystemTimeConvert) {
  // The third field is the day of the week. It is passed as 0, does not affect the conversion, and
  // comes back computed from the date.
  SYSTEMTIME st{2007, 2, 0, 28, 23, 59, 58, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2007);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 28);
  EXPECT_EQ(back.wDayOfWeek, 3);  // a Wednesday
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 123);
  // 1601-01-01 is FILETIME 0.
  SYSTEMTIME epoch{1601, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
  EXPECT_EQ(ft.dwLowDateTime, 0u);
  EXPECT_EQ(ft.dwHighDateTime, 0u);
  // April has 30 days, so the date is rejected rather than carried over into May.
  SYSTEMTIME impossible{2007, 4, 0, 31, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&impossible, &ft));
  // The clock and the conversion agree on the present year.
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME now{}, sys{};
  FileTimeToSystemTime(&ft, &now);
  GetSystemTime(&sys);
  // The two clock readings happen at different moments, so just the year is compared.
  EXPECT_EQ(now.wYear, sys.wYear);
}

TEST(System, HeapsZeroResizeAndRefuseForeignBlocks) {
  auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(LocalSize(p), 64u);
  p[0] = 9;
  // The block may move, so p must take the returned address. The old contents stay and the added
  // part is zeroed.
  p = static_cast<unsigned char*>(LocalReAlloc(p, 4096, LMEM_MOVEABLE | LMEM_ZEROINIT));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[4095], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
  EXPECT_EQ(LocalFree(p), p);  // a second free fails and returns the block
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  int stack = 0;
  // These free calls return null on success and the pointer itself on failure.
  EXPECT_EQ(GlobalFree(&stack), &stack);

  HGLOBAL g = GlobalAlloc(GHND, 10);
  // Locking returns the handle itself: here a movable block's handle is also its address.
  EXPECT_EQ(GlobalLock(g), g);
  EXPECT_EQ(GlobalSize(g), 10u);
  GlobalUnlock(g);
  EXPECT_EQ(GlobalFree(g), nullptr);
  void* h = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 5);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, h));
}

}  // namespace
