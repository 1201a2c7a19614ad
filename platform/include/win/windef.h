// Base types of the Windows-style API the system's code is written against.
// Strings are UTF-16 (char16_t); the 8-bit "system code page" is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// One calling convention on this platform; the names stay so that entry
// points read as their contracts.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDCALL
#define PASCAL
#define __stdcall
#define __cdecl

// Entry points of a shared object that are bound by name at run time.
#define K72_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define CONST const
#define VOID void
#define IN
#define OUT
#define OPTIONAL

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef int16_t SHORT;
// A fixed 32 bits, because unsigned long is 8 bytes on 64-bit Linux and would change record sizes
// such as the 220 of DEVMODEW.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint32_t ULONG;
typedef uint32_t FLONG;
typedef int32_t LONG;
typedef int32_t INT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
// Two bytes per unit, so 32 units take 64 bytes. Literals must be written u"", since L"" gives
// wchar_t, a different type.
typedef char16_t WCHAR;
typedef WCHAR TCHAR;
typedef float FLOAT;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;

typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef ULONG* PULONG;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* PWCHAR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;

typedef LONG_PTR LRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG HRESULT;

// Handles are opaque pointers; each kind is its own type so that a window
// handle cannot be passed where a key is expected.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// K72_DECLARE_HANDLE(HKEY) makes struct HKEY__ and HKEY as a pointer to it. Such a handle converts
// silently to HANDLE, but coming back from HANDLE needs a cast.
#define K72_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
K72_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
K72_DECLARE_HANDLE(HKEY);
typedef HKEY* PHKEY;
K72_DECLARE_HANDLE(HWND);
K72_DECLARE_HANDLE(HDC);
K72_DECLARE_HANDLE(HMENU);
K72_DECLARE_HANDLE(HICON);
K72_DECLARE_HANDLE(HBITMAP);
K72_DECLARE_HANDLE(HFONT);
K72_DECLARE_HANDLE(HBRUSH);
K72_DECLARE_HANDLE(HPEN);
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HICON HCURSOR;
typedef void* HGDIOBJ;

// All bits set rather than null, so a null test misses it. The reinterpret_cast also keeps it out
// of constant expressions such as case labels.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// The high half is widened to DWORD before the shift, so its top bit is not shifted into the sign
// of an int: MAKELONG(1, 0x8000) gives 0x80000001, negative as a LONG.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// The result is unsigned: a packed -5 comes back as 65531 and needs a cast to SHORT to recover the
// sign.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))

// Counts the terminator too: at most 259 WCHARs of path, in a 520-byte buffer.
#define MAX_PATH 260

typedef struct _POINTL { LONG x; LONG y; } POINTL, *PPOINTL;
typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
typedef SIZE SIZEL;
typedef SIZE* PSIZEL;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;
// Same layout as RECT but a separate type, so one cannot be assigned to the other; copy the four
// fields.
typedef struct _RECTL { LONG left; LONG top; LONG right; LONG bottom; } RECTL, *PRECTL, *LPRECTL;

typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;
typedef struct _SYSTEMTIME {
  // wDayOfWeek stands before wDay, so a positional initialiser goes year, month, weekday, day.
  WORD wYear; WORD wMonth; WORD wDayOfWeek; WORD wDay;
  WORD wHour; WORD wMinute; WORD wSecond; WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength; LPVOID lpSecurityDescriptor; BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Both views share the same 8 bytes, low half first as on a little-endian machine: HighPart 1 and
// LowPart 2 read as QuadPart 4294967298.
typedef union _LARGE_INTEGER { struct { DWORD LowPart; LONG HighPart; } u; LONGLONG QuadPart; } LARGE_INTEGER, *PLARGE_INTEGER;
