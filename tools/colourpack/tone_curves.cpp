#include "tone_curves.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace colourpack {
namespace {

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Transform = std::unique_ptr<void, decltype(&cmsDeleteTransform)>;

struct Point {
  double in, out;
};

// Piecewise-linear map through points rising in `in`, from (0, 0) and
// continued straight to (255, 255) beyond the last one.
double through(const std::vector<Point>& pts, double x) {
  Point prev{0, 0};
  for (const Point& p : pts) {
    if (x <= p.in) return prev.out + (x - prev.in) * (p.out - prev.out) / (p.in - prev.in);
    prev = p;
  }
  if (prev.in >= 255) return prev.out;
  return prev.out + (x - prev.in) * (255 - prev.out) / (255 - prev.in);
}

}  // namespace

std::optional<ToneCurves> tone_curves_for(const RibbonBlock& block, const std::filesystem::path& profile,
                                          std::string& error) {
  Profile out(cmsOpenProfileFromFile(profile.c_str(), "r"), cmsCloseProfile);
  if (!out || cmsGetColorSpace(out.get()) != cmsSigCmykData) {
    error = "not a readable CMYK profile: " + profile.string();
    return std::nullopt;
  }
  Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
  Transform t(cmsCreateTransform(srgb.get(), TYPE_RGB_8, out.get(), TYPE_CMYK_8, INTENT_PERCEPTUAL, 0),
              cmsDeleteTransform);
  if (!t) {
    error = "cannot convert to " + profile.string();
    return std::nullopt;
  }
  // Walking the ramp from white to black, each colour ink's value gets the
  // coverage the grey needs; only rising ink values make points, so the
  // curves never fall where the profile wanders. Once the profile adds
  // black, black carries the greys' tone: the curves run straight on to
  // full ink from there rather than bend to the mix of the dark greys.
  std::array<std::vector<Point>, 3> axis;  // cyan, magenta, yellow (profile order)
  std::array<double, 3> top{0, 0, 0};
  double need_max = 0;
  for (int v = 255; v >= 0; --v) {
    const std::uint8_t rgb[3] = {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)};
    std::uint8_t cmyk[4];
    cmsDoTransform(t.get(), rgb, cmyk, 1);
    if (block.prints_black && cmyk[3] > 0) break;
    need_max = std::max(need_max, 255.0 - v);
    for (int i = 0; i < 3; ++i)
      if (cmyk[i] > top[i]) axis[i].push_back({top[i] = cmyk[i], need_max});
  }
  ToneCurves curves{};
  for (int x = 0; x < 256; ++x) {
    curves[0][x] = through(axis[2], x);  // yellow
    curves[1][x] = through(axis[1], x);  // magenta
    curves[2][x] = through(axis[0], x);  // cyan
    curves[3][x] = x;                    // black
  }
  return curves;
}

}  // namespace colourpack
