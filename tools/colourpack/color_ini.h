// The package's color.ini text.
#pragma once

#include <string>

namespace colourpack {

// The whole file: header words, then the photo, colour and primer blocks.
std::string color_ini_text();

}  // namespace colourpack
