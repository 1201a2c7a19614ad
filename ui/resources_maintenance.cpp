// The Maintenance page's template and strings, in English and Japanese.
#include "k72/ui.h"
#include "maintenance.h"

namespace {
using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::StringEntry;
constexpr LANGID EN = k72::ui::kEnglish;
constexpr LANGID JA = k72::ui::kJapanese;
constexpr DWORD PAGE_STYLE = WS_CHILD | DS_CONTROL;
constexpr DWORD VALUE_SPIN = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
constexpr DWORD BUTTON = WS_TABSTOP;

// One correction: label, edit and its spin.
#define MT_FIELD(label, edit, x, y, text)                               \
  {label, Kind::Static, x, (y) + 2, 58, 8, text},                      \
  {edit, Kind::Edit, (x) + 60, y, 40, 12, u"0", ES_RIGHT | WS_TABSTOP}, \
  {(edit) + NUMERIC_SPIN_OFFSET, Kind::UpDown, 0, 0, 10, 12, u"", VALUE_SPIN}

// The patterns at the top, the corrections in two columns below, the six
// mechanical buttons (test mode) at the bottom.
#define MAINTENANCE_ITEMS(patterns, aspect, position, cmyk, print, repeat, mechanical, length, vertical, horizontal, \
                          cyan, magenta, yellow, eject, load, door, rotate, stop, transfer)                          \
  {IDC_MT_PATTERN_GROUP, Kind::GroupBox, 7, 5, 238, 86, patterns},                                                  \
  {IDC_MT_ASPECT_LABEL, Kind::Static, 17, 22, 150, 8, aspect},                                                      \
  {IDC_MT_PRINT_ASPECT, Kind::Button, 180, 19, 55, 14, print, BUTTON},                                              \
  {IDC_MT_POSITION_LABEL, Kind::Static, 17, 39, 150, 8, position},                                                  \
  {IDC_MT_PRINT_POSITION, Kind::Button, 180, 36, 55, 14, print, BUTTON},                                            \
  {IDC_MT_CMYK_LABEL, Kind::Static, 17, 56, 150, 8, cmyk},                                                          \
  {IDC_MT_PRINT_CMYK, Kind::Button, 180, 53, 55, 14, print, BUTTON},                                                \
  {IDC_MT_REPEAT, Kind::Button, 180, 70, 55, 14, repeat, BUTTON},                                                   \
  {IDC_MT_MECHA_GROUP, Kind::GroupBox, 7, 96, 238, 68, mechanical},                                                 \
  MT_FIELD(IDC_MT_PRINT_LENGTH_LABEL, IDC_MT_PRINT_LENGTH, 17, 110, length),                                         \
  MT_FIELD(IDC_MT_VERTICAL_LABEL, IDC_MT_VERTICAL, 17, 127, vertical),                                               \
  MT_FIELD(IDC_MT_HORIZONTAL_LABEL, IDC_MT_HORIZONTAL, 17, 144, horizontal),                                         \
  MT_FIELD(IDC_MT_CYAN_LABEL, IDC_MT_CYAN, 130, 110, cyan),                                                          \
  MT_FIELD(IDC_MT_MAGENTA_LABEL, IDC_MT_MAGENTA, 130, 127, magenta),                                                 \
  MT_FIELD(IDC_MT_YELLOW_LABEL, IDC_MT_YELLOW, 130, 144, yellow),                                                    \
  {IDC_MT_EJECT, Kind::Button, 7, 170, 76, 14, eject, BUTTON},                                                      \
  {IDC_MT_LOAD, Kind::Button, 88, 170, 76, 14, load, BUTTON},                                                       \
  {IDC_MT_DOOR_OPEN, Kind::Button, 169, 170, 76, 14, door, BUTTON},                                                 \
  {IDC_MT_PLATEN_ROTATE, Kind::Button, 7, 188, 76, 14, rotate, BUTTON},                                             \
  {IDC_MT_PLATEN_STOP, Kind::Button, 88, 188, 76, 14, stop, BUTTON},                                                \
  {IDC_MT_TRANSFER, Kind::Button, 169, 188, 76, 14, transfer, BUTTON},                                              \
  {IDC_MT_NAME, Kind::Edit, 0, 0, 10, 10, u"", 0, true}

const DialogItem kMaintenanceEn[] = {MAINTENANCE_ITEMS(
    u"Print test pattern", u"Aspect ratio", u"Positioning pattern", u"CMYK pattern", u"Print", u"Repeat",
    u"Mechanical adjustment", u"Print length", u"Vertical", u"Horizontal", u"Cyan", u"Magenta", u"Yellow", u"Eject",
    u"Load", u"Door open", u"Platen rotate", u"Platen stop", u"Transfer")};
const DialogItem kMaintenanceJa[] = {MAINTENANCE_ITEMS(
    u"テストパターン印刷", u"縦横比", u"位置調整パターン", u"CMYKパターン", u"印刷", u"リピート", u"メカ調整",
    u"印刷長", u"縦", u"横", u"シアン", u"マゼンタ", u"イエロー", u"排出", u"ロード", u"ドアオープン",
    u"プラテン回転", u"プラテン停止", u"転写")};

const DialogTemplate kDialogs[] = {
    {u"MAINTENANCE", 0, EN, 252, 216, u"Maintenance", kMaintenanceEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"MAINTENANCE", 0, JA, 252, 216, u"メンテナンス", kMaintenanceJa, u"MS Shell Dlg", 9, PAGE_STYLE},
};

const StringEntry kStrings[] = {
    {IDS_NO_MEDIA, EN, u"No media detected. Place the disc on the tray, then click OK."},
    {IDS_NO_MEDIA, JA, u"メディアが検出されません。トレイにディスクを置いて、OKをクリックしてください。"},
};

const k72::ui::ModuleResources kMaintenanceResources{kDialogs, kStrings};
K72_UI_RESOURCES(kMaintenanceResources);
}  // namespace
