// Windows face names and the installed free fonts that stand in for them:
// one table for everything that draws text through the platform (memory
// bitmaps, recorded pages, the setup pictures).
#pragma once

#include <string>
#include <string_view>

namespace k72::gdi {

// The fontconfig family a face name is drawn with. Names the table does not
// hold are passed to fontconfig as they are (it substitutes what it has);
// an empty name is "sans-serif". A face whose stand-in lives in font files
// outside fontconfig's folders has those files added to the configuration
// first.
std::string installed_family(std::u16string_view face);

}  // namespace k72::gdi
