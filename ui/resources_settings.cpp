// Dialog templates and strings of the settings pages (Standard, Color
// Balance, Color Adjust) and of the "Printer status" box, in English and
// Japanese.
#include "k72/ui.h"
#include "pages.h"

namespace {
using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::StringEntry;
constexpr LANGID EN = k72::ui::kEnglish;
constexpr LANGID JA = k72::ui::kJapanese;
constexpr DWORD PAGE_STYLE = WS_CHILD | DS_CONTROL;
constexpr DWORD LIST = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD SIZE_SPIN = UDS_AUTOBUDDY | UDS_ALIGNRIGHT;
constexpr DWORD VALUE_SPIN = UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
constexpr DWORD RO = ES_READONLY | ES_RIGHT;

// Standard page: the medium at the top, the sizes in their group, the
// colour settings in one column with the ribbon-dependent options beside
// them, the printer options below.
#define STANDARD_ITEMS(medium, mediaType, save, del, size, outside, inside, width, height, ribbon, package, intent,  \
                       hue, speed, monotone, robotics, prnGroup, noMenu, noTransfer)                                   \
  {IDC_STD_MEDIUM_LABEL, Kind::Static, 7, 9, 62, 8, medium},                                                          \
  {IDC_STD_MEDIUM, Kind::ComboBox, 72, 7, 92, 100, u"", CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},                       \
  {IDC_STD_SAVE, Kind::Button, 168, 6, 37, 14, save},                                                                 \
  {IDC_STD_DELETE, Kind::Button, 208, 6, 37, 14, del},                                                                \
  {IDC_STD_MEDIA_TYPE_LABEL, Kind::Static, 7, 25, 62, 8, mediaType},                                                  \
  {IDC_STD_MEDIA_TYPE, Kind::Edit, 72, 23, 92, 12, u"", ES_READONLY},                                                 \
  {IDC_STD_SIZE_GROUP, Kind::GroupBox, 7, 38, 238, 44, size},                                                         \
  {IDC_STD_OUTSIDE_LABEL, Kind::Static, 14, 52, 60, 8, outside},                                                      \
  {IDC_STD_OUTSIDE, Kind::Edit, 76, 50, 38, 12, u"", WS_TABSTOP},                                                     \
  {IDC_STD_OUTSIDE_SPIN, Kind::UpDown, 0, 0, 10, 12, u"", SIZE_SPIN},                                                 \
  {IDC_STD_INSIDE_LABEL, Kind::Static, 14, 67, 60, 8, inside},                                                        \
  {IDC_STD_INSIDE, Kind::Edit, 76, 65, 38, 12, u"", WS_TABSTOP},                                                      \
  {IDC_STD_INSIDE_SPIN, Kind::UpDown, 0, 0, 10, 12, u"", SIZE_SPIN},                                                  \
  {IDC_STD_WIDTH_LABEL, Kind::Static, 130, 52, 50, 8, width},                                                         \
  {IDC_STD_WIDTH, Kind::Edit, 184, 50, 38, 12, u"", WS_TABSTOP},                                                      \
  {IDC_STD_WIDTH_SPIN, Kind::UpDown, 0, 0, 10, 12, u"", SIZE_SPIN},                                                   \
  {IDC_STD_HEIGHT_LABEL, Kind::Static, 130, 67, 50, 8, height},                                                       \
  {IDC_STD_HEIGHT, Kind::Edit, 184, 65, 38, 12, u"", WS_TABSTOP},                                                     \
  {IDC_STD_HEIGHT_SPIN, Kind::UpDown, 0, 0, 10, 12, u"", SIZE_SPIN},                                                  \
  {IDC_STD_RIBBON_LABEL, Kind::Static, 7, 89, 62, 8, ribbon},                                                         \
  {IDC_STD_RIBBON, Kind::Edit, 72, 87, 92, 12, u"-----", ES_READONLY},                                               \
  {IDC_STD_RIBBON_LIST, Kind::ComboBox, 72, 87, 92, 70, u"", LIST},                                                   \
  {IDC_STD_MONOTONE, Kind::CheckBox, 172, 88, 73, 10, monotone, WS_TABSTOP},                                          \
  {IDC_STD_PACKAGE_LABEL, Kind::Static, 7, 104, 62, 8, package},                                                      \
  {IDC_STD_PACKAGE, Kind::ComboBox, 72, 102, 92, 90, u"", LIST},                                                      \
  {IDC_STD_INTENT_LABEL, Kind::Static, 7, 119, 62, 8, intent},                                                        \
  {IDC_STD_INTENT, Kind::ComboBox, 72, 117, 92, 70, u"", LIST},                                                       \
  {IDC_STD_HUE_LABEL, Kind::Static, 7, 134, 62, 8, hue},                                                              \
  {IDC_STD_HUE, Kind::ComboBox, 72, 132, 92, 90, u"", LIST},                                                          \
  {IDC_STD_BLACK, Kind::ComboBox, 172, 132, 73, 60, u"", LIST},                                                       \
  {IDC_STD_SPEED_LABEL, Kind::Static, 7, 149, 62, 8, speed},                                                          \
  {IDC_STD_SPEED, Kind::ComboBox, 72, 147, 40, 80, u"", LIST},                                                        \
  {IDC_STD_UNUSED_LIST, Kind::ComboBox, 172, 147, 73, 60, u"", LIST, true},                                          \
  {IDC_STD_ROBOTICS, Kind::CheckBox, 7, 164, 238, 10, robotics, WS_TABSTOP},                                          \
  {IDC_STD_PRN_GROUP, Kind::GroupBox, 7, 177, 238, 36, prnGroup},                                                     \
  {IDC_STD_DISABLE_FILEOUT, Kind::CheckBox, 14, 188, 224, 10, noMenu, WS_TABSTOP},                                   \
  {IDC_STD_NO_TRANSFER, Kind::CheckBox, 14, 200, 224, 10, noTransfer, WS_TABSTOP},                                   \
  {IDC_STD_NAME, Kind::Edit, 0, 0, 10, 10, u"", 0, true}

