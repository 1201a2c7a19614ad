/*
 * Checks text conversion between UTF-8 and UTF-16, the Win32 code page, lstr and wsprintf calls,
 * and MulDiv. The tests share no state. Formatting cases sit in a table of small functions that a
 * single loop runs and compares, while buffer limits are tested by direct calls with arrays of
 * known size.
 */
#include <gtest/gtest.h>

#include <string>

#include "k72/strings.h"
#include "win/windows.h"

namespace {

TEST(Strings, Utf8Utf16RoundTripAndRepair) {
  // 22 bytes go in: 5 ASCII, four kana of 3 bytes, a space and a 4-byte emoji. They become 12
  // UTF-16 units.
  const std::string text = "K-72 \xE3\x83\x97\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xBF \xF0\x9F\x96\xA8";  // Japanese + U+1F5A8
  std::u16string w = k72::to_utf16(text);
  EXPECT_EQ(w.size(), 5u + 4u + 1u + 2u);  // the emoji takes a surrogate pair
  EXPECT_EQ(k72::to_utf8(w), text);
  // Broken input becomes U+FFFD instead of being dropped or overrunning.
  EXPECT_EQ(k72::to_utf16(std::string_view("a\xC3", 2)), u"a\uFFFD");
  EXPECT_EQ(k72::to_utf16(std::string_view("\xC0\xAF", 2)), u"\uFFFD");  // overlong '/'
  // A high surrogate without its partner turns into the three bytes of U+FFFD.
  EXPECT_EQ(k72::to_utf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Strings, CodePageCallsFollowTheWindowsSizeRules) {
  // Size query with -1 counts the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  WCHAR small[2];
  // Cleared so that the code read below must come from the failing call.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  char out[16];
  int n = WideCharToMultiByte(CP_ACP, 0, u"\u00e9t\u00e9", -1, out, sizeof out, nullptr, nullptr);
  // Each accented letter takes two bytes: 2 + 1 + 2 plus the terminator.
  EXPECT_EQ(n, 6);
  EXPECT_STREQ(out, "\xC3\xA9t\xC3\xA9");
}

TEST(Strings, LstrCallsAndCaseFolding) {
  WCHAR buf[8];
  // The count of 5 includes the terminator, so four letters are copied; two more then still fit in
  // buf.
  lstrcpynW(buf, u"abcdefghij", 5);
  EXPECT_EQ(std::u16string(buf), u"abcd");
  lstrcatW(buf, u"XY");
  EXPECT_EQ(lstrlenW(buf), 6);
  EXPECT_EQ(lstrcmpiW(u"Program Files", u"PROGRAM FILES"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u00c9cole", u"\u00e9COLE"), 0);  // Latin-1 letters fold too
  EXPECT_LT(lstrcmpW(u"ABC", u"abc"), 0);
  EXPECT_GT(lstrcmpiW(u"abd", u"ABC"), 0);
  EXPECT_EQ(lstrcmpiA("Vorn", "vORN"), 0);
  EXPECT_EQ(lstrlenW(nullptr), 0);
}

struct FormatCase {
  const char16_t* expected;
  std::u16string (*run)();
};

// The lambda must capture nothing to convert to the plain function pointer in FormatCase, so
// arguments have to be constants, not locals.
#define CASE(expected, ...) FormatCase{expected, [] { return k72::format16(__VA_ARGS__); }}

TEST(Strings, WsprintfFormats) {
  const FormatCase cases[] = {
      CASE(u"42|-7|4294967295", u"%d|%i|%u", 42, -7, 0xFFFFFFFFu),
      CASE(u"ff|FF|0x1f", u"%x|%X|%#x", 255, 255, 31),
      CASE(u"[   12][12   ][00012]", u"[%5d][%-5d][%05d]", 12, 12, 12),
      CASE(u"[-0012]", u"[%05d]", -12),
      CASE(u"[  007]", u"[%5.3d]", 7),
      CASE(u"wide|narrow", u"%s|%S", u"wide", "narrow"),
      CASE(u"wide|narrow", u"%ls|%hs", u"wide", "narrow"),
      CASE(u"[  abc][ab   ]", u"[%5s][%-5.2s]", u"abc", u"abcdef"),
      CASE(u"\u65e5|A", u"%S|%c", "\xE6\x97\xA5", u'A'),
      CASE(u"(null)", u"%s", static_cast<const char16_t*>(nullptr)),
      CASE(u"-5|4294967291", u"%ld|%lu", -5, -5),
      CASE(u"100%|x", u"100%%|%c", u'x'),
      CASE(u"12345678901|ffffffffff", u"%I64d|%llx", 12345678901LL, 0xFFFFFFFFFFULL),
      CASE(u"[  ab]", u"[%*s]", 4, u"ab"),
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), std::u16string(c.expected));
}

TEST(Strings, WsprintfLimitsAndNarrowForms) {
  std::u16string big(2000, u'x');
  WCHAR out[1100];
  EXPECT_EQ(wsprintfW(out, u"%s", big.c_str()), 1023);  // 1024 with the terminator
  EXPECT_EQ(out[1023], 0);

  char narrow[64];
  // 2 + 1 + 2 + 1 + 4 bytes: the accented letter counts twice in the narrow result.
  EXPECT_EQ(wsprintfA(narrow, "%s-%S-%04X", "ab", u"\u00e9", 0xBEEF), 10);
  EXPECT_STREQ(narrow, "ab-\xC3\xA9-BEEF");

  WCHAR small[6];
  EXPECT_EQ(_snwprintf(small, 6, u"%d", 12345), 5);
  EXPECT_EQ(std::u16string(small), u"12345");
  EXPECT_EQ(_snwprintf(small, 5, u"%d", 123456), -1);  // did not fit
  // Read with an explicit length, because a result that did not fit need not be terminated.
  EXPECT_EQ(std::u16string(small, 5), u"12345");
}

TEST(Strings, MulDivRounds) {
  EXPECT_EQ(MulDiv(10, 3, 4), 8);   // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  // 1890 * 254 / 400 is 1200.15, which rounds down.
  EXPECT_EQ(MulDiv(1890, 254, 400), 1200);
  // A zero divisor answers -1 instead of trapping.
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
