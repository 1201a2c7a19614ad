// The image-processing library loaded by path and bound by name, as the
// driver binds it.
#pragma once

#include <string>

#include "k72rovu.h"

namespace bench {

struct Rovu {
  void* handle = nullptr;
  PFN_NCA2_SetDebugMessage SetDebugMessage = nullptr;
  PFN_NCA2_SetSN SetSN = nullptr;
  PFN_NCA2_GetProfile GetProfile = nullptr;
  PFN_ROVU_SetGeom SetGeom = nullptr;
  PFN_ROVU_ReadROVU ReadROVU = nullptr;
  PFN_ROVU_SetHeadRank SetHeadRank = nullptr;
  PFN_ROVU_SetFlagFileout SetFlagFileout = nullptr;
  PFN_ROVU_ProcessOnePlane ProcessOnePlane = nullptr;
  PFN_ROVU_FreeResource FreeResource = nullptr;
};

// Loads the library file and binds every function above; false with
// `error` naming what is missing.
bool bind_rovu(const std::string& path, Rovu& rovu, std::string& error);
void unbind_rovu(Rovu& rovu);

}  // namespace bench
