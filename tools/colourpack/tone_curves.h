// Stage-1 tone curves of a ribbon block, calibrated on its first profile.
//
// The profile turns the sRGB grey ramp into inks meant for a press. The
// curves map each colour ink so that every grey of the ramp without black
// prints as equal cyan, magenta and yellow whose coverage leaves the grey's
// own sRGB value on white: neutral greys at the page's tone with a set of
// ideal inks. Where the profile adds black (printed on the colour ribbon)
// the curves run straight on to full ink. Black passes unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "package_contents.h"
#include "rovu_file.h"

namespace colourpack {

// Curves 0 yellow, 1 magenta, 2 cyan, 3 black; an unreadable or non-CMYK
// profile gives nullopt and `error`.
std::optional<ToneCurves> tone_curves_for(const RibbonBlock& block, const std::filesystem::path& profile,
                                          std::string& error);

}  // namespace colourpack
