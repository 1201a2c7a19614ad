// Dialog templates and texts of ArmModeTool, English and Japanese.
#include "armmode.h"
#include "k72/ui.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;
using k72::ui::kJapanese;

// Both languages share this one list, so ids, positions and styles cannot drift apart; only the
// two button captions are parameters. The title and message start empty because show_selection
// fills them at WM_INITDIALOG. Apply starts disabled, which matches a selection equal to the
// stored state. The boxes must stay BS_CHECKBOX: an automatic style would change its own mark
// besides the one show_selection sets.
#define ARMMODE_ITEMS(apply, cancel)                                                              \
  {IDC_ARM_TITLE, Kind::Static, 10, 10, 240, 10, u"", SS_CENTER},                                 \
  {IDC_ARM_MESSAGE, Kind::Static, 10, 26, 240, 48, u""},                                          \
  {IDC_ARM_ON, Kind::CheckBox, 70, 82, 50, 12, u"ON", BS_CHECKBOX | WS_TABSTOP},                  \
  {IDC_ARM_OFF, Kind::CheckBox, 140, 82, 50, 12, u"OFF", BS_CHECKBOX | WS_TABSTOP},               \
  {IDOK, Kind::Button, 70, 104, 56, 14, apply, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_DISABLED},      \
  {IDCANCEL, Kind::Button, 134, 104, 56, 14, cancel, WS_TABSTOP}

const DialogItem kMainEn[] = {ARMMODE_ITEMS(u"Apply", u"Cancel")};
const DialogItem kMainJa[] = {ARMMODE_ITEMS(u"適用", u"キャンセル")};

// Items that no code looks up carry the id -1. IDOK must keep its id, since AboutDlgProc closes
// the box on it.
#define ABOUT_ITEMS(ok)                                                              \
  {-1, Kind::Icon, 10, 10, 20, 20, u"information"},                                  \
  {-1, Kind::Static, 40, 14, 120, 10, u"ArmModeTool Version 1.00"},                  \
  {IDOK, Kind::Button, 60, 36, 50, 14, ok, BS_DEFPUSHBUTTON | WS_TABSTOP}

const DialogItem kAboutEn[] = {ABOUT_ITEMS(u"OK")};
const DialogItem kAboutJa[] = {ABOUT_ITEMS(u"OK")};

// Each dialog has one row per language under the same name and id, so callers pass a single id and
// the language field tells the rows apart. Strings work differently: their twins have ids of their
// own. The main caption is the same in both rows, so a window search by ARMMODE_CAPTION works in
// either language. The about rows leave out the font fields and get the defaults of
// DialogTemplate.
const DialogTemplate kDialogs[] = {
    {u"ARMMODE", IDD_ARMMODE, kEnglish, 260, 126, ARMMODE_CAPTION, kMainEn, u"MS Shell Dlg", 9},
    {u"ARMMODE", IDD_ARMMODE, kJapanese, 260, 126, ARMMODE_CAPTION, kMainJa, u"MS Shell Dlg", 9},
    {u"ARMMODE_ABOUT", IDD_ARMMODE_ABOUT, kEnglish, 170, 58, u"K-72 Driver Configure Program", kAboutEn},
    {u"ARMMODE_ABOUT", IDD_ARMMODE_ABOUT, kJapanese, 170, 58, u"K-72 Driver Configure Program", kAboutJa},
};

// The English texts and, under their own ids, their Japanese twins.
const k72::ui::StringEntry kStrings[] = {
    {IDS_ARM_ABOUT_MENU, kEnglish, u"ArmMode Version(&A)..."},
    {104, kEnglish, u"\"EnableRobotiscMechanism\" can be deleted."},
    {105, kEnglish,
     u"\"EnableRoboticsMechanism\" is displayed in Printing Preferences.\r\n\r\nIf you choose OFF, "
     u"\"EnableRobotiscMechanism\" is deleted."},
    {113, kEnglish, u"A setting can be changed."},
    {114, kEnglish,
     u"Now, \"EnableRoboticsMechanism\" is not displayed. \r\n\r\nIf you choose ON, \"EnableRoboticsMechanism\" is "
     u"appear."},
    {109, kEnglish, u"A setting is about to be changed."},
    {110, kEnglish,
     u"If you click \u201DApply\u201Dbutton, \"EnableRoboticsMechanism\" will be deleted from Pringing Preferences."},
    {111, kEnglish, u"A setting is about to be changed."},
    {112, kEnglish, u"if you click \"Apply\u201Dbutton, \"EnableRoboticsMechanism\" is displayed in Printing Preferences."},
    {106, kEnglish, u"Setting is changed.\r\n delete...\"EnableRoboticsMechanism\" "},
    {107, kEnglish, u"\"EnableRoboticsMechanism\" is displayed in Printing Preferences.\r\nChange this setting"},
    {116, kJapanese, u"「EnableRoboticsMechanism」を削除できます。"},
    {117, kJapanese,
     u"「EnableRoboticsMechanism」は印刷設定に表示されています。\r\n\r\nOFF を選ぶと「EnableRoboticsMechanism」"
     u"は削除されます。"},
    {125, kJapanese, u"設定を変更できます。"},
    {126, kJapanese,
     u"現在「EnableRoboticsMechanism」は表示されていません。\r\n\r\nON を選ぶと「EnableRoboticsMechanism」"
     u"が表示されます。"},
    {121, kJapanese, u"設定を変更しようとしています。"},
    {122, kJapanese, u"「適用」ボタンをクリックすると、「EnableRoboticsMechanism」は印刷設定から削除されます。"},
    {123, kJapanese, u"設定を変更しようとしています。"},
    {124, kJapanese, u"「適用」ボタンをクリックすると、「EnableRoboticsMechanism」が印刷設定に表示されます。"},
    {118, kJapanese, u"設定を変更しました。\r\n「EnableRoboticsMechanism」を削除しました。"},
    {119, kJapanese, u"「EnableRoboticsMechanism」が印刷設定に表示されます。\r\n設定を変更しました。"},
};

const k72::ui::ModuleResources kResources = {kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

}  // namespace

// Turns an English id into the one to load: 104 stays 104 in English and becomes 116 in Japanese.
// Callers must do this before LoadStringW, because the Japanese texts are stored under different
// ids. A new text needs an entry in kStrings for each language and a pair in kTwins.
UINT armmode_text_id(UINT englishId, int japanese) {
  // English id -> Japanese twin, in the order of the texts.
  static const UINT kTwins[][2] = {{104, 116}, {105, 117}, {113, 125}, {114, 126}, {109, 121},
                                   {110, 122}, {111, 123}, {112, 124}, {106, 118}, {107, 119}};
  if (!japanese) return englishId;
  for (const auto& t : kTwins)
    if (t[0] == englishId) return t[1];
  // An id without a pair, such as IDS_ARM_ABOUT_MENU, comes back unchanged, so its English text is
  // used.
  return englishId;
}
