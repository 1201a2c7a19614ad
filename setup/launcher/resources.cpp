// The launcher's window, about box and string, English and Japanese.
#include "k72/ui.h"
#include "k72_launcher.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;
using k72::ui::kJapanese;

const DialogItem kAboutEn[] = {
    {-1, Kind::Icon, 10, 10, 20, 20, u"information"},
    {-1, Kind::Static, 40, 14, 120, 8, u"k72_launcher Version 1.0"},
    {IDOK, Kind::Button, 110, 34, 50, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogItem kAboutJa[] = {
    {-1, Kind::Icon, 10, 10, 20, 20, u"information"},
    {-1, Kind::Static, 40, 14, 120, 8, u"k72_launcher Version 1.0"},
    {IDOK, Kind::Button, 110, 34, 50, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const DialogTemplate kDialogs[] = {
    {u"IDD_LAUNCHER", IDD_LAUNCHER, kEnglish, 320, 240, u"", {}, u"MS Shell Dlg", 8, WS_POPUP | WS_SYSMENU},
    {u"IDD_LAUNCHER", IDD_LAUNCHER, kJapanese, 320, 240, u"", {}, u"MS Shell Dlg", 9, WS_POPUP | WS_SYSMENU},
    {u"IDD_LAUNCHER_ABOUT", IDD_LAUNCHER_ABOUT, kEnglish, 170, 56,
     u"k72_launcher\u306E\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831", kAboutEn, u"MS Shell Dlg", 8},
    {u"IDD_LAUNCHER_ABOUT", IDD_LAUNCHER_ABOUT, kJapanese, 170, 56,
     u"k72_launcher\u306E\uFF8A\uFF9E\uFF70\uFF7C\uFF9E\uFF6E\uFF9D\u60C5\u5831", kAboutJa, u"MS Shell Dlg", 9},
};

const k72::ui::StringEntry kStrings[] = {
    {IDS_LAUNCHER_ABOUT, kEnglish, u"About k72_launcher..."},
    {IDS_LAUNCHER_ABOUT, kJapanese, u"\u30D0\u30FC\u30B8\u30E7\u30F3\u60C5\u5831(&A)..."},
};

const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

}  // namespace
