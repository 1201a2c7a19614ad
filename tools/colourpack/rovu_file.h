// Conversion data (ROVU) files: the 136-byte header, the screens of 256-byte
// tone tables and the parameter block of the neighbourhood and thermal
// history stages. Integers are little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "package_contents.h"

namespace colourpack {

inline constexpr std::size_t rovu_header_size = 136;
inline constexpr std::size_t rovu_param_size = 6272;

// Planes in file order: yellow, magenta, cyan, black.
using ToneCurves = std::array<std::array<double, 256>, 4>;

struct Screen {
  int width, height;  // in tables, width × height ≤ 16
  int column_shift;   // per `height` rows
  int row_shift;      // per `width` columns
  bool reversed;
};

struct RovuSpec {
  Method method;
  int rovu_id;
  bool extended;
  std::array<Screen, 4> screens;
  ToneCurves curves;  // ink in → ink out, 0..255
};

// The data set of one ribbon block.
RovuSpec rovu_spec_for(const RibbonBlock& block, const ToneCurves& curves);

std::vector<std::uint8_t> build_rovu(const RovuSpec& spec);

}  // namespace colourpack
