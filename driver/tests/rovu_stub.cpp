// An image-processing library that has the set-up functions and the
// conversion data reader but no plane processing: a library of another
// version that the driver must refuse without touching the planes.
#include "win/windef.h"
#define K72ROVU_API K72_EXPORT
#include "k72rovu.h"

namespace {
BYTE gamma_table[NCA2_GAMMA_TABLE_SIZE];
}

K72ROVU_API void WINAPI NCA2_SetDebugMessage(NCA2_LOG_WSTR, NCA2_LOG_HEX, NCA2_LOG_DEC, NCA2_LOG_STR, NCA2_LOG_TEXT) {}
K72ROVU_API void WINAPI NCA2_SetSN(INT) {}
K72ROVU_API void WINAPI NCA2_InfoDir(LPCWSTR) {}
K72ROVU_API void WINAPI NCA2_SetBaseA(INT, INT, INT, INT, INT, INT, INT, INT) {}
K72ROVU_API void WINAPI NCA2_makeLinearGammaTable(void) {
  for (int i = 0; i < NCA2_GAMMA_TABLE_SIZE; ++i) gamma_table[i] = static_cast<BYTE>(i);
}
K72ROVU_API void WINAPI NCA2_makeNCA2GammaTable(void) { NCA2_makeLinearGammaTable(); }
K72ROVU_API BYTE* WINAPI NCA2_GetGammaTable(void) { return gamma_table; }
K72ROVU_API INT WINAPI NCA2_GetProfile(const BYTE*, BYTE*, INT, INT, LPCSTR, INT, INT) { return 1; }
K72ROVU_API void WINAPI ROVU_SetRibbonType(INT) {}
K72ROVU_API void WINAPI ROVU_SetNCA2Setting(INT, INT, INT, INT, INT, INT, INT, INT) {}
K72ROVU_API INT WINAPI ROVU_ReadROVU(LPCSTR) { return 0; }
K72ROVU_API void WINAPI ROVU_SetHeadRank(INT) {}
K72ROVU_API INT WINAPI ROVU_GetWPDMID(void) { return 0x42; }
K72ROVU_API void WINAPI ROVU_FreeResource(void) {}
