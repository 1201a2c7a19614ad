// Dialog templates of the firmware updater. The labels Name, Port and
// Version are replaced at run time in Japanese mode; the Japanese templates
// differ in their font only.
#include "k72/ui.h"
#include "k72fwupdater.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;
using k72::ui::kJapanese;

// Describes the updater's three dialogs as data. The item arrays give the controls with their
// position, size, text and styles, and kDialogs joins each array to a dialog id, caption and size,
// once per language. Both languages point to the same array, so a change of layout or English
// label reaches both. The finished table goes to K72_UI_RESOURCES through kResources.
const DialogItem kMain[] = {
    {IDC_FW_NAME_LABEL, Kind::Static, 10, 12, 44, 9, u"Name"},
    {IDC_FW_NAME, Kind::Edit, 58, 10, 176, 12, u"", ES_READONLY},
    {IDC_FW_PORT_LABEL, Kind::Static, 10, 30, 44, 9, u"Port"},
    {IDC_FW_PORT, Kind::Edit, 58, 28, 80, 12, u"", ES_READONLY},
    {IDC_FW_VERSION_LABEL, Kind::Static, 10, 48, 44, 9, u"Version"},
    {IDC_FW_VERSION, Kind::Edit, 58, 46, 80, 12, u"", ES_READONLY},
    {IDC_FW_MESSAGE, Kind::Edit, 10, 66, 224, 44, u"", ES_MULTILINE | ES_READONLY},
    {IDC_FW_STATUS, Kind::Static, 10, 116, 224, 9, u"Status"},
    {IDC_FW_PROGRESS, Kind::Progress, 10, 128, 224, 10},
    {IDOK, Kind::Button, 116, 146, 56, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, Kind::Button, 178, 146, 56, 14, u"Cancel", WS_TABSTOP},
};

// The combo box's height of 80 runs past the buttons and the dialog's end at 68 because for a
// drop-down list it counts the opened list.
const DialogItem kTarget[] = {
    {-1, Kind::Static, 10, 12, 90, 9, u"Choose Target Printer : "},
    {IDC_FW_TARGET_LIST, Kind::ComboBox, 10, 24, 180, 80, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {IDOK, Kind::Button, 76, 46, 54, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, Kind::Button, 136, 46, 54, 14, u"CANCEL", WS_TABSTOP},
};

const DialogItem kAbout[] = {
    {-1, Kind::Icon, 10, 10, 20, 20, u"information"},
    {-1, Kind::Static, 40, 14, 110, 9, u"K72FWUpdater Version 2.0"},
    {IDOK, Kind::Button, 60, 36, 50, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

// An item must fit its dialog's size here: in the main dialog Cancel ends at 178 + 56 = 234 of
// 244. The About rows name no font and so keep the defaults of DialogTemplate.
const DialogTemplate kDialogs[] = {
    {u"FW_MAIN", IDD_FW_MAIN, kEnglish, 244, 168, FW_MAIN_CAPTION, kMain, u"MS Shell Dlg", 9},
    {u"FW_MAIN", IDD_FW_MAIN, kJapanese, 244, 168, FW_MAIN_CAPTION, kMain, u"MS Shell Dlg", 9},
    {u"FW_TARGET", IDD_FW_TARGET, kEnglish, 200, 68, FW_TARGET_CAPTION, kTarget, u"MS Shell Dlg", 9},
    {u"FW_TARGET", IDD_FW_TARGET, kJapanese, 200, 68, FW_TARGET_CAPTION, kTarget, u"MS Shell Dlg", 9},
    {u"FW_ABOUT", IDD_FW_ABOUT, kEnglish, 170, 58, FW_ABOUT_CAPTION, kAbout},
    {u"FW_ABOUT", IDD_FW_ABOUT, kJapanese, 170, 58, FW_ABOUT_CAPTION, kAbout},
};

const k72::ui::ModuleResources kResources = {kDialogs, {}};
K72_UI_RESOURCES(kResources);

}  // namespace
