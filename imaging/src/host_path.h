// Paths handed to the library use backslashes as on the original platform;
// the host's file calls need forward slashes.
#pragma once

#include <cstddef>

namespace rovu {

// Copies path into out (size bytes) with every backslash turned into a
// slash; false when it does not fit.
bool host_path(const char* path, char* out, size_t size);

}  // namespace rovu
