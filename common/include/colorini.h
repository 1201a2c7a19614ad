// The parsed color.ini of one colour package, and the list of installed
// packages that each DLL builds at load time.
#pragma once

#include <cstddef>

#include "win/windef.h"

// One hue offered for a ribbon: its name and its ICC profile file.
struct ci_icc {
  char hue[16];
  char iccFile[48];
};

// Fields of a ribbon block common to both DLLs (the user interface's block
// ends with the hue entries, the driver's adds the preheat values).
#define K72_CI_RIBBON_FIELDS \
  char zeduDuv[16];  /* image-processing library file */ \
  char rovuFile[32]; /* conversion data file */ \
  LONG low;          \
  LONG nOfIcc;       /* hue entries read, 0..6 */ \
  LONG base[10];     \
  LONG fill[5];      \
  ci_icc icc[6];

struct ci_ribbon_dr {
  K72_CI_RIBBON_FIELDS
  LONG preheatPower;
  LONG preheatLine;
};

struct ci_ribbon_ui {
  K72_CI_RIBBON_FIELDS
};

#define K72_CI_RECORD_FIELDS(ribbon) \
  WCHAR pkgName[16];   /* package name, wide */ \
  char fileTag[8];     /* byte 7 holds the family letter */ \
  char name[16];       /* package name, begins with its date YYYYMMDD */ \
  LONG mono_gamma;     /* percent */ \
  DWORD packageCode;   \
  BYTE rovuIdPhoto;    /* ROVU-ID for ribbon code 0 */ \
  BYTE rovuIdOther;    /* ROVU-ID for the other ribbons */ \
  BYTE pad_[2];        \
  ribbon rbn[4];       /* by ribbon code: 0 photo, 1 colour, 2 mono, 3 colour+P */ \
  DWORD spare_;

// The graphics driver's record, with preheat values.
struct colorini_dr {
  K72_CI_RECORD_FIELDS(ci_ribbon_dr)
};

// The user interface's record.
struct colorini_ui {
  K72_CI_RECORD_FIELDS(ci_ribbon_ui)
};

static_assert(sizeof(ci_icc) == 64);
static_assert(sizeof(ci_ribbon_dr) == 508 && sizeof(ci_ribbon_ui) == 500);
static_assert(offsetof(ci_ribbon_dr, rovuFile) == 0x010 && offsetof(ci_ribbon_dr, low) == 0x030 &&
              offsetof(ci_ribbon_dr, nOfIcc) == 0x034 && offsetof(ci_ribbon_dr, base) == 0x038 &&
              offsetof(ci_ribbon_dr, fill) == 0x060 && offsetof(ci_ribbon_dr, icc) == 0x074 &&
              offsetof(ci_ribbon_dr, preheatPower) == 0x1F4 && offsetof(ci_ribbon_dr, preheatLine) == 0x1F8);
static_assert(sizeof(colorini_dr) == 2104 && sizeof(colorini_ui) == 2072);
static_assert(offsetof(colorini_dr, fileTag) == 0x020 && offsetof(colorini_dr, name) == 0x028 &&
              offsetof(colorini_dr, mono_gamma) == 0x038 && offsetof(colorini_dr, packageCode) == 0x03C &&
              offsetof(colorini_dr, rovuIdPhoto) == 0x040 && offsetof(colorini_dr, rovuIdOther) == 0x041 &&
              offsetof(colorini_dr, rbn) == 0x044);
static_assert(offsetof(colorini_ui, rbn) == 0x044);

// The family letter stored in fileTag[7] of every package this model uses.
#define K72_CI_FAMILY 'B'
#define K72_CI_TAG_FAMILY 7

// The record of the variant being compiled.
#ifdef K72_COMMON_UI
typedef colorini_ui colorini;
#else
typedef colorini_dr colorini;
#endif

// One element of the package list, newest first; the list ends at a static
// end marker whose next is null.
struct ColoriniNode {
  ColoriniNode* next;
  colorini ci;
};

// The package named here is preferred when the settings name none.
#define K72_DEFAULT_COLOR_PACKAGE u"20070417B00"

// Parses one color.ini into a static record and returns it; null when the
// file is missing, empty or unreadable. The caller copies the record.
colorini* CI_readini(LPCWSTR fileName);

// Calls found for every package folder of dir (a path ending in "\\"): with
// its color.ini parsed into the static record of CI_readini, or with null
// when that file could not be read; the folder is its name.
typedef void (*CiPackageFound)(colorini* ci, LPCWSTR folder, void* context);
void CI_ScanPackageFolders(LPCWSTR dir, CiPackageFound found, void* context);

// Empties the list and adds one entry per package folder of the colour
// package directory (set by VON_Init) whose color.ini could be read.
void CI_GetColoriniInfo();

// Frees every entry of the list (process detach).
void CI_FreeColoriniInfo();

// First element of the list; the end marker's next is null, so walk with
// `for (n = CI_FirstPackage(); n->next; n = n->next)`.
ColoriniNode* CI_FirstPackage();

// The first tagged record whose wide package name equals name exactly.
colorini* CI_FindPackage(LPCWSTR name);

// Outcome of CI_ChoosePackage.
enum CiChoice {
  CI_CHOICE_NONE = 0,      // no package installed; out is empty
  CI_CHOICE_STORED = 1,    // the stored name is installed
  CI_CHOICE_DEFAULT = 2,   // the preferred default package; the hue becomes 0
  CI_CHOICE_GREATEST = 3,  // the installed name that compares greatest
};

// The colour package choice: the stored name when it is installed, else the
// preferred default package when installed, else the greatest installed
// name. stored may be null or empty. out receives the chosen name.
CiChoice CI_ChoosePackage(LPCWSTR stored, WCHAR out[16]);

// A package name that can stand for a folder of its own: not empty, not
// only dots, no separator, drive colon or control character, and shorter
// than the 16 characters of colorPack.
BOOL colour_package_name_ok(LPCWSTR name);

// The driver's lookup for its device context: any record with the wide
// colour package name colorPack (16 characters) serves, so the driver's
// PDEV is passed as it is once it exists. None when the name is not a plain
// folder name (colour_package_name_ok) or no such package is installed.
template <class DeviceContext>
colorini* GetCIofPPDEV(const DeviceContext* pPDev) {
  return pPDev && colour_package_name_ok(pPDev->colorPack) ? CI_FindPackage(pPDev->colorPack) : nullptr;
}
