// The colour pipeline of one page: the colour package's image-processing
// library is loaded, bound by name and set up (log writers, gamma table,
// CMYK raster) before the separation, then runs the conversion data over
// the planes and is released.
#include <cstring>

#include "k72rovu.h"
#include "oplog.h"
#include "page_image.h"
#include "parallel.h"
#include "path_append.h"
#include "settings_store.h"
#include "trace.h"
#include "von.h"

namespace {

// Path buffers for the library's 8-bit paths (UTF-8 may take three bytes
// a character).
constexpr int kNarrowPathSize = 3 * MAX_PATH;
constexpr DWORD kMaxHeadRank = 15;
constexpr INT kProfileWidth = static_cast<INT>(PLANE_WIDTH);
constexpr INT kProfileRows = static_cast<INT>(PLANE_HEIGHT);

void note(const PDEV* pPDev, LPCWSTR label) { log_line(pPDev->sn, K72_LOG_TAG, label); }
void note_w(const PDEV* pPDev, LPCWSTR label, LPCWSTR value) { log_line_w(pPDev->sn, K72_LOG_TAG, label, value); }
void note_d(const PDEV* pPDev, LPCWSTR label, int value) { log_line_d(pPDev->sn, K72_LOG_TAG, label, value); }
void note_a(const PDEV* pPDev, LPCWSTR label, const char* value) { log_line_a(pPDev->sn, K72_LOG_TAG, label, value); }

// Base + package + "\" + file: the file of the package's own folder. FALSE
// when the package name is not a plain folder name or the path is too long.
BOOL package_file_path(const colorini* pCI, const char* file, size_t fileField, WCHAR path[MAX_PATH]) {
  // path_append extends what the buffer already holds, so it must start empty; a refused package
  // name also leaves an empty path.
  path[0] = 0;
  if (!colour_package_name_ok(pCI->pkgName)) return FALSE;
  WCHAR wideFile[MAX_PATH];
  wideFile[0] = 0;
  // A name that fills its field has no NUL, hence strnlen. With an explicit length
  // MultiByteToWideChar writes no terminator either, so one place is held back and the NUL is set
  // by hand. An empty name is accepted and yields the package folder with its trailing backslash.
  const int n = static_cast<int>(strnlen(file, fileField));
  if (n > 0) {
    const int w = MultiByteToWideChar(CP_ACP, 0, file, n, wideFile, MAX_PATH - 1);
    if (w <= 0) return FALSE;
    wideFile[w] = 0;
  }
  WCHAR package[17];
  lstrcpynW(package, pCI->pkgName, 17);
  return path_append(path, colorDirK72B) && path_append(path, package) && path_append(path, u"\\") &&
         path_append(path, wideFile);
}

BOOL narrow_path(LPCWSTR wide, char out[kNarrowPathSize]) {
  // The length -1 converts the terminator too, and a result that does not fit returns 0, so on
  // TRUE the buffer holds a complete string.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, out, kNarrowPathSize, nullptr, nullptr);
  return n > 0;
}

// Logs a missing function but does not stop. The callers bind their whole set before testing it,
// so a single run names each required function the library lacks.
template <class Fn>
Fn bind(PPDEV pPDev, const char* name) {
  Fn fn = reinterpret_cast<Fn>(GetProcAddress(pPDev->hZeduDuv, name));
  if (!fn) {
    note_a(pPDev, u"GetProcAddress:Error:", name);
    trace_text(name);
  }
  return fn;
}

}  // namespace

// The gamma table was handed out by the library, so its pointer is dropped together with the
// handle. Calling this with no library loaded is harmless, which lets the setup and the error
// paths call it freely.
void release_rovu_library(PPDEV pPDev) {
  if (pPDev->hZeduDuv) FreeLibrary(pPDev->hZeduDuv);
  pPDev->hZeduDuv = nullptr;
  pPDev->gamma_tbl = nullptr;
}

