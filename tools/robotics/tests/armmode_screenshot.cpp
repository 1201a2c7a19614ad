// armmode-screenshot EN.png JA.png: ArmModeTool with a change pending (ON
// chosen while the switch is off), English and Japanese.
#include "armmode.h"
#include "running_tool.h"
#include "tool_screenshot.h"

TOOL_SCREENSHOT_LSAN_SUPPRESSIONS

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: armmode-screenshot EN.png JA.png\n");
    return 2;
  }
  tooltest::use_offscreen_qt();
  int rc = 0;
  for (int ja = 0; ja < 2; ++ja) {
    tooltest::set_language(ja);
    tooltest::RunningTool tool(armmode_main);
    HWND dlg = tooltest::wait_for_window(ARMMODE_CAPTION);
    if (dlg) k72::ui::click(GetDlgItem(dlg, k72::ui::checked(GetDlgItem(dlg, IDC_ARM_ON)) ? IDC_ARM_OFF : IDC_ARM_ON));
    if (!tooltest::save(dlg, argv[1 + ja], "armmode-screenshot")) rc = 1;
    if (dlg) k72::ui::click(GetDlgItem(dlg, IDCANCEL));
  }
  return rc;
}
