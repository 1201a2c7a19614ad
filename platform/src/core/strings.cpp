// UTF-8 / UTF-16 conversions, case folding and the lstr* calls.
#include "k72/strings.h"

#include <algorithm>

#include "win/winbase.h"

namespace k72 {
namespace {

// Converts between UTF-8 and UTF-16 one code point at a time, folds case by fixed ranges, and
// builds the lstr calls, CharUpperW, CharLowerW and MulDiv. Malformed input turns into U+FFFD and
// sets a flag that the converters never clear, so callers start it at false. The k72 comparisons
// and the lstrcmpi calls share the same folding, which does not depend on the locale.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; advances i. Returns kReplacement and
// sets *bad for malformed, overlong or surrogate sequences.
char32_t decode_utf8(std::string_view s, size_t& i, bool* bad) {
  // The caller guarantees that i is inside s; at least one byte is consumed, so the conversion
  // loop moves on even over bad input.
  auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
  else { *bad = true; return kReplacement; }
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed: E2 82 41 gives one replacement character and then "A".
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) { *bad = true; return kReplacement; }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects forms longer than needed, such as C0 80, whose value 0 is below the two-byte minimum
  // of 0x80.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { *bad = true; return kReplacement; }
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view s, bool* bad) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more units than it has bytes, as four bytes
  // become two units.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = decode_utf8(s, i, bad);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper part 0x3D and lower ten bits 0x200 give the pair D83D
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view s, bool* bad) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The increment consumes the low half as well; without it that half would be read again as a
      // lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      *bad = true;
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string to_utf16(std::string_view utf8) {
  bool bad = false;
  return utf8_to_utf16(utf8, &bad);
}
std::string to_utf8(std::u16string_view utf16) {
  bool bad = false;
  return utf16_to_utf8(utf16, &bad);
}
std::u16string to_utf16(const char* utf8) { return utf8 ? to_utf16(std::string_view(utf8)) : std::u16string(); }
std::string to_utf8(const char16_t* utf16) { return utf16 ? to_utf8(std::u16string_view(utf16)) : std::string(); }

size_t wide_length(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// Maps one unit to one unit, so folding keeps the length, which the size check in equal_nocase
// relies on. Units outside the listed ranges, surrogates included, come back unchanged.
char16_t fold_case(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // 0xD7 is the multiplication sign, which has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);  // Greek
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);               // Cyrillic
  // These letters lie 80 below their lower-case forms: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);             // full-width Latin
  return c;
}

std::u16string fold_case(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = fold_case(c);
  return out;
}

int compare_nocase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold_case(a[i]), y = fold_case(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter string sorts first, so "ab" comes before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equal_nocase(std::u16string_view a, std::u16string_view b) { return a.size() == b.size() && compare_nocase(a, b) == 0; }
bool equal_nocase(std::string_view a, std::string_view b) { return equal_nocase(to_utf16(a), to_utf16(b)); }

}  // namespace k72

// ------------------------------------------------------------- lstr* calls

namespace {
template <class C>
int str_length(const C* s) {
  return s ? static_cast<int>(std::char_traits<C>::length(s)) : 0;
}
template <class C>
C* str_copy(C* d, const C* s) {
  if (!d || !s) return nullptr;
  // The terminator is copied too, so d needs room for the length plus one.
  std::char_traits<C>::copy(d, s, std::char_traits<C>::length(s) + 1);
  return d;
}
template <class C>
C* str_copy_n(C* d, const C* s, int max) {
  // A max of 0 or less leaves d untouched, without a terminator.
  if (!d || !s || max <= 0) return d;
  int i = 0;
  // max includes the terminator: "hello" with max 4 becomes "hel".
  for (; i < max - 1 && s[i]; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}
template <class C>
C* str_cat(C* d, const C* s) {
  if (!d || !s) return nullptr;
  // d must already be terminated and have room for both strings.
  str_copy(d + std::char_traits<C>::length(d), s);
  return d;
}
template <class C>
int str_compare(const C* a, const C* b, bool fold) {
  // Null sorts before any string and equals another null.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (;; ++a, ++b) {
    // Going through the unsigned type keeps bytes from 0x80 up above ASCII; a signed char would be
    // sign-extended first.
    auto x = static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(*a));
    auto y = static_cast<char16_t>(static_cast<std::make_unsigned_t<C>>(*b));
    if (fold) { x = k72::fold_case(x); y = k72::fold_case(y); }
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
}  // namespace

extern "C" {
int WINAPI lstrlenW(LPCWSTR s) { return str_length(s); }
int WINAPI lstrlenA(LPCSTR s) { return str_length(s); }
LPWSTR WINAPI lstrcpyW(LPWSTR d, LPCWSTR s) { return str_copy(d, s); }
LPSTR WINAPI lstrcpyA(LPSTR d, LPCSTR s) { return str_copy(d, s); }
LPWSTR WINAPI lstrcpynW(LPWSTR d, LPCWSTR s, int n) { return str_copy_n(d, s, n); }
LPSTR WINAPI lstrcpynA(LPSTR d, LPCSTR s, int n) { return str_copy_n(d, s, n); }
LPWSTR WINAPI lstrcatW(LPWSTR d, LPCWSTR s) { return str_cat(d, s); }
LPSTR WINAPI lstrcatA(LPSTR d, LPCSTR s) { return str_cat(d, s); }
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return str_compare(a, b, false); }
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return str_compare(a, b, false); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return str_compare(a, b, true); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return str_compare(a, b, true); }

LPWSTR WINAPI CharUpperW(LPWSTR s) {
  for (WCHAR* p = s; p && *p; ++p) {
    WCHAR c = *p;
    // The reverse of the ranges in fold_case. 0xF7 is the division sign, and 0x3C2, the final
    // sigma, has no capital 32 places below.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
      *p = static_cast<WCHAR>(c - 32);
    else if (c >= 0x450 && c <= 0x45F)
      *p = static_cast<WCHAR>(c - 80);
  }
  return s;
}
LPWSTR WINAPI CharLowerW(LPWSTR s) {
  for (WCHAR* p = s; p && *p; ++p) *p = k72::fold_case(*p);
  return s;
}

int WINAPI MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  bool negative = (p < 0) != (c < 0);
  // Magnitudes are taken in unsigned 64-bit arithmetic, so the most negative int causes no
  // overflow.
  unsigned long long mp = p < 0 ? 0ULL - static_cast<unsigned long long>(p) : static_cast<unsigned long long>(p);
  unsigned long long mc = c < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(c)) : static_cast<unsigned long long>(c);
  // 7 * 3 / 2 gives (21 + 1) / 2 = 11, and -7 * 3 / 2 gives -11.
  unsigned long long q = (mp + mc / 2) / mc;  // halves round away from zero
  // The negative range reaches one further than the positive. A return of -1 can also be a genuine
  // quotient.
  if (q > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) return -1;
  return negative ? static_cast<int>(-static_cast<long long>(q)) : static_cast<int>(q);
}
}