// Returns 1 with the library left loaded in pPDev->hZeduDuv, where rovu_filter picks it up, so
// this has to succeed first. Each return of 0 leaves no library loaded and no gamma table set.
int SPT2_SetupGammaTblAndROVU(PPDEV pPDev, DWORD ribbon, DWORD IccHue, LPCWSTR printerName, const BYTE* pOpmemo,
                              const colorini* pCI, DWORD testPattern, LPBYTE pBufferA, LPBYTE pBufferB) {
  release_rovu_library(pPDev);  // a library an ended page left behind
  note_w(pPDev, u"SPT2_SetupGammaTblAndROVU:", printerName ? printerName : u"");
  if (!pCI || !pOpmemo || !pBufferA || !pBufferB || ribbon > RIBBON_COLOR_P) {
    note_d(pPDev, u"SPT2:no colour record or ribbon block:", static_cast<int>(ribbon));
    return 0;
  }
  const ci_ribbon_dr& block = pCI->rbn[ribbon];
  WCHAR path[MAX_PATH];
  // The name is tested for being empty separately, because package_file_path takes an empty file
  // name and would give the folder as the library to load.
  if (!package_file_path(pCI, block.zeduDuv, sizeof block.zeduDuv, path) || !block.zeduDuv[0]) {
    note_w(pPDev, u"SPT2:colour package not usable:", pCI->pkgName);
    return 0;
  }
  pPDev->hZeduDuv = LoadLibraryW(path);
  if (!pPDev->hZeduDuv) {
    note_d(pPDev, u"LoadLibrary:Error:GLE:", static_cast<int>(GetLastError()));
    note_w(pPDev, u"LoadLibrary:", path);
    return 0;
  }

  auto pInfoDir = bind<PFN_NCA2_InfoDir>(pPDev, "NCA2_InfoDir");
  auto pSetDebugMessage = bind<PFN_NCA2_SetDebugMessage>(pPDev, "NCA2_SetDebugMessage");
  auto pSetSN = bind<PFN_NCA2_SetSN>(pPDev, "NCA2_SetSN");
  auto pSetRibbonType = bind<PFN_ROVU_SetRibbonType>(pPDev, "ROVU_SetRibbonType");
  auto pSetNCA2Setting = bind<PFN_ROVU_SetNCA2Setting>(pPDev, "ROVU_SetNCA2Setting");
  auto pGetGammaTable = bind<PFN_NCA2_GetGammaTable>(pPDev, "NCA2_GetGammaTable");
  auto pMakeLinear = bind<PFN_NCA2_makeLinearGammaTable>(pPDev, "NCA2_makeLinearGammaTable");
  auto pMakeNCA2 = bind<PFN_NCA2_makeNCA2GammaTable>(pPDev, "NCA2_makeNCA2GammaTable");
  auto pSetBaseA = bind<PFN_NCA2_SetBaseA>(pPDev, "NCA2_SetBaseA");
  auto pGetProfile = bind<PFN_NCA2_GetProfile>(pPDev, "NCA2_GetProfile");
  if (!pInfoDir || !pSetDebugMessage || !pSetSN || !pSetRibbonType || !pSetNCA2Setting || !pGetGammaTable ||
      !pMakeLinear || !pMakeNCA2 || !pSetBaseA || !pGetProfile) {
    release_rovu_library(pPDev);
    return 0;
  }

  pSetDebugMessage(rovu_log_wstr, rovu_log_hex, rovu_log_dec, rovu_log_str, rovu_log_text);
  pSetSN(static_cast<INT>(pPDev->sn));
  WCHAR dir[MAX_PATH];
  // With no file name the result is the package folder itself. It needs no test: the same package
  // with a longer path was accepted above.
  package_file_path(pCI, "", 0, dir);
  pInfoDir(dir);
  pSetRibbonType(static_cast<INT>(ribbon));
  pPDev->gamma_tbl = pGetGammaTable();
  if (!pPDev->gamma_tbl) {
    note(pPDev, u"NCA2_GetGammaTable:no table");
    release_rovu_library(pPDev);
    return 0;
  }
  INT memo[8];
  // These bytes are signed, while the base values below are not: 0xFF is passed as -1 here and as
  // 255 there.
  for (int k = 0; k < 8; ++k) memo[k] = static_cast<signed char>(pOpmemo[68 + k]);
  pSetNCA2Setting(memo[0], memo[1], memo[2], memo[3], memo[4], memo[5], memo[6], memo[7]);
  INT base[8];
  for (int k = 0; k < 8; ++k) base[k] = static_cast<BYTE>(block.base[k]);
  pSetBaseA(base[0], base[1], base[2], base[3], base[4], base[5], base[6], base[7]);
  // Test patterns and file output get the linear table; an ordinary page gets the one made after
  // the settings and base values have been handed over.
  if (testPattern != NCA_BD_NONE || pPDev->FileOut) pMakeLinear();
  else pMakeNCA2();

  // Without colour matching, or for a test pattern, no profile is needed: the setup is complete
  // and the library stays loaded.
  if (pPDev->IccIntent == ICM_NONE || testPattern != NCA_BD_NONE) return 1;

  // The count from the record is held to 0-6 before it is compared as unsigned, since a negative
  // one would turn into a huge limit. A hue outside it uses the first entry: with 3 profiles,
  // IccHue 2 takes icc[2] and IccHue 3 takes icc[0].
  const LONG hues = block.nOfIcc < 6 ? block.nOfIcc : 6;
  const ci_icc& icc = IccHue < static_cast<DWORD>(hues > 0 ? hues : 0) ? block.icc[IccHue] : block.icc[0];
  char profile[kNarrowPathSize];
  if (!icc.iccFile[0] || !package_file_path(pCI, icc.iccFile, sizeof icc.iccFile, path) ||
      !narrow_path(path, profile)) {
    note_a(pPDev, u"SPT2:no profile for the hue:", icc.hue);
    release_rovu_library(pPDev);
    return 0;
  }
  note_a(pPDev, u"NCA2_GetProfile:", profile);
  if (!pGetProfile(pBufferA, pBufferB, kProfileWidth, kProfileRows, profile, static_cast<INT>(pPDev->IccIntent),
                   static_cast<INT>(ribbon))) {
    note(pPDev, u"NCA2_GetProfile:Error");
    release_rovu_library(pPDev);
    return 0;
  }
  return 1;
}

