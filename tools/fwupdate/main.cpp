// K72FWUpdater: the firmware updater.
#include "k72fwupdater.h"
#include "tool_help.h"

// Gives tool_command_line the arguments first, then hands the program's own full path to
// fwupdater_main, whose result becomes the exit code.
int main(int argc, char** argv) {
  int rc = tool_command_line(argc, argv, "K72FWUpdater",
                             "writes the firmware image of the first .mot (S-record) file in the program's folder "
                             "into a K-72 printer, through a local queue whose name begins with \"Vorn K-72\" or, "
                             "when none answers, over COM1 (the device <root>/com-ports names for it)");
  // A negative result is no exit code: only then does the updater itself start.
  if (rc >= 0) return rc;
  WCHAR program[MAX_PATH] = {};
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return 1;
  return fwupdater_main(program);
}
