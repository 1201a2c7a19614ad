// The registry: hives of keys holding named, typed values, kept in one
// database file in the platform root and shared by every process of the
// installation. The calls return the error number itself (ERROR_SUCCESS on
// success) and leave the thread's last-error value alone.
//
// Names of keys and values compare without regard to case and keep the case
// they were created with; the empty (or null) value name is the key's default
// value. Value data is stored exactly as given: strings are UTF-16LE and carry
// a terminator only when the writer included one. The "A" calls take and
// return UTF-8 names and convert string data (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) between UTF-8 and the stored UTF-16LE.
//
// Buffer rules: a null data pointer with a size pointer asks for the size; a
// buffer too small gives ERROR_MORE_DATA with the needed size in the size
// variable (bytes for data; for names the buffer length in characters that
// would fit the name and its terminator). Enumerations end with
// ERROR_NO_MORE_ITEMS; subkeys enumerate in case-insensitive name order,
// values in the order they were first written.
//
// Access: HKEY_LOCAL_MACHINE and HKEY_CURRENT_CONFIG change only for the
// administrators of the platform root (uid 0, the root folder's owner, the
// users named in <root>/admins); others open them for reading only
// (MAXIMUM_ALLOWED, as RegOpenKey and RegCreateKey ask, gives KEY_READ).
//
// Errors: ERROR_FILE_NOT_FOUND (missing key or value), ERROR_INVALID_HANDLE,
// ERROR_ACCESS_DENIED (handle opened without the needed right, write rights
// or writes to a machine hive by a non-administrator, a database this
// process may only read, deleting a hive root or a key with subkeys),
// ERROR_KEY_DELETED (the handle's key was deleted meanwhile), ERROR_MORE_DATA,
// ERROR_NO_MORE_ITEMS, ERROR_INVALID_PARAMETER (missing buffer or result
// pointer, a key name over 255 characters), ERROR_NOACCESS (null data with a
// non-zero size), ERROR_BAD_PATHNAME (a path starting with a backslash),
// ERROR_REGISTRY_CORRUPT (database damaged or not a registry, never
// modified), ERROR_REGISTRY_IO_FAILED, ERROR_DISK_FULL, ERROR_BUSY (database
// locked past a 10 s wait).
#pragma once

#include "windef.h"
#include "winerror.h"

#ifdef __cplusplus
extern "C" {
#endif

// Types other headers may declare as well.
typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef LONG LSTATUS;

// ---- Predefined keys ----------------------------------------------------
// HKEY_CURRENT_USER is the hive of the calling process's uid; each uid has
// its own.
#define HKEY_CLASSES_ROOT   (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER   (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS          (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u)))
// Only HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER and HKEY_CURRENT_CONFIG are
// kept; HKEY_CLASSES_ROOT and HKEY_USERS give ERROR_INVALID_HANDLE.

// ---- Value types --------------------------------------------------------
#define REG_NONE                0
#define REG_SZ                  1
#define REG_EXPAND_SZ           2
#define REG_BINARY              3
#define REG_DWORD               4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN    5
#define REG_LINK                6
#define REG_MULTI_SZ            7
#define REG_QWORD               11
#define REG_QWORD_LITTLE_ENDIAN 11

// ---- Access rights ------------------------------------------------------
#ifndef DELETE
#define DELETE                   0x00010000
#endif
#ifndef READ_CONTROL
#define READ_CONTROL             0x00020000
#endif
#ifndef WRITE_DAC
#define WRITE_DAC                0x00040000
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER              0x00080000
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE              0x00100000
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000
#endif
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ     READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE    READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_EXECUTE
#define STANDARD_RIGHTS_EXECUTE  READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_ALL
#define STANDARD_RIGHTS_ALL      0x001F0000
#endif
#ifndef GENERIC_READ
#define GENERIC_READ             0x80000000u
#define GENERIC_WRITE            0x40000000u
#define GENERIC_EXECUTE          0x20000000u
#define GENERIC_ALL              0x10000000u
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED          0x02000000u
#endif

#define KEY_QUERY_VALUE        0x0001
#define KEY_SET_VALUE          0x0002
#define KEY_CREATE_SUB_KEY     0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY             0x0010
#define KEY_CREATE_LINK        0x0020
#define KEY_WOW64_64KEY        0x0100
#define KEY_WOW64_32KEY        0x0200
#define KEY_WOW64_RES          0x0300
#define KEY_READ    ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE)
#define KEY_WRITE   ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE)
#define KEY_EXECUTE (KEY_READ & ~SYNCHRONIZE)
#define KEY_ALL_ACCESS ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | \
                         KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) & ~SYNCHRONIZE)

// ---- Options and dispositions of RegCreateKeyEx --------------------------
#define REG_OPTION_RESERVED       0x00000000
#define REG_OPTION_NON_VOLATILE   0x00000000
#define REG_OPTION_VOLATILE       0x00000001  // kept like a non-volatile key
#define REG_OPTION_CREATE_LINK    0x00000002  // not supported
#define REG_OPTION_BACKUP_RESTORE 0x00000004  // not supported
#define REG_OPTION_OPEN_LINK      0x00000008  // no links exist; ignored

#define REG_CREATED_NEW_KEY     0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// ---- Calls --------------------------------------------------------------
// Opens lpSubKey (a relative path with backslashes; null or empty opens hKey
// itself again) with the rights in samDesired.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

// Opens lpSubKey, creating it and any missing keys on its path. lpClass and
// lpSecurityAttributes are accepted and not kept. lpdwDisposition (optional)
// receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);

LSTATUS WINAPI RegCloseKey(HKEY hKey);
// Every write is on disk when its call returns; this checks the handle and
// keeps the database's log short.
LSTATUS WINAPI RegFlushKey(HKEY hKey);

// lpType, lpData and lpcbData are each optional (lpData needs lpcbData).
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);

// Writes the value in one transaction: readers see the old or the new value,
// never a part of it.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

// Deletes lpSubKey with its values; fails with ERROR_ACCESS_DENIED while the
// key has subkeys.
LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
// Deletes lpSubKey and everything below it; a null lpSubKey empties hKey
// (its subkeys and values) and keeps the key itself.
LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey);

// lpcchName: in, the buffer length in characters; out, the name's length
// without terminator. lpClass receives an empty string when given.
LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);

// Counts and the longest names (characters, without terminator) and data
// (bytes) of the key's subkeys and values; every pointer is optional. Keys
// have no class and no security descriptor: those sizes are 0.
LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

#ifdef __cplusplus
}
#endif

#define RegOpenKeyEx   RegOpenKeyExW
#define RegOpenKey     RegOpenKeyW
#define RegCreateKeyEx RegCreateKeyExW
#define RegCreateKey   RegCreateKeyW
#define RegQueryValueEx RegQueryValueExW
#define RegSetValueEx  RegSetValueExW
#define RegDeleteValue RegDeleteValueW
#define RegDeleteKey   RegDeleteKeyW
#define RegDeleteTree  RegDeleteTreeW
#define RegEnumKeyEx   RegEnumKeyExW
#define RegEnumValue   RegEnumValueW
#define RegQueryInfoKey RegQueryInfoKeyW
