// Code pages and languages. The 8-bit "system code page" is UTF-8: CP_ACP,
// CP_OEMCP, CP_THREAD_ACP and CP_UTF8 all convert UTF-8.
#pragma once

#include "windef.h"

#define CP_ACP        0
#define CP_OEMCP      1
#define CP_MACCP      2
#define CP_THREAD_ACP 3
#define CP_UTF8       65001

#define MB_PRECOMPOSED       0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

typedef WORD LANGID;
typedef DWORD LCID;

#define LANG_NEUTRAL  0x00
#define LANG_ENGLISH  0x09
#define LANG_JAPANESE 0x11
#define SUBLANG_NEUTRAL         0x00
#define SUBLANG_DEFAULT         0x01
#define SUBLANG_ENGLISH_US      0x01
#define SUBLANG_JAPANESE_JAPAN  0x01
#define MAKELANGID(p, s) (static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p)))
#define PRIMARYLANGID(lgid) (static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) (static_cast<WORD>(lgid) >> 10)
#define SORT_DEFAULT 0x0
#define MAKELCID(lgid, srtid) (static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | static_cast<DWORD>(static_cast<WORD>(lgid))))
#define LOCALE_SYSTEM_DEFAULT MAKELCID(0x0800, SORT_DEFAULT)
#define LOCALE_USER_DEFAULT   MAKELCID(0x0400, SORT_DEFAULT)

extern "C" {

// Conversions between UTF-16 and UTF-8. A cch/cb of -1 takes the source up to
// and including its terminator. A zero output size returns the size needed.
// Invalid input is replaced with U+FFFD, or fails with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS; a too small
// buffer fails with ERROR_INSUFFICIENT_BUFFER.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                               int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                               int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);
UINT WINAPI GetACP();

// The UI language from K72_UI_LANG: "en" (default) 0x0409, "ja" 0x0411.
LANGID WINAPI GetSystemDefaultLangID();
LANGID WINAPI GetUserDefaultLangID();
LANGID WINAPI GetSystemDefaultUILanguage();
LANGID WINAPI GetUserDefaultUILanguage();
LCID WINAPI GetUserDefaultLCID();
LCID WINAPI GetSystemDefaultLCID();

// Locale information. LOCALE_ILANGUAGE: the language identifier of the
// locale as four hexadecimal digits ("0409", "0411"); the default locales
// are the UI language. cchData 0 returns the size needed (terminator
// included). Other types fail with ERROR_INVALID_FLAGS.
#define LOCALE_ILANGUAGE 0x00000001u
typedef DWORD LCTYPE;
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

}  // extern "C"
