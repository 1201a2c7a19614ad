// k72ctl path: the host path of a Windows path.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "k72/paths.h"
#include "k72/strings.h"
#include "win/windows.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl path WINPATH\n"
    "\n"
    "Prints the host path that WINPATH maps to in the platform root, after\n"
    "expanding environment variables such as %ProgramFiles%, %ALLUSERSPROFILE%,\n"
    "%windir% and %APPDATA%. Example:\n"
    "  k72ctl path \"%ProgramFiles%\\Vorn\\K-72B Color Package\"\n"
    "A path above a drive's top folder or a network path is refused.";

const char* error_name(uint32_t err) {
  switch (err) {
    case ERROR_BAD_PATHNAME: return "the path climbs above its drive or names a device";
    case ERROR_BAD_NETPATH: return "network paths are not supported";
    case ERROR_INVALID_NAME: return "the path holds a character Windows does not allow in names";
    case ERROR_PATH_NOT_FOUND: return "empty path";
    default: return "cannot be mapped";
  }
}

int run_path(const std::vector<std::string>& args) {
  if (args.size() != 2) return fail("path", "expects one WINPATH (see k72ctl path --help)");
  std::u16string expanded = k72::expand_environment(k72::to_utf16(args[1]));
  uint32_t err = 0;
  auto host = k72::to_host_path(expanded, &err);
  if (!host) return fail("path", k72::to_utf8(expanded) + ": " + error_name(err));
  std::printf("%s\n", host->c_str());
  return 0;
}

}  // namespace

K72CTL_COMMAND(path, "path", "print the host path of a Windows path", kUsage, run_path);

}  // namespace k72ctl
