// Dialogs and strings of k72_uninstall, English and Japanese.
#include "k72/ui.h"
#include "k72_setup.h"

namespace {

using k72::ui::DialogItem;
using k72::ui::DialogTemplate;
using k72::ui::Kind;
using k72::ui::kEnglish;
using k72::ui::kJapanese;
using k72::ui::StringEntry;

constexpr DWORD kListStyle = LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP;

const DialogItem kSetup[] = {
    {IDC_BANNER, Kind::Static, 0, 0, 300, 36, u""},
    {IDC_TITLE, Kind::Static, 10, 6, 280, 10, u""},
    {IDC_SUBTITLE, Kind::Static, 20, 18, 270, 16, u""},
    {IDC_MESSAGE, Kind::Static, 10, 40, 280, 58, u""},
    {IDC_LIST, Kind::ListView, 10, 100, 280, 54, u"", kListStyle},
    {IDC_BUSY, Kind::Progress, 10, 120, 280, 10, u"", 0, true},
    {IDC_ACTION, Kind::Button, 178, 160, 54, 14, u"", BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, Kind::Button, 236, 160, 54, 14, u"", WS_TABSTOP},
};

const DialogItem kAboutEn[] = {
    {-1, Kind::Icon, 10, 10, 20, 20, u"information"},
    {-1, Kind::Static, 40, 14, 130, 8, u"K-72 Setup Version 1.0"},
    {IDOK, Kind::Button, 120, 34, 50, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
};
const DialogItem kAboutJa[] = {
    {-1, Kind::Icon, 10, 10, 20, 20, u"information"},
    {-1, Kind::Static, 40, 14, 130, 8, u"K-72 セットアップ Version 1.0"},
    {IDOK, Kind::Button, 120, 34, 50, 14, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const DialogTemplate kDialogs[] = {
    {u"IDD_SETUP", IDD_SETUP, kEnglish, 300, 182, u"K-72 Label Printer", kSetup, u"MS Shell Dlg", 8},
    {u"IDD_SETUP", IDD_SETUP, kJapanese, 300, 182, u"K-72 ラベルプリンタ", kSetup, u"MS Shell Dlg", 9},
    {u"IDD_ABOUTBOX", IDD_ABOUTBOX, kEnglish, 180, 56, u"About K-72 Setup.....", kAboutEn, u"MS Shell Dlg", 8},
    {u"IDD_ABOUTBOX", IDD_ABOUTBOX, kJapanese, 180, 56, u"K-72 セットアップのバージョン情報", kAboutJa, u"MS Shell Dlg", 9},
};

const StringEntry kStrings[] = {
    {IDS_ABOUTBOX, kEnglish, u"About K-72 Setup..."},
    {IDS_CAPTION, kEnglish, u"K-72 Label Printer"},
    {IDS_COL_MODEL, kEnglish, u"Model"},
    {IDS_COL_VERSION, kEnglish, u"Version"},
    {IDS_ROW_EARLIER, kEnglish, u"Vorn K-72B Disc Label Printer"},
    {IDS_ROW_K72B, kEnglish, u"Vorn K-72B(1xx)"},
    {IDS_ROW_K72C, kEnglish, u"Vorn K-72C(2xx)"},
    {IDS_TITLE_INSTALL, kEnglish, u"Select the K-72 model you want install."},
    {IDS_TITLE_UNINSTALL, kEnglish, u"Uninstall K-72 label printer"},
    {IDS_SUB_INSTALL, kEnglish, u"Check the box next to the printer you want to install in the following list."},
    {IDS_SUB_UNINSTALL, kEnglish, u"Check the box next to the printer you want to uninstall in the following list."},
    {IDS_MSG_INSTALL, kEnglish, u"This installer will install the K-72 label pritner driver."},
    {IDS_MSG_UNINSTALL, kEnglish, u"If the printers listed are connected to your computer, disconnect all."},
    {IDS_INSTALL, kEnglish, u"Install"},
    {IDS_UNINSTALL, kEnglish, u"Uninstall"},
    {IDS_CANCEL, kEnglish, u"Cancel"},
    {IDS_RESTART, kEnglish, u"Restart"},
    {IDS_CLOSE, kEnglish, u"Close"},
    {IDS_INSTALLING, kEnglish, u"Installing K-72 label printer......."},
    {IDS_UNINSTALLING, kEnglish, u"Uninstalling K-72 label printer......."},
    {IDS_DISCONNECT, kEnglish, u"Disconnect K-72 label printer."},
    {IDS_RESTART_TEXT, kEnglish,
     u"You must restart your system for the configuration changes made to K-72 label printer to take effect.\r\n\r\n"
     u" Click [Restart] to restart now or [Close] if you plan to restart manually later."},
    {IDS_INSTALLED, kEnglish, u"K-72 label printer successfully installed on your computer."},
    {IDS_UNINSTALLED, kEnglish, u"K-72 label printer has been successfully uninstalled."},
    {IDS_CLICK_CLOSE, kEnglish, u"Click [Close] to quit this Installer."},
    {IDS_ALREADY_INSTALLED, kEnglish, u"K-72 has already been installed on your computer. Retry after uninstalling it."},
    {IDS_NOT_SUPPORTED, kEnglish, u"Not supported. Select another printer."},
    {IDS_SELECT_PRINTER, kEnglish, u"Select the printer you want to install."},
    {IDS_NO_FILES, kEnglish, u"Installer cannot find installation file(s)."},
    {IDS_PLEASE_WAIT, kEnglish, u"This process may take a while.\r\n Please wait......."},
    {IDS_UNINSTALL_NOW, kEnglish, u"Uninstall now?"},

    {IDS_ABOUTBOX, kJapanese, u"K-72 セットアップのバージョン情報..."},
    {IDS_CAPTION, kJapanese, u"K-72 ラベルプリンタ"},
    {IDS_COL_MODEL, kJapanese, u"機種"},
    {IDS_COL_VERSION, kJapanese, u"バージョン"},
    {IDS_ROW_EARLIER, kJapanese, u"Vorn K-72B Disc Label Printer"},
    {IDS_ROW_K72B, kJapanese, u"Vorn K-72B(1xx)"},
    {IDS_ROW_K72C, kJapanese, u"Vorn K-72C(2xx)"},
    {IDS_TITLE_INSTALL, kJapanese, u"インストールする K-72 の機種を選択してください。"},
    {IDS_TITLE_UNINSTALL, kJapanese, u"K-72 ラベルプリンタのアンインストール"},
    {IDS_SUB_INSTALL, kJapanese, u"インストールするプリンタのチェックボックスをオンにしてください。"},
    {IDS_SUB_UNINSTALL, kJapanese, u"アンインストールするプリンタのチェックボックスをオンにしてください。"},
    {IDS_MSG_INSTALL, kJapanese, u"K-72 ラベルプリンタのドライバをインストールします。"},
    {IDS_MSG_UNINSTALL, kJapanese, u"一覧のプリンタがコンピュータに接続されている場合は、すべて取り外してください。"},
    {IDS_INSTALL, kJapanese, u"インストール"},
    {IDS_UNINSTALL, kJapanese, u"アンインストール"},
    {IDS_CANCEL, kJapanese, u"キャンセル"},
    {IDS_RESTART, kJapanese, u"再起動"},
    {IDS_CLOSE, kJapanese, u"閉じる"},
    {IDS_INSTALLING, kJapanese, u"K-72 ラベルプリンタをインストールしています......."},
    {IDS_UNINSTALLING, kJapanese, u"K-72 ラベルプリンタをアンインストールしています......."},
    {IDS_DISCONNECT, kJapanese, u"K-72 ラベルプリンタを取り外してください。"},
    {IDS_RESTART_TEXT, kJapanese,
     u"K-72 ラベルプリンタの設定の変更を有効にするには、システムを再起動してください。\r\n\r\n"
     u"今すぐ再起動するには [再起動] を、後で再起動するには [閉じる] をクリックしてください。"},
    {IDS_INSTALLED, kJapanese, u"K-72 ラベルプリンタのインストールが完了しました。"},
    {IDS_UNINSTALLED, kJapanese, u"K-72 ラベルプリンタのアンインストールが完了しました。"},
    {IDS_CLICK_CLOSE, kJapanese, u"[閉じる] をクリックしてインストーラを終了してください。"},
    {IDS_ALREADY_INSTALLED, kJapanese, u"K-72 はすでにインストールされています。アンインストールしてから再度実行してください。"},
    {IDS_NOT_SUPPORTED, kJapanese, u"サポートされていません。別のプリンタを選択してください。"},
    {IDS_SELECT_PRINTER, kJapanese, u"インストールするプリンタを選択してください。"},
    {IDS_NO_FILES, kJapanese, u"インストールするファイルが見つかりません。"},
    {IDS_PLEASE_WAIT, kJapanese, u"しばらく時間がかかることがあります。\r\n お待ちください......."},
    {IDS_UNINSTALL_NOW, kJapanese, u"今すぐアンインストールしますか?"},
};

const k72::ui::ModuleResources kResources{kDialogs, kStrings};
K72_UI_RESOURCES(kResources);

}  // namespace

std::u16string load_string(UINT id) {
  WCHAR buf[512];
  int n = LoadStringW(nullptr, id, buf, 512);
  return n > 0 ? std::u16string(buf, n) : std::u16string();
}
