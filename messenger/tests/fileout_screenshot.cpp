// k72msgr-screenshot EN.png JA.png: the file-out dialog as the Qt backend
// draws it offscreen, in English and Japanese, with sample packages.
#include <cstdio>
#include <cstdlib>
#include <future>

#include "messenger_fixture.h"

// The display toolkit keeps objects of its own until the process ends; the
// leak checker of sanitizer builds leaves them alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: k72msgr-screenshot EN.png JA.png\n");
    return 2;
  }
  setenv("K72_UI_BACKEND", "qt", 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int rc = 0;
  {
    k72test::TempRoot root;
    msgrtest::install_package(root, 'B', "20070417B00", {{"Standard", "Vivid"}, {"Natural", "Warm", "Cool"}});
    msgrtest::install_package(root, 'B', "20080101B01", {{"Standard"}, {"Standard"}});
    msgrtest::RunningMessenger messenger;
    const char* langs[] = {"en_US.UTF-8", "ja_JP.UTF-8"};
    for (int i = 0; i < 2; ++i) {
      setenv("K72_UI_LANG", langs[i], 1);
      auto reply = std::async(std::launch::async, [] { return msgrtest::exchange("1 0 0 8 1 20070417B00 1 Vorn/K-72B/USB001"); });
      HWND dlg = msgrtest::wait_for_dialog();
      if (!dlg || !k72::ui::screenshot(dlg, argv[1 + i])) {
        std::fprintf(stderr, "k72msgr-screenshot: no screenshot (%s backend)\n", k72::ui::backend_name().c_str());
        rc = 1;
      }
      if (dlg) k72::ui::click(GetDlgItem(dlg, IDOK));
      std::printf("%s: reply \"%s\"\n", argv[1 + i], reply.get().c_str());
    }
  }
  return rc;
}