const DialogItem kStandardEn[] = {STANDARD_ITEMS(
    u"Medium", u"Media type", u"Save", u"Delete", u"Size (mm)", u"Outside diameter", u"Inside diameter", u"Width",
    u"Height", u"Ribbon", u"Color package", u"Color correction", u"Hue", u"Transfer speed", u"Monotone",
    u"Enable Robotic Mechanism", u"Option for creating PRN files", u"Disable ribbon select menu",
    u"No transfer in PRN file")};
const DialogItem kStandardJa[] = {STANDARD_ITEMS(
    u"メディア", u"メディアタイプ", u"保存", u"削除", u"サイズ (mm)", u"外径", u"内径", u"幅", u"高さ", u"リボン",
    u"カラーパッケージ", u"色補正", u"色合い", u"転写速度", u"モノトーン", u"ロボット機構を有効にする",
    u"PRNファイル作成オプション", u"リボン選択メニューを表示しない", u"PRNファイルに転写コマンドを入れない")};

// Color Balance page: one group per ink with its slider, value and scale.
#define BALANCE_ROW(ink, y, title)                                                                     \
  {IDC_CB_GROUP + (ink), Kind::GroupBox, 7, (y), 238, 48, title},                                      \
  {IDC_CB_SLIDER + (ink), Kind::Trackbar, 14, (y) + 12, 176, 16, u"", TBS_AUTOTICKS | WS_TABSTOP},     \
  {IDC_CB_EDIT + (ink), Kind::Edit, 198, (y) + 14, 36, 12, u"", RO},                                   \
  {IDC_CB_SPIN + (ink), Kind::UpDown, 0, 0, 10, 12, u"", VALUE_SPIN},                                  \
  {IDC_CB_SCALE + 3 * (ink), Kind::Static, 14, (y) + 32, 34, 8, u"- 25%"},                             \
  {IDC_CB_SCALE + 3 * (ink) + 1, Kind::Static, 85, (y) + 32, 34, 8, u"0%", SS_CENTER},                 \
  {IDC_CB_SCALE + 3 * (ink) + 2, Kind::Static, 156, (y) + 32, 34, 8, u"+ 25%", SS_RIGHT}

#define BALANCE_ITEMS(cyan, magenta, yellow, black)                                                       \
  BALANCE_ROW(0, 4, cyan), BALANCE_ROW(1, 56, magenta), BALANCE_ROW(2, 108, yellow), BALANCE_ROW(3, 160, black), \
      {IDC_CB_NAME, Kind::Edit, 0, 0, 10, 10, u"", 0, true}

