// MultiByteToWideChar / WideCharToMultiByte (every code page is UTF-8) and
// the language settings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core_internal.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace {

// Converts text between UTF-8 and UTF-16 and answers language queries. Both converters check their
// arguments, convert the whole input into a string and pass it to one shared routine, which
// reports the size or copies the text. The language calls read one environment variable afresh
// each time, and the locale calls fall back on that same language for default locales.
bool known_code_page(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_MACCP || cp == CP_THREAD_ACP || cp == CP_UTF8; }

// Copies converted text out; a zero size asks for the size.
template <class C>
int deliver(const std::basic_string<C>& s, C* out, int size) {
  // Tested before the pointer, so a null out is fine for a size query.
  if (size == 0) return static_cast<int>(s.size());
  if (!out || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // All or nothing: text that does not fit leaves out untouched. No terminator is added here; it
  // is present only if the converted input held one.
  if (s.size() > static_cast<size_t>(size)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::char_traits<C>::copy(out, s.data(), s.size());
  return static_cast<int>(s.size());
}

// Only the first two characters count, so "ja_JP" selects Japanese while "Ja" does not; an unset
// variable gives English.
LANGID ui_language() {
  const char* lang = std::getenv("K72_UI_LANG");
  std::string_view v = lang ? lang : "";
  if (v.substr(0, 2) == "ja" || v.substr(0, 2) == "JA") return MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN);
  return MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT cp, DWORD flags, LPCSTR src, int cb, LPWSTR dst, int cch) {
  if (!known_code_page(cp) || !src || cb == 0 || cb < -1 || cch < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 takes the terminator into the conversion, so "abc" yields 4 units and the
  // result is terminated. An explicit length converts just those bytes.
  std::string_view in = cb == -1 ? std::string_view(src, std::strlen(src) + 1) : std::string_view(src, cb);
  bool bad = false;
  std::u16string s = k72::utf8_to_utf16(in, &bad);
  // Without the flag, malformed input still delivers whatever the converter made of it.
  if (bad && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return deliver(s, dst, cch);
}

int WINAPI WideCharToMultiByte(UINT cp, DWORD, LPCWSTR src, int cch, LPSTR dst, int cb, LPCSTR, LPBOOL used_default) {
  if (!known_code_page(cp) || !src || cch == 0 || cch < -1 || cb < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string_view in = cch == -1 ? std::u16string_view(src, k72::wide_length(src) + 1) : std::u16string_view(src, cch);
  bool bad = false;
  std::string s = k72::utf16_to_utf8(in, &bad);
  // Set before the size is checked, so the caller gets the answer even from a size query or a
  // buffer that is too small.
  if (used_default) *used_default = bad ? TRUE : FALSE;
  return deliver(s, dst, cb);
}

UINT WINAPI GetACP() { return CP_UTF8; }

LANGID WINAPI GetSystemDefaultLangID() { return ui_language(); }
LANGID WINAPI GetUserDefaultLangID() { return ui_language(); }
LANGID WINAPI GetSystemDefaultUILanguage() { return ui_language(); }
LANGID WINAPI GetUserDefaultUILanguage() { return ui_language(); }
LCID WINAPI GetUserDefaultLCID() { return MAKELCID(ui_language(), SORT_DEFAULT); }
LCID WINAPI GetSystemDefaultLCID() { return MAKELCID(ui_language(), SORT_DEFAULT); }

namespace {
// The four hex digits of the locale's language; the default locales (and
// a zero language) stand for the UI language.
bool locale_language_text(LCID locale, LCTYPE type, char (&text)[5]) {
  if ((type & 0xFFFFu) != LOCALE_ILANGUAGE) {
    SetLastError(ERROR_INVALID_FLAGS);
    return false;
  }
  LANGID lang = static_cast<LANGID>(locale & 0xFFFFu);
  if (lang == 0x0800 || lang == 0x0400 || lang == 0) lang = ui_language();
  // Four digits and the terminator fill text exactly; US English gives "0409".
  std::snprintf(text, sizeof(text), "%04x", lang);
  return true;
}
}  // namespace

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int cch) {
  char text[5];
  if (cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!locale_language_text(locale, type, text)) return 0;
  if (cch == 0) return 5;
  if (cch < 5) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text, 5);
  return 5;
}

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int cch) {
  char text[5];
  if (cch < 0 || (cch > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The A form gets the full local buffer, so the caller's own size is checked only below, after
  // the copy.
  int n = GetLocaleInfoA(locale, type, text, cch == 0 ? 0 : static_cast<int>(sizeof(text)));
  if (n == 0 || cch == 0) return n;
  if (cch < n) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Hex digits are ASCII, so widening each char is a full conversion.
  for (int i = 0; i < n; ++i) out[i] = static_cast<WCHAR>(text[i]);
  return n;
}

}  // extern "C"
