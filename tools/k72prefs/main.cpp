// k72prefs: opens the printing preferences or the printer properties of a
// queue the way the desktop's printing dialogs do: the queue's printer
// interface DLL is loaded and its sheet callback asked for the pages.
//
//   k72prefs [--printer-properties] [--screenshot DIR] PRINTER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_host.h"
#include "k72/strings.h"
#include "k72/ui.h"
#include "win/windows.h"

// The display toolkit keeps objects of its own until the process ends; the
// leak checker of sanitizer builds leaves them alone.
extern "C" const char* __lsan_default_suppressions() {
  // The leak checker looks this function up by name and reads one pattern per line, each matched
  // against the library a leak came through.
  return "leak:libQt5Core.so\nleak:libQt5Gui.so\nleak:libQt5Widgets.so\nleak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

namespace {

constexpr const char* kUsage =
    "usage: k72prefs [--printer-properties] [--screenshot DIR] PRINTER\n"
    "Opens the printing preferences of the queue PRINTER (or its printer\n"
    "properties) through the queue's printer interface DLL.\n"
    "  --printer-properties  the printer properties instead of the preferences\n"
    "  --screenshot DIR      save every page as DIR/<sheet>-<n>-<page>.png (Qt,\n"
    "                        offscreen) and exit without applying\n"
    "Exit status: 0 shown (or saved), 1 failed.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "k72prefs: %s\n", message.c_str());
  return 1;
}

struct Printer {
  // Null until the open succeeds, so a failed open closes nothing. The destructor covers each
  // return of main that follows.
  HANDLE handle = nullptr;
  ~Printer() {
    if (handle) ClosePrinter(handle);
  }
};

// The queue driver's printer interface DLL (its configuration file).
std::u16string config_file(HANDLE printer) {
  DWORD needed = 0;
  // This call has no buffer and is expected to fail; it only reports the size in needed, which
  // stays 0 when there is no driver to describe.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed ? needed : 1);
  if (needed && GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
    auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data());
    // pConfigFile points into buffer, so the text is copied into the returned string before the
    // buffer goes away.
    if (info->pConfigFile && info->pConfigFile[0]) return info->pConfigFile;
  }
  // Reached when the driver cannot be queried or names no configuration file.
  return u"k72b_ui";
}

std::string file_part(std::u16string_view title) {
  // UTF-8 as it stands; only characters a file name cannot hold change.
  std::string out;
  // Going byte by byte does not split a character, because the bytes of a multi-byte UTF-8
  // sequence are all above the ASCII range. "Page 1/2" becomes "Page_1_2".
  for (char c : k72::to_utf8(title)) out += (c == '/' || c == ' ' || c == '\\' || c == ':') ? '_' : c;
  return out;
}