const DialogItem kBalanceEn[] = {BALANCE_ITEMS(u"Adjust Cyan", u"Adjust Magenta", u"Adjust Yellow", u"Adjust Black")};
const DialogItem kBalanceJa[] = {BALANCE_ITEMS(u"シアン調整", u"マゼンタ調整", u"イエロー調整", u"ブラック調整")};

// Color Adjust page: the ribbon and package, then per ink a group with
// the low- and high-density corrections, the two buttons at the foot.
#define ADJUST_INK(ink, x, y, title, low, high)                                                          \
  {IDC_CA_GROUP + (ink), Kind::GroupBox, (x), (y), 117, 60, title},                                      \
  {IDC_CA_LOW_LABEL + (ink), Kind::Static, (x) + 10, (y) + 19, 50, 8, low},                               \
  {IDC_CA_LOW_EDIT + (ink), Kind::Edit, (x) + 64, (y) + 17, 40, 12, u"0", RO},                            \
  {IDC_CA_LOW_SPIN + (ink), Kind::UpDown, 0, 0, 10, 12, u"", VALUE_SPIN},                                 \
  {IDC_CA_HIGH_LABEL + (ink), Kind::Static, (x) + 10, (y) + 39, 50, 8, high},                             \
  {IDC_CA_HIGH_EDIT + (ink), Kind::Edit, (x) + 64, (y) + 37, 40, 12, u"0", RO},                           \
  {IDC_CA_HIGH_SPIN + (ink), Kind::UpDown, 0, 0, 10, 12, u"", VALUE_SPIN}

#define ADJUST_ITEMS(ribbon, package, cyan, magenta, yellow, black, low, high, pattern, deflt)         \
  {IDC_CA_RIBBON_LABEL, Kind::Static, 7, 9, 70, 8, ribbon},                                            \
  {IDC_CA_RIBBON, Kind::Edit, 80, 7, 100, 12, u"", ES_READONLY},                                       \
  {IDC_CA_PACKAGE_LABEL, Kind::Static, 7, 25, 70, 8, package},                                         \
  {IDC_CA_PACKAGE, Kind::Edit, 80, 23, 100, 12, u"", ES_READONLY},                                     \
  ADJUST_INK(0, 7, 42, cyan, low, high), ADJUST_INK(1, 128, 42, magenta, low, high),                   \
  ADJUST_INK(2, 7, 108, yellow, low, high), ADJUST_INK(3, 128, 108, black, low, high),                 \
  {IDC_CA_PRINT_PATTERN, Kind::Button, 7, 190, 80, 14, pattern, WS_TABSTOP},                           \
  {IDC_CA_DEFAULT, Kind::Button, 165, 190, 80, 14, deflt, WS_TABSTOP},                                 \
  {IDC_CA_NAME, Kind::Edit, 0, 0, 10, 10, u"", 0, true}

const DialogItem kAdjustEn[] = {ADJUST_ITEMS(u" Ribbon", u" Color package", u" Cyan ", u" Magenta ", u" Yellow ",
                                             u" Black ", u"Low", u"High", u"Print pattern", u"Default")};
const DialogItem kAdjustJa[] = {ADJUST_ITEMS(u" リボン", u" カラーパッケージ", u" シアン ", u" マゼンタ ",
                                             u" イエロー ", u" ブラック ", u"低濃度", u"高濃度", u"パターン印刷",
                                             u"初期値")};

// The "Printer status" box: one line, no buttons.
const DialogItem kStatusDisp[] = {{IDC_STATUS_DISP_TEXT, Kind::Static, 8, 10, 136, 8, u"", SS_CENTER}};

const DialogTemplate kDialogs[] = {
    {u"STANDARD", 0, EN, 252, 216, u"Standard", kStandardEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"STANDARD", 0, JA, 252, 216, u"基本設定", kStandardJa, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"COLORBALANCE", 0, EN, 252, 216, u"Color Balance", kBalanceEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"COLORBALANCE", 0, JA, 252, 216, u"カラーバランス", kBalanceJa, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"COLORADJUST", 0, EN, 252, 216, u"Color Adjust", kAdjustEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"COLORADJUST", 0, JA, 252, 216, u"色調整", kAdjustJa, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"STATUS_DISP", 0, EN, 152, 28, u"Printer status", kStatusDisp, u"MS Shell Dlg", 9,
     WS_POPUP | WS_CAPTION | DS_MODALFRAME},
};

