// What the sample colour package "20070417B00" holds: names, ribbon blocks,
// hue entries and the choice of conversion method per ribbon.
#pragma once

#include <array>
#include <string_view>

#include "ribbon.h"

namespace colourpack {

inline constexpr std::string_view package_name = "20070417B00";
inline constexpr std::string_view library_file = "k72rovu.dll";
// Little CMS is loaded from the profile's folder under this name.
inline constexpr std::string_view lcms_file = "lcms.dll";
inline constexpr std::string_view setdata_folder = "Setdata";

// ROVU-IDs: one for the photo ribbon, one for the others. An ID's low seven
// bits pick the memo record within each ribbon's group of 40 user records,
// so both stay below 40: records 33 (photo), 57 (colour and monochrome) and
// 97 (colour with primer).
inline constexpr int rovu_id_photo = 0x21;
inline constexpr int rovu_id_other = 0x11;

struct Hue {
  std::string_view name;     // shown to the user, at most 15 characters
  std::string_view profile;  // ICC file in the package folder
};

enum class Method { one = 1, two = 2 };

struct RibbonBlock {
  int ribbon_code;  // RIBBON_PHOTO, RIBBON_COLOR or RIBBON_COLOR_P
  std::string_view label;
  std::string_view rovu_file;
  Method method;
  int rovu_id;
  // Whether the separation prints the profile's black on this ribbon.
  bool prints_black;
  std::array<int, 10> base;
  std::array<int, 5> fill;
  std::array<Hue, 1> hues;
  int preheat_power;
  int preheat_line;
};

// The photo (dye) and colour-with-primer ribbons drop the black plane in the
// separation, so they use the three-ink profile; the colour ribbon uses the
// black-generating one. Each ribbon's stage-1 tables are calibrated against
// its first profile's grey axis (see tone_curves.h).
inline constexpr std::array<RibbonBlock, 3> ribbon_blocks{{
    {RIBBON_PHOTO, "photo (dye)", "ROVU_Photo.dat", Method::one, rovu_id_photo, false,
     {64, 192, 64, 192, 64, 192, 64, 192, 0, 0}, {0, 0, 0, 0, 0},
     {{{"Standard", "ps_cmyk.icc"}}}, 255, 32},
    {RIBBON_COLOR, "colour (wax)", "ROVU_Color.dat", Method::two, rovu_id_other, true,
     {64, 192, 64, 192, 64, 192, 64, 192, 0, 0}, {0, 0, 0, 0, 0},
     {{{"Standard", "default_cmyk.icc"}}}, 255, 32},
    {RIBBON_COLOR_P, "colour with primer (wax)", "ROVU_ColorP.dat", Method::two, rovu_id_other, false,
     {64, 192, 64, 192, 64, 192, 64, 192, 0, 0}, {0, 0, 0, 0, 255},
     {{{"Standard", "ps_cmyk.icc"}}}, 255, 32},
}};

}  // namespace colourpack
