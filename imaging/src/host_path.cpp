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

}  // namespace

bool host_path(const char* path, char* out, size_t size) {
  if (path[0] == '/') return copy_out(slashes(path), out, size);
  auto host = k72::to_host_path(std::string_view(path));
  return host && copy_out(host->string(), out, size);
}

bool loader_path(const char* path, char* out, size_t size) {
  return copy_out(path[0] == '/' ? slashes(path) : std::string(path), out, size);
}

}  // namespace rovu