// Saves every page of a modeless sheet, selecting each in turn.
bool save_pages(HWND sheet, int pages, const std::filesystem::path& dir, const std::string& prefix) {
  HWND tab = GetDlgItem(sheet, IDC_PROPSHEET_TAB);
  std::vector<std::u16string> titles = k72::ui::view(tab).items;
  bool ok = true;
  for (int i = 0; i < pages; ++i) {
    // The pump between selecting and saving gives the newly selected page its turn before the
    // picture is taken.
    PropSheet_SetCurSel(sheet, nullptr, i);
    k72::ui::pump();
    // A page without a tab title is named by its index instead. The number before the title counts
    // from 1, so page 0 titled "Paper Size" is saved as preferences-1-Paper_Size.png.
    std::string title = i < static_cast<int>(titles.size()) ? file_part(titles[i]) : std::to_string(i);
    std::filesystem::path path = dir / (prefix + "-" + std::to_string(i + 1) + "-" + title + ".png");
    if (k72::ui::screenshot(sheet, path.string())) {
      std::printf("%s\n", path.string().c_str());
    } else {
      std::fprintf(stderr, "k72prefs: cannot save %s\n", path.string().c_str());
      // The loop goes on after a failure, so the remaining pages are still saved while the result
      // stays false.
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool device = false;
  std::string shots, name;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--printer-properties") {
      device = true;
    } else if (a == "--screenshot") {
      // An empty folder is refused here because an empty shots stands for "no screenshots" in the
      // rest of main.
      if (i + 1 >= argc || !*argv[i + 1]) return fail("--screenshot needs a folder");
      shots = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not get here; the size test lets it through as a printer name.
      return fail("unknown option " + std::string(a) + " (see --help)");
    } else if (name.empty()) {
      name = a;
    } else {
      return fail("one printer only (see --help)");
    }
  }
  // An empty printer argument leaves name empty and ends here too.
  if (name.empty()) return fail("no printer given (see --help)");
  if (!shots.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
    if (ec) return fail("cannot make " + shots + ": " + ec.message());
    // The environment is prepared before backend_name(), the first call into the UI library. The
    // value replaces one the user had set.
    setenv("K72_UI_BACKEND", "qt", 1);
    // The user's Qt platform is kept only when DISPLAY is set as well; xcb without a display
    // becomes offscreen.
    if (!std::getenv("DISPLAY") || !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (k72::ui::backend_name() != "qt") return fail("screenshots need the Qt backend (libk72ui_qt.so)");
  }

  std::u16string printerName = k72::to_utf16(name);
  Printer printer;
  if (!OpenPrinterW(printerName.data(), &printer.handle, nullptr))
    return fail("cannot open printer " + name + " (error " + std::to_string(GetLastError()) + ")");
  if (shots.empty()) {
    // The sheet is for a person: it needs real windows on a display.
    const char* want = std::getenv("K72_UI_BACKEND");
    // A variable that is set but empty does not count as a display.
    bool display = false;
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* d = std::getenv(v); d && *d) display = true;
    // A backend the user named is left as it is; one other than qt then ends in the message below.
    if ((!want || !*want) && display) setenv("K72_UI_BACKEND", "qt", 1);
    if (k72::ui::backend_name() != "qt")
      return fail("no display to show the sheet on (set DISPLAY, or save the pages with --screenshot)");
  }
  std::u16string dll = config_file(printer.handle);
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return fail("cannot load " + k72::to_utf8(dll));
  // The entry point decides which header the callback expects, so this choice and the branch on
  // device further down must agree.
  const char* entry = device ? "DrvDevicePropertySheets" : "DrvDocumentPropertySheets";
  // The step through void* keeps the compiler from warning about a cast between unrelated function
  // types.
  auto callback = reinterpret_cast<PFNPROPSHEETUI>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  if (!callback) return fail(k72::to_utf8(dll) + " has no " + entry);

  k72::sheet::Options options;
  bool japanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
  std::u16string caption = printerName + (device ? (japanese ? u" のプロパティ" : u" Properties")
                                                 : (japanese ? u" 印刷設定" : u" Printing Preferences"));
  // Only the pointer is stored, so caption has to live until the sheet has run.
  options.caption = caption.c_str();
  // Starts true so that an interactive run, which saves nothing, passes the check at the end.
  bool saved = true;
  if (!shots.empty()) {
    std::string prefix = device ? "properties" : "preferences";
    // prefix goes out of scope before the sheet runs and is therefore captured by copy; saved is
    // captured by reference to bring the result back.
    options.shown = [&saved, shots, prefix](HWND sheet, int pages) { saved = save_pages(sheet, pages, shots, prefix); };
  }

  DWORD result = 0;
  int pages;
  if (device) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer.handle;
    header.pszPrinterName = printerName.data();
    pages = k72::sheet::run(nullptr, callback, reinterpret_cast<LPARAM>(&header), &result, options);
  } else {
    // Zeroed room for the settings the DLL hands out; cbOut tells it how much there is.
    std::vector<BYTE> devmode(4096);
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(header);
    header.hPrinter = printer.handle;
    header.pszPrinterName = printerName.data();
    header.pdmOut = reinterpret_cast<PDEVMODEW>(devmode.data());
    header.cbOut = static_cast<DWORD>(devmode.size());
    header.fMode = DM_IN_PROMPT | DM_OUT_BUFFER;
    pages = k72::sheet::run(nullptr, callback, reinterpret_cast<LPARAM>(&header), &result, options);
  }
  // The callback's code lives in this module, so it is unloaded only after the sheet has ended,
  // and before the results are judged so that each outcome releases it.
  FreeLibrary(module);
  if (pages < 0) return fail("the printer interface gave no pages");
  if (!saved) return 1;
  // Cancelling is not a failure: both words go with exit status 0.
  if (shots.empty()) std::printf("%s\n", result == CPSUI_OK ? "applied" : "cancelled");
  return 0;
}
