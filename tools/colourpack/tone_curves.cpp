#include "tone_curves.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace colourpack {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

struct Point {
  double in, out;
};

// Piecewise-linear map through points sorted by `in`, continued straight to
// (255, 255) beyond the last one.
double through(const std::vector<Point>& pts, double x) {
  Point prev{0, 0};
  for (const Point& p : pts) {
    if (x <= p.in) return p.in == prev.in ? p.out : prev.out + (x - prev.in) * (p.out - prev.out) / (p.in - prev.in);
    prev = p;
  }
  if (prev.in >= 255) return prev.out;
  return prev.out + (x - prev.in) * (255 - prev.out) / (255 - prev.in);
}

// For the sRGB grey ramp, the profile's cyan against magenta and yellow:
// mapping magenta and yellow onto cyan makes every grey equal in the three
// inks, which a set of ideal inks shows as neutral.
std::optional<std::array<std::vector<Point>, 2>> grey_axis(const std::filesystem::path& profile, std::string& error) {
  Profile out(cmsOpenProfileFromFile(profile.c_str(), "r"), cmsCloseProfile);
  if (!out) {
    error = "cannot open profile " + profile.string();
    return std::nullopt;
  }
  Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  Transform t(cmsCreateTransform(srgb.get(), TYPE_RGB_8, out.get(), TYPE_CMYK_8, INTENT_PERCEPTUAL, 0),
              cmsDeleteTransform);
  if (!t || cmsGetColorSpace(out.get()) != cmsSigCmykData) {
    error = "not a CMYK output profile: " + profile.string();
    return std::nullopt;
  }
  std::array<std::vector<Point>, 2> axis;  // magenta → cyan, yellow → cyan
  double top_m = 0, top_y = 0, top_c = 0;
  for (int v = 255; v >= 0; --v) {
    const std::uint8_t rgb[3] = {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)};
    std::uint8_t cmyk[4];
    cmsDoTransform(t.get(), rgb, cmyk, 1);
    top_c = std::max(top_c, double(cmyk[0]));
    if (cmyk[1] > top_m) axis[0].push_back({top_m = cmyk[1], top_c});
    if (cmyk[2] > top_y) axis[1].push_back({top_y = cmyk[2], top_c});
  }
  return axis;
}

}  // namespace

std::optional<ToneCurves> tone_curves_for(const RibbonBlock& block, const std::filesystem::path& profile,
                                          std::string& error) {
  ToneCurves curves{};
  std::array<std::vector<Point>, 2> axis;
  if (block.balance_grey) {
    auto a = grey_axis(profile, error);
    if (!a) return std::nullopt;
    axis = std::move(*a);
  }
  for (int x = 0; x < 256; ++x) {
    double in[4] = {double(x), double(x), double(x), double(x)};
    if (block.balance_grey) {
      in[0] = through(axis[1], x);  // yellow
      in[1] = through(axis[0], x);  // magenta
    }
    for (int p = 0; p < 4; ++p) curves[p][x] = 255.0 * std::pow(std::clamp(in[p], 0.0, 255.0) / 255.0, block.tone_gamma);
  }
  return curves;
}

}  // namespace colourpack
