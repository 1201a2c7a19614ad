// Pseudo-modules and module lookup helpers.
#pragma once

#include <filesystem>
#include <string_view>

#include "win/windef.h"

namespace k72 {

using ModuleFunction = void (*)();

// Makes GetProcAddress(GetModuleHandle(module), name) return fn for the
// pseudo-modules "kernel32.dll" and "WtsApi32.dll" (module names fold case;
// the ".dll" suffix may be left off). Registering again replaces; fn NULL
// removes the entry.
void register_module_function(std::string_view module, std::string_view name, ModuleFunction fn);
// The same for a function that Windows has only from version major.minor on
// (e.g. WTSGetActiveConsoleSessionId from 5.1): with K72_OS_VERSION below
// it, GetProcAddress does not find it.
void register_module_function(std::string_view module, std::string_view name, ModuleFunction fn, unsigned min_major,
                              unsigned min_minor);
template <class F>
void register_module_function(std::string_view module, std::string_view name, F* fn) {
  register_module_function(module, name, reinterpret_cast<ModuleFunction>(fn));
}
template <class F>
void register_module_function(std::string_view module, std::string_view name, F* fn, unsigned min_major,
                              unsigned min_minor) {
  register_module_function(module, name, reinterpret_cast<ModuleFunction>(fn), min_major, min_minor);
}

// The host path of the shared object (or executable) that contains address;
// empty when unknown.
std::filesystem::path module_path_of(const void* address);
// The host path of the running executable.
std::filesystem::path executable_path();
// The folder LoadLibrary searches last for plain names: $K72_LIB_DIR, else
// $K72_BUILD_DIR/lib, else the folder of the platform library itself.
std::filesystem::path library_dir();

}  // namespace k72
