#include "host_path.h"

#include <cstring>
#include <string>
#include <string_view>

#include "k72/paths.h"

namespace rovu {

namespace {

bool copy_out(std::string_view s, char* out, size_t size) {
  if (s.size() + 1 > size) return false;
  memcpy(out, s.data(), s.size());
  out[s.size()] = 0;
  return true;
}

std::string slashes(const char* path) {
  std::string s = path;
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// A path from the host's root, in either notation; the paths the driver
// forms always start with a drive letter.
bool is_host(const char* path) { return path[0] == '/' || (path[0] == '\\' && path[1] != '\\'); }

}  // namespace

bool host_path(const char* path, char* out, size_t size) {
  if (is_host(path)) return copy_out(slashes(path), out, size);
  auto host = k72::to_host_path(std::string_view(path));
  return host && copy_out(host->string(), out, size);
}

bool loader_path(const char* path, char* out, size_t size) {
  return copy_out(is_host(path) ? slashes(path) : std::string(path), out, size);
}

}  // namespace rovu
