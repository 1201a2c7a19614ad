// Where the registry is kept, for tools that report on it.
#pragma once

#include <filesystem>

namespace k72 {

// The registry's database file in the platform root (<root>/registry.db).
std::filesystem::path registry_file();

}  // namespace k72
