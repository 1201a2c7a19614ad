// The driver's string table, in English and Japanese.
#include "user_message.h"

namespace {

struct DriverString {
  UINT id;
  const char16_t* en;
  const char16_t* ja;
};

constexpr DriverString kStrings[] = {
    {1, u"Printing[Black]", u"印刷中[ブラック]"},
    {1952, u"Printer Error.", u"プリンタエラー。"},
    {1995, u"Vorn K72 Printer ", u"Vorn K72 プリンタ "},
    {1996, u"Printer Error", u"プリンタエラー"},
    {1999, u"Media not Present.\nSet the Media and press OK", u"メディアがありません。\nメディアをセットしてOKを押してください"},
    {2000, u"Print End?", u"印刷を終了しますか?"},
    {2003, u"An error occurred in K72Msgr.exe", u"K72Msgr.exe でエラーが発生しました"},
    {2004, u"Set Media and Press OK", u"メディアをセットしてOKを押してください"},
    {2007, u"Data Format is incorrect.\nPrint End.", u"データ形式が正しくありません。\n印刷を終了します。"},
    {2008, u"Cannot allocate memory\nPrint End.", u"メモリを確保できません\n印刷を終了します。"},
    {2010, u"Cannot Transfered Profile.\nPrint End.", u"プロファイルを転送できません。\n印刷を終了します。"},
    {2011, u"No Response.\nPrint End.", u"応答がありません。\n印刷を終了します。"},
    {2012, u"Data Transferring Completed.", u"データ転送が完了しました。"},
    {2013, u"RQ-30 Control Software may not be launched.", u"RQ-30 制御ソフトウェアが起動していない可能性があります。"},
    {2014, u"Printer Error\nReset the printer?", u"プリンタエラー\nプリンタをリセットしますか?"},
    {2015,
     u"Color Adjust setting does not exist. To save a setting,\n connect the K-72 in standard mode and open Printing "
     u"Preferences.",
     u"色調整の設定がありません。設定を保存するには、\n K-72 を標準モードで接続し、印刷設定を開いてください。"},
    {2016, u"color.ini Error", u"color.ini エラー"},
    {2017, u"Color package is not selected. \nOpen Printing Preferences and select a color package.",
     u"カラーパッケージが選択されていません。\n印刷設定を開いてカラーパッケージを選択してください。"},
    {2020, u"Calculating data", u"データ計算中"},
    {2021, u"Data Transferring", u"データ転送中"},
    {2022, u"Temp Adjustment", u"温度調整中"},
    {2023, u"Printer Error", u"プリンタエラー"},
    {2024, u"Printing...", u"印刷中..."},
    {2025,
     u"Because of changing ribbon type printing cannot be continued.\nPlease change ribbon to click 'Retry' or cancel.",
     u"リボンの種類が変わったため印刷を続行できません。\nリボンを交換して「再試行」を押すか、キャンセルしてください。"},
    {2026, u"Wrong ribbon set", u"リボンが正しくありません"},
    {2044, u"Stop Printing because the firmware of K-72 is too old.",
     u"K-72 のファームウェアが古いため印刷を中止します。"},
    {2045, u"Printing mode is not to spool print document.", u"印刷モードがスプール印刷になっていません。"},
};

}  // namespace

LPCWSTR driver_string_in(UINT id, LANGID lang) {
  bool japanese = PRIMARYLANGID(lang) == LANG_JAPANESE;
  for (const auto& s : kStrings)
    if (s.id == id) return japanese ? s.ja : s.en;
  return nullptr;
}

LPCWSTR driver_string(UINT id) { return driver_string_in(id, GetUserDefaultUILanguage()); }
