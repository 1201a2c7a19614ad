// The driver binds every entry point by name from the file it loads.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "k72rovu.h"

// Loads the built library with dlopen as a caller without link-time binding would, then checks
// which names dlsym finds and which it must not.
TEST(Exports, EveryEntryPointBindsByName) {
  const char* build = getenv("K72_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string path = std::string(build) + "/lib/" K72ROVU_FILE_NAME;
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name :
       {"NCA2_SetDebugMessage", "NCA2_SetSN", "NCA2_InfoDir", "NCA2_SetBaseA", "NCA2_makeLinearGammaTable",
        "NCA2_makeNCA2GammaTable", "NCA2_GetGammaTable", "NCA2_GetProfile", "ROVU_SetGeom", "ROVU_ReadROVU",
        "ROVU_SetHeadRank", "ROVU_SetFlagFileout", "ROVU_GetWPDMID", "ROVU_GetROVUFileVersion",
        "ROVU_GetSupportedSetdata", "ROVU_SetRibbonType", "ROVU_SetNCA2Setting", "ROVU_ProcessOnePlane",
        "ROVU_FreeResource"})
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Internal routines stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN4rovu5stateEv"), nullptr);
  // The test also calls this function directly, so equal table addresses show that both routes
  // reach the same loaded copy.
  auto get = reinterpret_cast<PFN_NCA2_GetGammaTable>(dlsym(lib, "NCA2_GetGammaTable"));
  EXPECT_EQ(get(), NCA2_GetGammaTable());  // one library, one state
  dlclose(lib);
}
