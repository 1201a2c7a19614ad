// Stage-1 tone curves of a ribbon block, from its ink curve exponent and,
// where asked, the grey axis of its first profile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "package_contents.h"
#include "rovu_file.h"

namespace colourpack {

// Curves 0 yellow, 1 magenta, 2 cyan, 3 black. With balance_grey the
// profile is opened with Little CMS; an unreadable profile gives an error.
std::optional<ToneCurves> tone_curves_for(const RibbonBlock& block, const std::filesystem::path& profile,
                                          std::string& error);

}  // namespace colourpack
