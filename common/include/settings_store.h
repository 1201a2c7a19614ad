// The printer settings store: one name, place, type and default for every
// value the user interface, the graphics driver and the tools share.
//   printer data     - per printer, under the key "PrinterDriverData"
//   machine key      - HKEY_LOCAL_MACHINE "SOFTWARE\Vorn\K72B" (K72_REGKEY)
//   media list       - subkeys of K72_MEDIALIST_KEY, one per named medium
//   switch files     - decimal text files in the log directory
// Lengths are in dots of 1/400 inch (see units.h).
#pragma once

#include "ribbon.h"
#include "win/windows.h"

// ------------------------------------------------------------ printer data
#define SV_OUTSIDE_DIAMETER     u"OutsideDiameter"
#define SV_OUTSIDE_DIAMETER80   u"OutsideDiameter80"
#define SV_INSIDE_DIAMETER      u"InsideDiameter"
#define SV_DISK_WIDTH           u"DiskWidth"
#define SV_DISK_HEIGHT          u"DiskHeight"
#define SV_CARD_BARRELED        u"CardBarreled"
#define SV_MEDIA_TYPE           u"MediaType"
#define SV_MEDIALIST            u"MEDIALIST"
#define SV_COLOR_PACKAGE        u"ColorPackage"
#define SV_ICM_INTENT           u"ICMIntent"
#define SV_ICC_HUE              u"ICCHue"
#define SV_STRONG_BLACK         u"StrongBlack"
#define SV_NO_AUTOLOAD          u"NotAutoLoadTrayAndDiskChangeMessage"
#define SV_DISABLE_FILEOUT      u"DisableFileout"
#define SV_NO_TRANSFER_COMMAND  u"NoTransferCommand"
#define SV_ADJUST_CYAN          u"AdjustCyan"
#define SV_ADJUST_MAGENTA       u"AdjustMagenta"
#define SV_ADJUST_YELLOW        u"AdjustYellow"
#define SV_ADJUST_BLACK         u"AdjustBlack"
#define SV_TRSPEED_PHOTO        u"TRSpeed_Photo"
#define SV_TRSPEED_COLOR        u"TRSpeed_Color"
#define SV_TRSPEED_MONO         u"TRSpeed_Mono"
#define SV_TRSPEED_P            u"TRSpeed_P"
#define SV_RIBBON_KIND          u"RibbonKind"
#define SV_FILE_OUT             u"FileOut"
#define SV_NCOPIES              u"NCopies"
#define SV_FWVER                u"fwver"
#define SV_FWVSN                u"fwvsn"
#define SV_FWVHR                u"fwvhr"
#define SV_NCA_BD               u"NCA_BD"
#define SV_RIBBON_STATUS        u"RibbonStatus"
#define SV_TRANSFER_FILM_STATUS u"TransferFilmStatus"
// Per-printer overrides of device description data: REG_BINARY of an exact size.
#define SV_PEN_DATA             u"PenData"
#define SV_INDEX_PEN_DATA       u"IndexPenData"
#define SV_PTR_PROP_DATA        u"PtrPropData"
#define SV_INSTALLED_FORM       u"InstalledForm"
#define SV_HT_PATTERN_SIZE      u"HTPatternSize"
#define SV_DEV_PELS_DPI         u"DevPelsDPI"
#define SV_COLOR_INFO           u"ColorInfo"
// "DecaCard" (below) also as a printer's own value: the card layout for that
// printer alone, in place of the machine-wide switch (card_layout_on).

// Defaults of the built-in medium, in dots (and in millimetres).
#define SD_OUTSIDE_DIAMETER   1890  // 120 mm, a 12 cm disc
#define SD_OUTSIDE_DIAMETER80 1260  //  80 mm
#define SD_INSIDE_DIAMETER    331   //  21 mm
#define SD_DISK_WIDTH         1323  //  84 mm, card width
#define SD_DISK_HEIGHT        930   //  59 mm, card height
#define SD_ADJUST             100   // neutral colour balance, percent (75..125)
#define SD_NCOPIES            1
// "ColorPackage" holds at most 16 characters with the terminator.
#define SD_COLOR_PACKAGE_BYTES 32

