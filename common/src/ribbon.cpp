// The ribbon code of a consumables reply.
#include "ribbon.h"

int GetRibbonType(int ribbon_type, int ribbon_kind) {
  if (ribbon_type == 0) return RIBBON_NONE;
  if (ribbon_kind == 0) return RIBBON_PHOTO;
  if (ribbon_type >= RIBBON_COLOR && ribbon_type <= RIBBON_COLOR_P) return ribbon_type;
  return RIBBON_UNKNOWN;
}
