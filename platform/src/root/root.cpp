#include "k72/root.h"

#include <cstdlib>

namespace k72 {

std::filesystem::path root_dir() {
  if (const char* root = std::getenv("K72_ROOT"); root && *root) return root;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/k72";
}

std::filesystem::path run_dir() { return root_dir() / "run"; }

}  // namespace k72
