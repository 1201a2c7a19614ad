// Ribbon codes, as the driver, the user interface and the tools name the
// loaded or chosen ribbon, and their derivation from the consumables reply.
#pragma once

enum {
  RIBBON_PHOTO = 0,    // dye
  RIBBON_COLOR = 1,
  RIBBON_MONO = 2,
  RIBBON_COLOR_P = 3,  // colour with a primer panel
  RIBBON_UNKNOWN = 7,  // a ribbon type the system does not know
  RIBBON_NONE = 8      // no cartridge
};

// The ribbon code of a ribbon type and kind (bytes 2 and 3 of "R020000"):
// type 0 is no cartridge; kind 0 is the photo ribbon; types 1..3 are their
// codes; any other type is unknown.
int GetRibbonType(int ribbon_type, int ribbon_kind);
