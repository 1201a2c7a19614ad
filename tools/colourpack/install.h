// Installing a colour package folder into the platform root.
#pragma once

#include <filesystem>
#include <string>

namespace colourpack {

// Host folder of the colour packages of a printer family ('B' or 'C'):
// the program files folder's Vorn\\K-72<family> Color Package.
std::filesystem::path colour_package_root(char family);

// The package folder the build writes, found from the running program:
// <build>/bin/PROGRAM → <build>/share/colourpack/20070417B00.
std::filesystem::path built_package_dir();

// Copies the package folder `source` (its folder name is the package name)
// below the K-72B folder, replacing an installed package of that name, and
// its Setdata folder below the K-72C folder, where the driver looks for the
// setdata of later firmware. Links are copied as links. Returns the
// installed folder, or an empty path with `error` set.
std::filesystem::path install_package(const std::filesystem::path& source, std::string& error);

}  // namespace colourpack
