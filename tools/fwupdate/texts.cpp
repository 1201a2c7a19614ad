// The updater's texts that have a Japanese twin, and the error text boxes.
#include "k72fwupdater.h"

// Keeps the updater's messages as English and Japanese pairs and shows system errors in a box.
// fw_text looks at g_fwJapanese on each call, so the flag must be set before a text is fetched;
// texts already shown do not follow it.
int g_fwJapanese;

namespace {

struct Twin {
  const char16_t* en;
  const char16_t* ja;
};

// The rows must stand in the order of FwText, whose values index them; a row missing at the end
// would leave null pointers.
const Twin kTexts[FWT_COUNT] = {
    {u"Do you want to use COM port to update firmware ?", u"COM ポートを使ってファームウェアを更新しますか?"},
    {u"New Rivision :%s.\r\n%s", u"新しいリビジョン :%s\r\n%s"},
    {u"Click OK to update to new firmware.", u"OK をクリックすると新しいファームウェアに更新します。"},
    {u"Using COM port to update firmware.\r\nClick OK to update to new firmware.",
     u"COM ポートを使ってファームウェアを更新します。\r\nOK をクリックすると新しいファームウェアに更新します。"},
    {u"Status : Updating Firmware", u"状態 : ファームウェア更新中"},
    {u"Status : Clearing Flash", u"状態 : フラッシュ消去中"},
    {u"Status : Firmware has been updated successfully.", u"状態 : ファームウェアの更新が完了しました。"},
    {u"K-72 Disc Label Printer Firmware has been updated successfully.",
     u"K-72 ディスクラベルプリンタのファームウェアの更新が完了しました。"},
    {u"K-72 Disc Label Printer's Firmware update is Failed.",
     u"K-72 ディスクラベルプリンタのファームウェアの更新に失敗しました。"},
    {u"Can not open COM port.", u"COM ポートを開けません。"},
    {u"Name", u"名前"},
    {u"Port", u"ポート"},
    {u"Version", u"バージョン"},
};

}  // namespace

LPCWSTR fw_text(FwText text) {
  const Twin& t = kTexts[text];
  return g_fwJapanese ? t.ja : t.en;
}

void show_last_error(DWORD error, int withStop) {
  WCHAR system[256] = {};
  // If no message is found, the buffer stays empty and the box shows the prefix alone.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, system, 256, nullptr);
  // Room enough: 12 characters of prefix, at most 255 of message, a full stop and the terminator
  // make 269.
  WCHAR text[300];
  wsprintfW(text, withStop ? u"LastError : %s." : u"LastError : %s", system);
  MessageBoxW(nullptr, text, FW_INFO_CAPTION, MB_OK | MB_ICONINFORMATION);
}
