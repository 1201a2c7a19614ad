// Exported entry points of the image-processing library k72rovu (built as
// k72rovu.so). The driver loads the library by path and binds each function
// by name; the typedefs below are the types it binds them to.
#pragma once

#include "win/windef.h"

#ifndef K72ROVU_API
#define K72ROVU_API extern "C"
#endif

// The library's file name as built; a colour package installs it under the
// name its color.ini gives.
#define K72ROVU_FILE_NAME "k72rovu.so"

// Log writers handed in by the driver. Each receives the serial number set by
// NCA2_SetSN, the source tag 'W' and a text; the value forms follow.
typedef void (WINAPI* NCA2_LOG_WSTR)(INT sn, CHAR tag, LPCSTR text, LPCWSTR value);
typedef void (WINAPI* NCA2_LOG_HEX)(INT sn, CHAR tag, LPCSTR text, ULONG_PTR value);  // "0x%x"
typedef void (WINAPI* NCA2_LOG_DEC)(INT sn, CHAR tag, LPCSTR text, INT value);        // "%d"
typedef void (WINAPI* NCA2_LOG_STR)(INT sn, CHAR tag, LPCSTR text, LPCSTR value);
typedef void (WINAPI* NCA2_LOG_TEXT)(INT sn, CHAR tag, LPCSTR text);

// Gamma table layout: four 256-entry curves (cyan, magenta, yellow, black).
#define NCA2_GAMMA_TABLE_SIZE 1024

K72ROVU_API void WINAPI NCA2_SetDebugMessage(NCA2_LOG_WSTR log_wstr, NCA2_LOG_HEX log_hex,
                                             NCA2_LOG_DEC log_dec, NCA2_LOG_STR log_str,
                                             NCA2_LOG_TEXT log_text);
K72ROVU_API void WINAPI NCA2_SetSN(INT sn);
K72ROVU_API void WINAPI NCA2_InfoDir(LPCWSTR dir);
K72ROVU_API void WINAPI NCA2_SetBaseA(INT b0, INT b1, INT b2, INT b3, INT b4, INT b5, INT b6, INT b7);
K72ROVU_API void WINAPI NCA2_makeLinearGammaTable(void);
K72ROVU_API void WINAPI NCA2_makeNCA2GammaTable(void);
K72ROVU_API BYTE* WINAPI NCA2_GetGammaTable(void);
// Converts rows x width BGR pixels (3 bytes each) into CMYK (4 bytes each)
// through the profile; 1 on success, 0 on failure.
K72ROVU_API INT WINAPI NCA2_GetProfile(const BYTE* input, BYTE* output, INT width, INT rows,
                                       LPCSTR profile_path, INT intent, INT ribbon);

K72ROVU_API void WINAPI ROVU_SetGeom(INT x, INT y);
// 0 on success, a negative error number on failure (-22 for a short or
// foreign file, the negated errno when the file cannot be opened).
K72ROVU_API INT WINAPI ROVU_ReadROVU(LPCSTR path);
K72ROVU_API void WINAPI ROVU_SetHeadRank(INT rank);
K72ROVU_API void WINAPI ROVU_SetFlagFileout(INT flag);
K72ROVU_API INT WINAPI ROVU_GetWPDMID(void);
K72ROVU_API DWORD WINAPI ROVU_GetROVUFileVersion(void);
K72ROVU_API LPCWSTR WINAPI ROVU_GetSupportedSetdata(void);
K72ROVU_API void WINAPI ROVU_SetRibbonType(INT ribbon);
K72ROVU_API void WINAPI ROVU_SetNCA2Setting(INT a1, INT a2, INT a3, INT a4, INT a5, INT a6, INT a7, INT a8);
// Processes plane p (0 yellow, 1 magenta, 2 cyan, 3 black) of X x Y bytes in
// place; the result carries no meaning.
K72ROVU_API INT WINAPI ROVU_ProcessOnePlane(INT p, BYTE* plane);
K72ROVU_API void WINAPI ROVU_FreeResource(void);

// Types of the bound functions, in the order above.
typedef void (WINAPI* PFN_NCA2_SetDebugMessage)(NCA2_LOG_WSTR, NCA2_LOG_HEX, NCA2_LOG_DEC, NCA2_LOG_STR,
                                                NCA2_LOG_TEXT);
typedef void (WINAPI* PFN_NCA2_SetSN)(INT);
typedef void (WINAPI* PFN_NCA2_InfoDir)(LPCWSTR);
typedef void (WINAPI* PFN_NCA2_SetBaseA)(INT, INT, INT, INT, INT, INT, INT, INT);
typedef void (WINAPI* PFN_NCA2_makeLinearGammaTable)(void);
typedef void (WINAPI* PFN_NCA2_makeNCA2GammaTable)(void);
typedef BYTE* (WINAPI* PFN_NCA2_GetGammaTable)(void);
typedef INT (WINAPI* PFN_NCA2_GetProfile)(const BYTE*, BYTE*, INT, INT, LPCSTR, INT, INT);
typedef void (WINAPI* PFN_ROVU_SetGeom)(INT, INT);
typedef INT (WINAPI* PFN_ROVU_ReadROVU)(LPCSTR);
typedef void (WINAPI* PFN_ROVU_SetHeadRank)(INT);
typedef void (WINAPI* PFN_ROVU_SetFlagFileout)(INT);
typedef INT (WINAPI* PFN_ROVU_GetWPDMID)(void);
typedef DWORD (WINAPI* PFN_ROVU_GetROVUFileVersion)(void);
typedef LPCWSTR (WINAPI* PFN_ROVU_GetSupportedSetdata)(void);
typedef void (WINAPI* PFN_ROVU_SetRibbonType)(INT);
typedef void (WINAPI* PFN_ROVU_SetNCA2Setting)(INT, INT, INT, INT, INT, INT, INT, INT);
typedef INT (WINAPI* PFN_ROVU_ProcessOnePlane)(INT, BYTE*);
typedef void (WINAPI* PFN_ROVU_FreeResource)(void);
