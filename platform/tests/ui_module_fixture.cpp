// A shared object with its own dialog template and string table, as the
// user-interface DLL registers them.
#include "k72/ui.h"

namespace {

const k72::ui::DialogItem kItems[] = {{1041, k72::ui::Kind::Static, 7, 7, 100, 8, u"Version 1.0.0.3"}};
const k72::ui::DialogTemplate kDialogs[] = {
    {u"VERSION_INFO", 0, k72::ui::kEnglish, 252, 216, u"Version", kItems, u"MS Shell Dlg", 9, WS_CHILD},
};
const k72::ui::StringEntry kStrings[] = {
    {1933, k72::ui::kEnglish, u"Version"},
    {1933, k72::ui::kJapanese, u"バージョン"},
};
const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

}  // namespace
