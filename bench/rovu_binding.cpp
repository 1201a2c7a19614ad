/*
 * Loads the image-processing library at run time and fills a Rovu with its entry points. bind_rovu
 * opens the file, looks up each name, then installs logging callbacks that do nothing; unbind_rovu
 * closes the library and clears the table, also after a partial bind.
 */
#include "rovu_binding.h"

#include <dlfcn.h>

namespace bench {
namespace {

void WINAPI log_wstr(INT, CHAR, LPCSTR, LPCWSTR) {}
void WINAPI log_hex(INT, CHAR, LPCSTR, ULONG_PTR) {}
void WINAPI log_dec(INT, CHAR, LPCSTR, INT) {}
void WINAPI log_str(INT, CHAR, LPCSTR, LPCSTR) {}
void WINAPI log_text(INT, CHAR, LPCSTR) {}

// Fn is deduced from the table's field, so nothing checks that the exported function really has
// that signature.
template <class Fn>
bool bind(void* handle, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn) error = std::string("missing function ") + name;
  return fn != nullptr;
}

}  // namespace

bool bind_rovu(const std::string& path, Rovu& r, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of a measurement.
  r.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!r.handle) {
    error = dlerror();
    return false;
  }
  // The chain stops at the first missing name, which is the one left in error.
  const bool ok = bind(r.handle, "NCA2_SetDebugMessage", r.SetDebugMessage, error) &&
                  bind(r.handle, "NCA2_SetSN", r.SetSN, error) && bind(r.handle, "NCA2_GetProfile", r.GetProfile, error) &&
                  bind(r.handle, "ROVU_SetGeom", r.SetGeom, error) && bind(r.handle, "ROVU_ReadROVU", r.ReadROVU, error) &&
                  bind(r.handle, "ROVU_SetHeadRank", r.SetHeadRank, error) &&
                  bind(r.handle, "ROVU_SetFlagFileout", r.SetFlagFileout, error) &&
                  bind(r.handle, "ROVU_ProcessOnePlane", r.ProcessOnePlane, error) &&
                  bind(r.handle, "ROVU_FreeResource", r.FreeResource, error);
  if (!ok) {
    unbind_rovu(r);
    return false;
  }
  // Log lines go nowhere in the benchmark; the library still formats them.
  r.SetDebugMessage(log_wstr, log_hex, log_dec, log_str, log_text);
  r.SetSN(0);
  return true;
}

void unbind_rovu(Rovu& r) {
  if (r.handle) dlclose(r.handle);
  // Clearing the pointers makes a second call harmless.
  r = Rovu{};
}

}  // namespace bench
