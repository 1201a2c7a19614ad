/*
 * Turns spooler error numbers into the tool's failure line and exit status, and opens queues with
 * either full or plain user access.
 */
#include "spooler_util.h"

#include "command.h"
#include "k72/strings.h"

namespace k72ctl {

int spooler_fail(const std::string& command, const std::string& what, uint32_t error) {
  return fail(command, what + ": " + k72::spooler::error_text(error));
}

HANDLE open_queue(const std::string& name, bool administer) {
  // OpenPrinterW takes a writable string, hence the local copy.
  std::u16string wide = k72::to_utf16(name);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, administer ? DWORD(PRINTER_ALL_ACCESS) : DWORD(PRINTER_ACCESS_USE)};
  HANDLE h = nullptr;
  return OpenPrinterW(wide.data(), &h, &defaults) ? h : nullptr;
}

}  // namespace k72ctl