// Uses up the library that the setup loaded: once past the first check, success and failure both
// run through the common end, which publishes the outcome, frees the resources and unloads.
// Another call therefore needs a new SPT2_SetupGammaTblAndROVU. Returns 1 when the planes were
// processed, else -1.
int rovu_filter(PlaneSet* pPlanes, DWORD ribbon, BYTE* pRovuId, PPDEV pPDev, const colorini* pCI, DWORD headRank,
                rovu::Progress* processed) {
  // Gives a null pRovuId somewhere to point, so the stores below need no test.
  BYTE ignored;
  if (!pRovuId) pRovuId = &ignored;
  *pRovuId = ROVU_ID_NONE;
  if (!pPDev->hZeduDuv) {
    note(pPDev, u"rovu_filter:no library");
    return -1;
  }
  auto pSetHeadRank = bind<PFN_ROVU_SetHeadRank>(pPDev, "ROVU_SetHeadRank");
  // Looked up without bind because it is optional, like the two version queries below: if absent,
  // nothing is logged and the call is skipped.
  auto pSetFlagFileout =
      reinterpret_cast<PFN_ROVU_SetFlagFileout>(GetProcAddress(pPDev->hZeduDuv, "ROVU_SetFlagFileout"));
  auto pFreeResource = bind<PFN_ROVU_FreeResource>(pPDev, "ROVU_FreeResource");
  auto pReadROVU = bind<PFN_ROVU_ReadROVU>(pPDev, "ROVU_ReadROVU");
  auto pGetWPDMID = bind<PFN_ROVU_GetWPDMID>(pPDev, "ROVU_GetWPDMID");
  auto pProcessOnePlane = bind<PFN_ROVU_ProcessOnePlane>(pPDev, "ROVU_ProcessOnePlane");
  auto pGetVersion =
      reinterpret_cast<PFN_ROVU_GetROVUFileVersion>(GetProcAddress(pPDev->hZeduDuv, "ROVU_GetROVUFileVersion"));
  auto pGetSupported =
      reinterpret_cast<PFN_ROVU_GetSupportedSetdata>(GetProcAddress(pPDev->hZeduDuv, "ROVU_GetSupportedSetdata"));

  // Stays at failure unless the last branch of the chain is reached; the branches before it just
  // log the reason.
  int result = -1;
  WCHAR path[MAX_PATH];
  char rovuPath[kNarrowPathSize];
  // The order of the tests matters: the planes, the record and the ribbon's range are checked
  // before rbn[ribbon] is indexed, and the conversion data is read before the head rank is set or
  // a plane processed.
  if (!pSetHeadRank || !pFreeResource || !pReadROVU || !pGetWPDMID || !pProcessOnePlane) {
    // the missing function is in the log already
  } else if (!pPlanes || !pCI || ribbon > RIBBON_COLOR_P ||
             !package_file_path(pCI, pCI->rbn[ribbon].rovuFile, sizeof pCI->rbn[ribbon].rovuFile, path) ||
             !pCI->rbn[ribbon].rovuFile[0] || !narrow_path(path, rovuPath)) {
    note(pPDev, u"rovu_filter:no conversion data for the ribbon");
  } else if (INT read = pReadROVU(rovuPath); read < 0) {
    note_d(pPDev, u"ROVU_ReadROVU:Error:", read);
    note_a(pPDev, u"ROVU_ReadROVU:", rovuPath);
  } else if (headRank > kMaxHeadRank) {
    note_d(pPDev, u"rovu_filter:head rank out of range:", static_cast<int>(headRank));
  } else {
    if (pGetVersion) log_line_x(pPDev->sn, K72_LOG_TAG, u"ROVU_GetROVUFileVersion:", pGetVersion());
    if (pGetSupported) {
      LPCWSTR supported = pGetSupported();
      note_w(pPDev, u"ROVU_GetSupportedSetdata:", supported ? supported : u"");
    }
    pSetHeadRank(static_cast<INT>(headRank));
    if (pSetFlagFileout) pSetFlagFileout(static_cast<INT>(pPDev->FileOut));
    *pRovuId = static_cast<BYTE>(pGetWPDMID());
    const int planes = ribbon == RIBBON_COLOR_P ? 3 : 4;  // the primer panel keeps its fill
    for (int p = 0; p < planes; ++p) {
      pProcessOnePlane(p, pPlanes->plane[p]);
      // Published after the plane is done, so a count of 2 tells whoever follows the progress that
      // planes 0 and 1 are finished.
      if (processed) rovu::publish(*processed, p + 1);
    }
    result = 1;
  }
  // The final value tells success from failure, so code waiting on the progress also learns that
  // no more planes will come.
  if (processed) rovu::publish(*processed, result == 1 ? kAllPlanesProcessed : kPlanesFailed);
  // Has to run before the release, as the function lies inside the library. It is called after a
  // failure too, provided it was found.
  if (pFreeResource) pFreeResource();
  release_rovu_library(pPDev);
  return result;
}
