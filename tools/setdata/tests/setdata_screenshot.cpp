// k72setdata-screenshot EN.png JA.png: K72Setdata after a compare, against
// the printer of the screenshot root (K72_ROOT, a queue "Vorn K-72..." on the
// emulator with firmware 6xxx): the sample package's setdata, named for the
// K-72C, is loaded, one file then changed, and compared.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "install.h"
#include "k72/strings.h"
#include "k72setdata.h"
#include "running_tool.h"
#include "tool_screenshot.h"

TOOL_SCREENSHOT_LSAN_SUPPRESSIONS

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: k72setdata-screenshot EN.png JA.png\n");
    return 2;
  }
  tooltest::use_offscreen_qt();
  // The tool works in its setdata folder's parent: the pictures' paths are
  // taken before it changes the current folder.
  const std::string shots[2] = {fs::absolute(argv[1]).string(), fs::absolute(argv[2]).string()};
  fs::path work = fs::temp_directory_path() / ("k72setdata-shot-" + std::to_string(getpid()));
  fs::create_directories(work / "setdata");
  // The K-72C's files: the same data under a "C" setdata name.
  for (const auto& e : fs::directory_iterator(colourpack::built_package_dir() / "Setdata")) {
    std::string name = e.path().filename().string();
    if (name.size() > 8 && name.rfind("200", 0) == 0) name[8] = 'C';
    fs::copy_file(e.path(), work / "setdata" / name);
  }
  SetCurrentDirectoryW(k72::to_utf16(work.string()).c_str());
  int rc = 0;
  for (int ja = 0; ja < 2; ++ja) {
    tooltest::set_language(ja);
    tooltest::RunningTool tool(setdata_main);
    HWND dlg = tooltest::wait_for_window(SETDATA_CAPTION);
    auto operate = [&](int button) {
      if (!dlg || !k72::ui::click(GetDlgItem(dlg, button))) return false;
      return tooltest::wait_until([&] { return k72::ui::enabled(GetDlgItem(dlg, IDCANCEL)); }, 120000);
    };
    if (ja == 0) {
      operate(IDC_SD_LOAD);
      // One file that differs from the printer's copy.
      fs::path changed = work / "setdata" / "20070417C00_CNV.ect.wax";
      std::ifstream in(changed, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
      in.close();
      if (bytes.size() > 40) bytes[40] = static_cast<char>(bytes[40] == 0x11 ? 0x12 : 0x11);
      std::ofstream(changed, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    operate(IDC_SD_COMPARE);
    if (!tooltest::save(dlg, shots[ja], "k72setdata-screenshot")) rc = 1;
    if (dlg) {
      k72::ui::push_message_box_answer(IDYES);
      k72::ui::click(GetDlgItem(dlg, IDCANCEL));
    }
  }
  fs::remove_all(work);
  return rc;
}
