// k72setup-screenshot OUT_DIR: setup in install mode (with the list) and in
// uninstall mode after the work (with Restart), English and Japanese, and
// the launcher, as the Qt backend draws them offscreen, on a private root
// with a copy of the built medium.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "k72/spooler.h"
#include "k72/ui.h"
#include "k72_setup.h"
#include "k72test/programs.h"
#include "k72test/spooler_process.h"
#include "k72test/temp_root.h"

// LeakSanitizer calls this hook by name for its suppression list. Each "leak:" entry is matched
// against the module, function and source names of a leak's stack, so leaks that pass through Qt
// or fontconfig do not turn the exit status into a failure.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace fs = std::filesystem;

namespace {

// Polls for up to 1000 rounds of 10 ms, about ten seconds, and gives null when no window with the
// caption came up.
HWND wait_for(const std::u16string& caption) {
  for (int i = 0; i < 1000; ++i) {
    if (HWND w = k72::ui::find_window(caption)) return w;
    Sleep(10);
  }
  return nullptr;
}

// The work counts as done when Cancel reads the "Close" text and is enabled; both are needed. It
// gives up after 3000 rounds of 10 ms, about 30 seconds.
bool wait_done(HWND dlg) {
  for (int i = 0; i < 3000; ++i) {
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    if (k72::ui::text(cancel) == load_string(IDS_CLOSE) && k72::ui::enabled(cancel)) return true;
    Sleep(10);
  }
  return false;
}

// One language's pass on a root of its own: install, uninstall, launcher. A picture that fails
// sets rc and the pass goes on, while a root or spooler that cannot be set up ends it at once.
int shots(const fs::path& out, const char* lang, const char* suffix) {
  // The language is set before the caption is loaded below, since wait_for looks for the dialog by
  // that very text.
  setenv("K72_UI_LANG", lang, 1);
  k72test::TempRoot root;
  fs::create_directories(root.path() / "C");
  fs::copy(k72test::build_dir() / "medium", root.path() / "C/medium",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  if (k72test::run("k72ctl", "init --drivers-from-setup").status != 0) return 1;
  k72test::SpoolerProcess spooler(root.path());
  if (!spooler.start()) return 1;
  fs::path old = fs::current_path();
  fs::current_path(root.path() / "C/medium/Drivers");
  int rc = 0;
  std::u16string caption = load_string(IDS_CAPTION);
  {
    // setup_run blocks until its dialog ends, so it gets its own thread while this one ticks,
    // clicks and takes the picture.
    auto run = std::async(std::launch::async, [] {
      return setup_run({u"k72_setup.exe"}, u"C:\\medium\\Drivers\\k72_setup.exe");
    });
    HWND dlg = wait_for(caption);
    if (!dlg) return 1;
    k72::ui::set_check(GetDlgItem(dlg, IDC_LIST), 0, true);
    std::string png = (out / (std::string("setup-install-") + suffix + ".png")).string();
    if (!k72::ui::screenshot(dlg, png)) rc = 1;
    std::printf("%s\n", png.c_str());
    k72::ui::click(GetDlgItem(dlg, IDC_ACTION));
    wait_done(dlg);
    k72::ui::click(GetDlgItem(dlg, IDCANCEL));
    // Both dialogs carry the same caption: the first must be gone before wait_for runs again, or
    // it could find the old window.
    run.wait();
  }
  {
    auto run = std::async(std::launch::async, [] {
      return setup_run({u"k72_setup.exe", u"/d"}, u"C:\\Program Files\\Vorn\\k72_setup.exe");
    });
    HWND dlg = wait_for(caption);
    if (!dlg) return 1;
    k72::ui::click(GetDlgItem(dlg, IDC_ACTION));
    if (!wait_done(dlg)) rc = 1;
    std::string png = (out / (std::string("setup-uninstalled-") + suffix + ".png")).string();
    if (!k72::ui::screenshot(dlg, png)) rc = 1;
    std::printf("%s\n", png.c_str());
    k72::ui::click(GetDlgItem(dlg, IDCANCEL));
    run.wait();
  }
  fs::current_path(root.path() / "C/medium");
  std::string launcher = (out / (std::string("launcher-") + suffix + ".png")).string();
  if (k72test::run("k72_launcher", "--screenshot " + k72test::quoted(launcher)).status != 0) rc = 1;
  std::printf("%s\n", launcher.c_str());
  fs::current_path(old);
  for (int i = 0; i < 300 && !k72::spooler::is_running(); ++i) Sleep(10);
  k72::spooler::stop_service();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: k72setup-screenshot OUT_DIR\n");
    return 2;
  }
  setenv("K72_UI_BACKEND", "qt", 1);
  // A platform already chosen in the environment is kept.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Setup runs in the medium's folder: the pictures' folder is taken first.
  fs::path out = fs::absolute(argv[1]);
  fs::create_directories(out);
  int rc = shots(out, "en_US.UTF-8", "en");
  // The "|=" keeps a failure of the English pass, and the Japanese pass runs either way.
  rc |= shots(out, "ja_JP.UTF-8", "ja");
  return rc;
}
