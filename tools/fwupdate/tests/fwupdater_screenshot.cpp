// k72fwupdater-screenshot EN.png JA.png: K72FWUpdater in the middle of an
// update on the printer route (its progress bar part way), against the
// printer of the screenshot root (K72_ROOT). The firmware file is made here.
#include <filesystem>
#include <fstream>
#include <string>

#include "k72/strings.h"
#include "k72fwupdater.h"
#include "k72test/srecord.h"
#include "running_tool.h"
#include "tool_screenshot.h"

TOOL_SCREENSHOT_LSAN_SUPPRESSIONS

namespace fs = std::filesystem;

namespace {

std::string g_shot;
bool g_saved = false;

// Saves the dialog once the bar has passed 40 %.
void shoot(HWND dlg, int percent) {
  if (g_saved || percent < 40) return;
  g_saved = tooltest::save(dlg, g_shot, "k72fwupdater-screenshot");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: k72fwupdater-screenshot EN.png JA.png\n");
    return 2;
  }
  tooltest::use_offscreen_qt();
  fs::path dir = fs::temp_directory_path() / ("k72fw-shot-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "K72FW_C_06002.mot", std::ios::binary)
      << k72test::srecord_file(0x010000, k72test::firmware_data(48 * 1024, "6002"), 2, 32);
  std::u16string program = k72::to_utf16((dir / "K72FWUpdater").string());
  g_fwProgressHook = shoot;
  int rc = 0;
  for (int ja = 0; ja < 2; ++ja) {
    tooltest::set_language(ja);
    g_shot = argv[1 + ja];
    g_saved = false;
    tooltest::RunningTool tool([&] { return fwupdater_main(program.c_str()); });
    HWND target = tooltest::wait_for_window(FW_TARGET_CAPTION);
    if (target) k72::ui::click(GetDlgItem(target, IDOK));
    HWND dlg = tooltest::wait_for_window(FW_MAIN_CAPTION, 30000);
    if (dlg) k72::ui::click(GetDlgItem(dlg, IDOK));  // returns when the update has ended
    if (!g_saved) rc = 1;
    if (dlg) k72::ui::click(GetDlgItem(dlg, IDCANCEL));
    tool.join();
  }
  fs::remove_all(dir);
  return rc;
}
