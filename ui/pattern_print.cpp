// Printing the colour adjust chart through the driver. The chart image is
// drawn with the test patterns, which this build does not have yet: the
// button's click is logged and nothing is printed.
#include "oplog.h"
#include "pages.h"
#include "von.h"

int print_colour_adjust_chart(Uidata* p, int ribbonCode) {
  (void)p;
  log_line_d(0, K72_LOG_TAG, u"colour adjust chart not available, ribbon", ribbonCode);
  return 0;
}
