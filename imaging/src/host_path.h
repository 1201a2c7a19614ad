// Paths handed to the library: Windows paths with a drive letter (or
// relative), mapped into the platform root, or host paths from the root
// ("/..." or "\\..."), where backslashes also separate.
#pragma once

#include <cstddef>

namespace rovu {

// The host file path of `path` in out (size bytes); false when it cannot be
// mapped or does not fit.
bool host_path(const char* path, char* out, size_t size);

// The path as the module loader gets it: a host path with its backslashes
// turned into slashes, a Windows path unchanged (the loader maps it).
bool loader_path(const char* path, char* out, size_t size);

}  // namespace rovu
