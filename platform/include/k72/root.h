// The platform root: one folder that holds a whole installation.
#pragma once

#include <filesystem>

namespace k72 {

// $K72_ROOT, or ~/.local/share/k72 when unset.
std::filesystem::path root_dir();
// Folder for sockets and pipes of running services (root/run).
std::filesystem::path run_dir();

}  // namespace k72
