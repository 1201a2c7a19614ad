// k72ctl settings: a queue's printer settings store, value by value.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "k72/strings.h"
#include "seed_defaults.h"
#include "settings_store.h"
#include "spooler_util.h"
#include "value_text.h"
#include "win/windows.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl settings PRINTER [--seed]\n"
    "\n"
    "Prints every printer-data value of the settings store for the queue:\n"
    "\"NAME<TAB>VALUE\", or \"NAME<TAB>-<TAB>(default N)\" for a value not stored yet.\n"
    "--seed first writes the defaults that the user interface writes at the\n"
    "queue's first devmode conversion (needs administrative access).";

std::string stored_text(HANDLE printer, const StoreValue& v, bool& present) {
  DWORD type = 0;
  DWORD needed = 0;
  std::vector<BYTE> data(512);
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(v.name), &type, data.data(),
                             static_cast<DWORD>(data.size()), &needed);
  if (rc == ERROR_MORE_DATA) {
    data.resize(needed);
    rc = GetPrinterDataW(printer, const_cast<LPWSTR>(v.name), &type, data.data(), needed, &needed);
  }
  present = rc == ERROR_SUCCESS;
  if (!present) return {};
  data.resize(needed);
  return value_text(v.name, type, data, true);
}

std::string default_text(const StoreValue& v) {
  switch (v.kind) {
    case SDEF_NONE: return "(no default)";
    case SDEF_PACKAGE: return "(default: the colour package choice)";
    case SDEF_FIRMWARE: return "(default: 1 below firmware 6000, else 3)";
    default: return "(default " + std::to_string(v.defaultValue) + ")";
  }
}

int run(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "--seed"))
    return fail("settings", "expected PRINTER [--seed] (see --help)");
  const bool seed = args.size() == 3;
  std::u16string name = k72::to_utf16(args[1]);
  if (seed) {
    MediaMM media{};
    LONG paper_x = 0, paper_y = 0;
    if (!set_default_registry(name.c_str(), &media, &paper_x, &paper_y))
      return spooler_fail("settings", args[1], GetLastError());
  }
  HANDLE printer = open_queue(args[1], false);
  if (!printer) return spooler_fail("settings", args[1], GetLastError());
  for (int i = 0; i < k72_store_value_count; ++i) {
    const StoreValue& v = k72_store_values[i];
    if (v.place != STORE_PRINTER_DATA) continue;
    bool present = false;
    std::string text = stored_text(printer, v, present);
    std::string n = k72::to_utf8(v.name);
    if (present)
      std::printf("%s\t%s\n", n.c_str(), text.c_str());
    else
      std::printf("%s\t-\t%s\n", n.c_str(), default_text(v).c_str());
  }
  ClosePrinter(printer);
  return 0;
}

}  // namespace

K72CTL_COMMAND(settings, "settings", "a queue's printer settings store, with its defaults", kUsage, run);

}  // namespace k72ctl
