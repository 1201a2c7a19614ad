// The dialog template of the setdata tool (its texts are English only).
#include "k72/ui.h"
#include "k72setdata.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;

// The two read-only edits are filled by the program: the status line by set_status, the name by
// WM_INITDIALOG. The operations read the name back from its control, so the name shown is the one
// they use. Items with id -1 are labels that the dialog code does not look up.
const DialogItem kMain[] = {
    {-1, Kind::Static, 8, 10, 40, 9, u"Printer :"},
    {IDC_SD_PRINTER, Kind::ComboBox, 50, 8, 170, 80, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {-1, Kind::Static, 8, 28, 62, 9, u"Setdata name: "},
    {IDC_SD_NAME, Kind::Edit, 72, 26, 148, 12, u"", ES_READONLY},
    {IDC_SD_LOAD, Kind::Button, 228, 8, 80, 14, u"Load setdata", WS_TABSTOP},
    {IDC_SD_COMPARE, Kind::Button, 228, 26, 80, 14, u"Compare setdata", WS_TABSTOP},
    {IDC_SD_LIST, Kind::ListView, 8, 46, 300, 150, u"", LVS_REPORT | WS_BORDER | WS_TABSTOP},
    {IDC_SD_STATUS, Kind::Edit, 8, 202, 236, 12, u"", ES_READONLY},
    {IDCANCEL, Kind::Button, 252, 201, 56, 14, u"Close", WS_TABSTOP},
};

// setdata_main opens the dialog by its number, IDD_SETDATA.
const DialogTemplate kDialogs[] = {
    {u"SETDATA", IDD_SETDATA, kEnglish, 316, 222, SETDATA_CAPTION, kMain, u"MS Shell Dlg", 9},
};

const k72::ui::ModuleResources kResources = {kDialogs, {}};
K72_UI_RESOURCES(kResources);

}  // namespace
