// Dialog templates and strings of the messenger, in English and Japanese.
#include "k72/ui.h"
#include "k72msgr.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;
using k72::ui::kJapanese;

// Supplies the two dialogs and the list texts as tables, which kResources gathers and
// K72_UI_RESOURCES takes. The file-out dialog exists in English and Japanese, both expanded from
// one item macro, so the dialog code finds the same control ids in either language. The strings
// repeat the same ids per language and are loaded into the combo boxes at run time.
const DialogItem kMainItems[] = {
    {IDOK, Kind::Button, 7, 7, 50, 14, u"OK", BS_DEFPUSHBUTTON},
};

// Only captions are parameters; ids, positions and styles are written once, so a control added
// here appears in both languages. Labels share id -1, as the dialog code does not address them. A
// combo box's height includes its dropped list, hence 60 or 80 units for a one-line field.
#define FILEOUT_ITEMS(ribbon, transfer, printer, package, hue, never)                                   \
  {IDC_PRINTER_NAME, Kind::Static, 7, 7, 195, 10, u"", SS_CENTER},                                      \
  {-1, Kind::Static, 7, 24, 195, 9, ribbon},                                                             \
  {IDC_RIBBON, Kind::ComboBox, 7, 34, 195, 60, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},         \
  {-1, Kind::Static, 7, 54, 195, 9, transfer},                                                           \
  {IDC_TRANSFER, Kind::ComboBox, 7, 64, 195, 60, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},       \
  {-1, Kind::Static, 7, 84, 195, 9, printer},                                                            \
  {IDC_PRINTER_TYPE, Kind::ComboBox, 7, 94, 195, 60, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},   \
  {-1, Kind::Static, 7, 114, 195, 9, package},                                                           \
  {IDC_PACKAGE, Kind::ComboBox, 7, 124, 195, 80, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},       \
  {-1, Kind::Static, 7, 144, 195, 9, hue},                                                               \
  {IDC_HUE, Kind::ComboBox, 7, 154, 195, 80, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},           \
  {IDC_NEVER, Kind::CheckBox, 7, 180, 195, 20, never, BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP},      \
  {IDC_COUNTDOWN, Kind::Edit, 80, 210, 49, 14, u"", ES_READONLY | ES_CENTER},                           \
  {IDOK, Kind::Button, 80, 240, 49, 16, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP}

const DialogItem kFileoutEn[] = {
    FILEOUT_ITEMS(u"Ribbon Type", u"Transfer Command", u"Printer Type", u"Color Package", u"Hue",
                  u"Never display this message from next time."),
};
const DialogItem kFileoutJa[] = {
    FILEOUT_ITEMS(u"リボンタイプ", u"転写コマンド", u"プリンタタイプ", u"カラーパッケージ", u"色合い",
                  u"次回からこのメッセージを表示しない。"),
};

// The rows for IDD_DLGFILEOUT differ in language, item texts and font. Their caption must stay
// equal to kCaption of the test fixture, by which wait_for_dialog finds the window.
const DialogTemplate kDialogs[] = {
    {u"IDD_DLGMAIN", IDD_DLGMAIN, kEnglish, 120, 40, u"K72MSGR", kMainItems},
    {u"IDD_DLGFILEOUT", IDD_DLGFILEOUT, kEnglish, 209, 274, u"Vorn K-72 PRINT / \"PRN\"FILEOUT OPTION", kFileoutEn,
     u"Verdana", 9},
    {u"IDD_DLGFILEOUT", IDD_DLGFILEOUT, kJapanese, 209, 274, u"Vorn K-72 PRINT / \"PRN\"FILEOUT OPTION", kFileoutJa,
     u"MS UI Gothic", 9},
};

// fill_strings loads consecutive ids, so a string's place in its range is the value that goes into
// the reply: id 8 is entry 1 of the printer types, for which package_tag_of gives 'C'. Reordering
// or inserting texts changes those values.
const k72::ui::StringEntry kStrings[] = {
    {1, kEnglish, u"PHOTO"},
    {2, kEnglish, u"COLOR"},
    {3, kEnglish, u"MONOCHROME"},
    {4, kEnglish, u"COLOR(+P)"},
    {5, kEnglish, u"NORMAL - \"Transfer Command\" inclusive"},
    {6, kEnglish, u"SPECIAL - \"Transfer Command\" not Inclusive (for PoINT/DM-18)"},
    {7, kEnglish, u"K-72B"},
    {8, kEnglish, u"K-72C"},
    {1, kJapanese, u"PHOTO"},
    {2, kJapanese, u"COLOR"},
    {3, kJapanese, u"MONOCHROME"},
    {4, kJapanese, u"COLOR(+P)"},
    {5, kJapanese, u"NORMAL - 転写コマンドを含む"},
    {6, kJapanese, u"SPECIAL - 転写コマンドを含まない (PoINT/DM-18用)"},
    {7, kJapanese, u"K-72B"},
    {8, kJapanese, u"K-72C"},
};

const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

}  // namespace
