#include "host_path.h"

namespace rovu {

bool host_path(const char* path, char* out, size_t size) {
  size_t i = 0;
  for (; path[i]; ++i) {
    if (i + 1 >= size) return false;
    out[i] = path[i] == '\\' ? '/' : path[i];
  }
  if (size == 0) return false;
  out[i] = 0;
  return true;
}

}  // namespace rovu