const StringEntry kStrings[] = {
    {IDS_MECHANICAL_JOB, EN, u"Mechanical adjustment Pattrern"},
    {IDS_MECHANICAL_JOB, JA, u"Mechanical adjustment Pattrern"},
    {IDS_CARD, EN, u"Card"},
    {IDS_CARD, JA, u"カード"},
    {IDS_CURRENT, EN, u"Current"},
    {IDS_CURRENT, JA, u"現在の設定"},
    {IDS_DISC_12CM, EN, u"12cm disc"},
    {IDS_DISC_12CM, JA, u"12cmディスク"},
    {IDS_DISC_8CM, EN, u"8cm disc"},
    {IDS_DISC_8CM, JA, u"8cmディスク"},
    {IDS_INTENT_PERCEPTUAL, EN, u"Perceptual"},
    {IDS_INTENT_PERCEPTUAL, JA, u"知覚的"},
    {IDS_INTENT_RELATIVE, EN, u"Relative"},
    {IDS_INTENT_RELATIVE, JA, u"相対的"},
    {IDS_INTENT_SATURATION, EN, u"Saturation"},
    {IDS_INTENT_SATURATION, JA, u"彩度"},
    {IDS_INTENT_NONE, EN, u"Non"},
    {IDS_INTENT_NONE, JA, u"なし"},
    {IDS_NOT_PRINT_K, EN, u"Not print K"},
    {IDS_NOT_PRINT_K, JA, u"Kを印刷しない"},
    {IDS_PRINT_K1, EN, u"Print K 1"},
    {IDS_PRINT_K1, JA, u"K印刷 1"},
    {IDS_PRINT_K2, EN, u"Print K 2"},
    {IDS_PRINT_K2, JA, u"K印刷 2"},
    {IDS_MEDIUM_SETTING, EN, u"Medium setting"},
    {IDS_MEDIUM_SETTING, JA, u"メディア設定"},
    {IDS_ENTER_MEDIUM_NAME, EN, u"Enter medium name"},
    {IDS_ENTER_MEDIUM_NAME, JA, u"メディア名を入力してください"},
    {IDS_MEDIUM_DUPLICATED, EN, u"Medium name is duplicated"},
    {IDS_MEDIUM_DUPLICATED, JA, u"メディア名が重複しています"},
    {IDS_MAINTENANCE_CAPTION, EN, u"Maintenance"},
    {IDS_MAINTENANCE_CAPTION, JA, u"メンテナンス"},
    {IDS_ADJUST_NOT_SENT, EN, u"Could not send adjustment values."},
    {IDS_ADJUST_NOT_SENT, JA, u"調整値を送信できませんでした。"},
    {IDS_ADJUST_CONFIRM, EN, u"Do you really want to set the adjustment values?"},
    {IDS_ADJUST_CONFIRM, JA, u"調整値を設定しますか？"},
    {IDS_SAVE_MEDIUM, EN, u"Are you sure to save current settings ?"},
    {IDS_SAVE_MEDIUM, JA, u"現在の設定を保存しますか？"},
    {IDS_DELETE_MEDIUM, EN, u"Are you sure to delete current settings ?"},
    {IDS_DELETE_MEDIUM, JA, u"現在の設定を削除しますか？"},
    {IDS_TRANSFERRING, EN, u"Transferring data"},
    {IDS_TRANSFERRING, JA, u"データ転送中"},
    {IDS_WRITING_DATA, EN, u"Writing data..."},
    {IDS_WRITING_DATA, JA, u"データ書き込み中..."},
    {IDS_ARE_YOU_SURE, EN, u"Are you sure ?"},
    {IDS_ARE_YOU_SURE, JA, u"よろしいですか？"},
    {IDS_BACK_TO_DEFAULT, EN, u"Back to the default"},
    {IDS_BACK_TO_DEFAULT, JA, u"初期値に戻す"},
};

const k72::ui::ModuleResources kSettingsResources{kDialogs, kStrings};
K72_UI_RESOURCES(kSettingsResources);
}  // namespace
