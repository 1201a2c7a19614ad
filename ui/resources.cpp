// Dialog templates and the string table of the user interface, in English
// and Japanese.
#include "k72/ui.h"
#include "k72b_ui.h"

namespace {
using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::StringEntry;
constexpr LANGID EN = k72::ui::kEnglish;
constexpr LANGID JA = k72::ui::kJapanese;
constexpr DWORD RO = ES_READONLY | ES_RIGHT;
constexpr DWORD PAGE_STYLE = WS_CHILD | DS_CONTROL;

// Status page: labels on the left, read-only values on the right.
#define STATUS_ROWS(ribbon, cartridge, tfr, remainRibbon, remainTfr, fw, fpga, hct, life, head, platen, group1, group2) \
  {1050, Kind::GroupBox, 7, 5, 238, 93, group1},                                                                        \
  {1040, Kind::Static, 17, 21, 110, 8, ribbon},                                                                         \
  {IDC_STATUS_RIBBON, Kind::Edit, 132, 19, 100, 12, u"", RO},                                                           \
  {1047, Kind::Static, 17, 36, 110, 8, cartridge},                                                                      \
  {IDC_STATUS_CARTRIDGE, Kind::Edit, 132, 34, 100, 12, u"", RO},                                                        \
  {1041, Kind::Static, 17, 51, 110, 8, tfr},                                                                            \
  {IDC_STATUS_TFR, Kind::Edit, 132, 49, 100, 12, u"", RO},                                                              \
  {1042, Kind::Static, 17, 66, 110, 8, remainRibbon},                                                                   \
  {IDC_STATUS_RIBBON_REMAIN, Kind::Edit, 132, 64, 100, 12, u"", RO},                                                    \
  {1043, Kind::Static, 17, 81, 110, 8, remainTfr},                                                                      \
  {IDC_STATUS_TFR_REMAIN, Kind::Edit, 132, 79, 100, 12, u"", RO},                                                       \
  {1051, Kind::GroupBox, 7, 101, 238, 107, group2},                                                                     \
  {1044, Kind::Static, 17, 116, 110, 8, fw},                                                                            \
  {IDC_STATUS_FIRMWARE, Kind::Edit, 132, 114, 100, 12, u"", RO},                                                        \
  {1045, Kind::Static, 17, 131, 110, 8, fpga},                                                                          \
  {IDC_STATUS_FPGA, Kind::Edit, 132, 129, 100, 12, u"", RO},                                                            \
  {1048, Kind::Static, 17, 146, 110, 8, hct},                                                                           \
  {IDC_STATUS_HCT, Kind::Edit, 132, 144, 100, 12, u"", RO},                                                             \
  {1046, Kind::Static, 17, 161, 110, 8, life},                                                                          \
  {IDC_STATUS_LIFE, Kind::Edit, 132, 159, 100, 12, u"", RO},                                                            \
  {1052, Kind::Static, 17, 176, 110, 8, head},                                                                          \
  {IDC_STATUS_HEAD_COUNTER, Kind::Edit, 132, 174, 100, 12, u"", RO},                                                    \
  {1053, Kind::Static, 17, 191, 110, 8, platen},                                                                        \
  {IDC_STATUS_PLATEN_COUNTER, Kind::Edit, 132, 189, 100, 12, u"", RO},                                                  \
  {IDC_STATUS_NAME, Kind::Edit, 0, 0, 10, 10, u"", WS_DISABLED, true}

const DialogItem kStatusEn[] = {STATUS_ROWS(u"Ribbon type", u"Cartridge Type", u"TFR", u"Remain ink ribbon",
                                            u"Remain TFR", u"Firmware version", u"FPGA version", u"HCT version",
                                            u"Life count", u"Head count", u"Platen count", u"Consumables",
                                            u"Printer")};
const DialogItem kStatusJa[] = {STATUS_ROWS(u"リボンタイプ", u"カートリッジタイプ", u"TFR", u"インクリボン残量",
                                            u"TFR残量", u"ファームウェアバージョン", u"FPGAバージョン",
                                            u"HCTバージョン", u"ライフカウント", u"ヘッドカウント",
                                            u"プラテンカウント", u"消耗品", u"プリンタ")};

#define VERSION_ITEMS(product, line2, line3)                                    \
  {1010, Kind::GroupBox, 7, 7, 238, 90, u""},                                    \
  {1040, Kind::Static, 20, 24, 212, 10, product},                               \
  {1041, Kind::Static, 20, 40, 212, 10, u"Version "},                            \
  {1042, Kind::Static, 20, 56, 212, 10, line2},                                  \
  {1043, Kind::Static, 20, 72, 212, 20, line3}

const DialogItem kVersionEn[] = {VERSION_ITEMS(u"Vorn K-72 Disc Label Printer", u"Printer driver for K-72B",
                                               u"Copyright (C) Vorn")};
const DialogItem kVersionJa[] = {VERSION_ITEMS(u"Vorn K-72 ディスクレーベルプリンタ",
                                               u"K-72B プリンタドライバ", u"Copyright (C) Vorn")};

const DialogTemplate kDialogs[] = {
    {u"STATUS", 0, EN, 252, 216, u"Status", kStatusEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"STATUS", 0, JA, 252, 216, u"ステータス", kStatusJa, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"VERSION_INFO", 0, EN, 252, 216, u"Version", kVersionEn, u"MS Shell Dlg", 9, PAGE_STYLE},
    {u"VERSION_INFO", 0, JA, 252, 216, u"バージョン", kVersionJa, u"MS Shell Dlg", 9, PAGE_STYLE},
};

const StringEntry kStrings[] = {
    {IDS_NO_PRINTER_INFO, EN, u"The printer's settings cannot be read."},
    {IDS_NO_PRINTER_INFO, JA, u"プリンタの設定を読み取れません。"},
    {IDS_NO_DEVMODE, EN, u"The document has no print settings."},
    {IDS_NO_DEVMODE, JA, u"文書に印刷設定がありません。"},
    {IDS_FORM_ERROR, EN, u"The paper size \"%s\" does not fit the printer's medium."},
    {IDS_FORM_ERROR, JA, u"用紙サイズ \"%s\" はプリンタのメディアに合いません。"},
    {IDS_NOT_PRINTABLE, EN, u"The document cannot be printed on the form \"%s\"."},
    {IDS_NOT_PRINTABLE, JA, u"文書を用紙 \"%s\" に印刷できません。"},
    {IDS_STANDARD, EN, u"Standard"},
    {IDS_STANDARD, JA, u"基本設定"},
    {IDS_MAINTENANCE, EN, u"Maintenance"},
    {IDS_MAINTENANCE, JA, u"メンテナンス"},
    {IDS_STATUS, EN, u"Status"},
    {IDS_STATUS, JA, u"ステータス"},
    {IDS_VERSION, EN, u"Version"},
    {IDS_VERSION, JA, u"バージョン"},
    {IDS_COLORBALANCE, EN, u"Color Balance"},
    {IDS_COLORBALANCE, JA, u"カラーバランス"},
    {IDS_COLORADJUST, EN, u"Color Adjust"},
    {IDS_COLORADJUST, JA, u"色調整"},
    {IDS_COLOR, EN, u"Color"},
    {IDS_COLOR, JA, u"カラー"},
    {IDS_PHOTO, EN, u"Photo"},
    {IDS_PHOTO, JA, u"フォト"},
    {IDS_NO_CARTRIDGE, EN, u"No Cartridge"},
    {IDS_NO_CARTRIDGE, JA, u"カートリッジなし"},
    {IDS_MONOCHROME, EN, u"Monochrome"},
    {IDS_MONOCHROME, JA, u"モノクロ"},
    {IDS_COLORP, EN, u"Color(+P)"},
    {IDS_COLORP, JA, u"カラー(+P)"},
    {IDS_COLOR_SERIES, EN, u"Color series"},
    {IDS_COLOR_SERIES, JA, u"カラーシリーズ"},
    {IDS_FW_TOO_OLD, EN, u"The firmware version of printer is too old."},
    {IDS_FW_TOO_OLD, JA, u"プリンタのファームウェアのバージョンが古すぎます。"},
    {IDS_ERROR, EN, u"ERROR"},
    {IDS_ERROR, JA, u"エラー"},
    {IDS_COMM_ERROR, EN, u"Communication error"},
    {IDS_COMM_ERROR, JA, u"通信エラー"},
    {IDS_JOB_IN_SPOOLER, EN, u"Printer information cannot be displayed because the print job is in the spooler."},
    {IDS_JOB_IN_SPOOLER, JA, u"スプーラに印刷ジョブがあるため、プリンタ情報を表示できません。"},
    {IDS_JOB_IN_SPOOLER_CMD, EN, u"Command cannot be executed because the print job is in the spooler."},
    {IDS_JOB_IN_SPOOLER_CMD, JA, u"スプーラに印刷ジョブがあるため、コマンドを実行できません。"},
    {IDS_CUSTOM_SIZE, EN, u"Custom Size"},
    {IDS_CUSTOM_SIZE, JA, u"ユーザー定義サイズ"},
};

const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);
}  // namespace

LPCWSTR ui_string(UINT id) {
  static thread_local WCHAR buffers[4][512];
  static thread_local int next = 0;
  WCHAR* out = buffers[next++ % 4];
  out[0] = 0;
  if (LoadStringW(hInstUI, id, out, 512) <= 0) out[0] = 0;
  return out;
}

int ui_message(UINT textId, UINT captionId) {
  WCHAR text[512], caption[128];
  lstrcpynW(text, ui_string(textId), 512);
  lstrcpynW(caption, ui_string(captionId), 128);
  return MessageBoxW(nullptr, text, caption, MB_OK);
}