// "ICMIntent": colour correction.
enum { ICM_PERCEPTUAL = 0, ICM_RELATIVE = 1, ICM_SATURATION = 2, ICM_NONE = 3 };
// "StrongBlack": black printing with the Photo ribbon.
enum { STRONG_BLACK_NONE = 0, STRONG_BLACK_K1 = 1, STRONG_BLACK_K2 = 2 };
// "MediaType".
enum { MEDIA_DISC_12CM = 0, MEDIA_DISC_8CM = 1, MEDIA_CARD = 2 };
// "NCA_BD": the next job is an adjustment pattern.
enum { NCA_BD_NONE = 0, NCA_BD_COLOR_ADJUST = 1, NCA_BD_MAINTENANCE = 2 };

// ------------------------------------------------------------ machine key
#define SV_DRIVER_VERSION   u"DriverVersion"  // REG_SZ, up to 256 bytes
#define SV_NETDEBUG         u"netdebug"
#define SV_NETDEBUG_ADDR    u"netdebugAddr"
#define SV_NETDEBUG_PORT    u"netdebugPort"
#define SV_72TMODE          u"72Tmode"
#define SV_DECA_CARD        u"DecaCard"
#define SV_NOT_SEND_SETDATA u"NotSendSetdata"

// ------------------------------------------------------------ switch files
#define SW_PRINT_TO_FILE    u"PrintToFile"
#define SW_RQ30_ENABLE      u"RQ30enable"
#define SW_ENABLE_ROBOTICS  u"EnableRobotics"
#define SW_IF_STRONG_BLACK  u"IfStrongBlack"
#define SW_TRSPEEDING       u"TRSpeeding"
#define SW_V0_REMOVE_DISK   u"V0RemoveDisk"

// Where a value lives.
enum StorePlace { STORE_PRINTER_DATA, STORE_MACHINE_KEY, STORE_MEDIA_LIST, STORE_SWITCH_FILE };

// How a value's default is given.
enum StoreDefault {
  SDEF_NONE,      // no default: absent until a writer stores it
  SDEF_VALUE,     // defaultValue
  SDEF_SEEDED,    // defaultValue, written when a reader finds it absent
  SDEF_FIRMWARE,  // seeded; 1 below firmware 6000, else 3 (transfer speeds)
  SDEF_PACKAGE,   // the colour package choice rule (CI_ChoosePackage)
};

struct StoreValue {
  LPCWSTR name;
  StorePlace place;
  DWORD type;  // REG_DWORD, REG_SZ, REG_BINARY; switch files: REG_SZ text
  StoreDefault kind;
  LONG defaultValue;
};

// Every value of the store, in one table.
extern const StoreValue k72_store_values[];
extern const int k72_store_value_count;

// The entry of a name in a place, or null.
const StoreValue* store_find(StorePlace place, LPCWSTR name);

// ------------------------------------------------------------ rules
// "TRSpeed_*" value name for a ribbon code: 1 Color, 2 Mono, 3 P, else Photo.
LPCWSTR trspeed_value_name(int ribbon);
// The transfer speed default for a firmware number.
DWORD trspeed_default(DWORD fwver);
// The transfer speed of a ribbon as the readers take it: seeded with its
// default; a stored value outside 1..5 counts as 1.
DWORD get_trspeed(HANDLE hPrinter, int ribbon, DWORD fwver);

// The strong-black level the driver uses: switch 0 gives 0; switch 1 with a
// stored 2 gives 1; otherwise the stored value.
int strong_black_level(int stored, int ifStrongBlackSwitch);

// The driver's robotics value: "NotAutoLoadTrayAndDiskChangeMessage" AND
// (bitwise) the number of the switch file "EnableRobotics".
int robotics_value(int notAutoLoad, int enableRoboticsSwitch);

// "ICCHue" as stored: any index outside 0..5 becomes 0.
DWORD icc_hue_to_store(LONG hue);
