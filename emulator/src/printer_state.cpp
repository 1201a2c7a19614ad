/*
 * Folds ribbon type and kind into one code; type 0 wins over any kind.
 */
#include "printer_state.h"

namespace k72emu {

int ribbon_code(int type, int kind) {
  if (type == 0) return 8;
  if (kind == 0) return 0;
  if (type >= 1 && type <= 3) return type;
  return 7;
}

}  // namespace k72emu
