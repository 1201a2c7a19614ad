// ArmModeTool: the robotics mode switch.
#include "armmode.h"
#include "tool_help.h"

int main(int argc, char** argv) {
  int rc = tool_command_line(argc, argv, "ArmModeTool",
                             "switches the driver's robotic mechanism option on or off for the whole machine "
                             "(the switch file EnableRobotics in the common application data folder's Vorn\\K-72 "
                             "of the platform root, K72_ROOT)");
  // Zero or more is a finished run's exit code, for which no dialog opens; a negative value means
  // go on to the dialog.
  if (rc >= 0) return rc;
  return armmode_main();
}
