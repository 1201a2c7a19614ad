// K72Setdata: the setdata tool.
#include "k72setdata.h"
#include "tool_help.h"

int main(int argc, char** argv) {
  int rc = tool_command_line(argc, argv, "K72Setdata",
                             "loads the setdata files of the folder \"setdata\" in the current directory into a "
                             "K-72 printer (a local queue whose name begins with \"Vorn K-72\"), or compares the "
                             "printer's copy with them");
  // Help gives 0 and a wrong argument 2, and both end the program here; only -1 lets it go on to
  // the dialog.
  if (rc >= 0) return rc;
  return setdata_main();
}
