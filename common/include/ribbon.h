// Ribbon codes, as both DLLs derive them from the consumables reply.
#pragma once

#define RIBBON_PHOTO 0    // dye
#define RIBBON_COLOR 1
#define RIBBON_MONO 2
#define RIBBON_COLORP 3   // colour with a primer panel
#define RIBBON_UNKNOWN 7  // a ribbon type the system does not know
#define RIBBON_NONE 8     // no cartridge

// The ribbon code of ribbon type Rt and kind Rk (bytes 2 and 3 of "R020000").
inline int GetRibbonType(int Rt, int Rk) {
  if (Rt == 0) return RIBBON_NONE;
  if (Rk == 0) return RIBBON_PHOTO;
  if (Rt >= 1 && Rt <= 3) return Rt;
  return RIBBON_UNKNOWN;
}
