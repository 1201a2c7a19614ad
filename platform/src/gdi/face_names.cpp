// The table of Windows face names and their free stand-ins.
#include <fontconfig/fontconfig.h>

#include <mutex>

#include "k72/gdi_fonts.h"
#include "k72/strings.h"

namespace k72::gdi {
namespace {

struct FaceName {
  std::u16string_view face;        // as Windows programs name it (case folded when compared)
  const char* family;              // the fontconfig family drawn instead
  const char* files[2];            // font files to add when fontconfig does not know them
};

// Tahoma: Wine's metric-compatible Tahoma (Debian package fonts-wine),
// installed outside fontconfig's folders. The dialog faces: DejaVu Sans,
// as the windowing layer draws them. Dotum (the launcher's Korean Gothic):
// Nanum Gothic (fonts-nanum).
constexpr FaceName kFaceNames[] = {
    {u"Dotum", "NanumGothic", {}},
    {u"\uB3CB\uC6C0", "NanumGothic", {}},
    {u"Tahoma", "Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}},
    {u"MS Shell Dlg", "DejaVu Sans", {}},
    {u"MS Shell Dlg 2", "DejaVu Sans", {}},
    {u"MS Sans Serif", "DejaVu Sans", {}},
};

// True when the configuration's application fonts hold the file.
bool has_file(FcConfig* config, const char* file) {
  FcFontSet* set = FcConfigGetFonts(config, FcSetApplication);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &name) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(name)) == file)
      return true;
  }
  return false;
}

// Adds a face's files to the current configuration unless it has them
// (a configuration rebuilt after FcFini starts without them).
void add_files(const FaceName& f) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return;
  for (const char* file : f.files)
    if (file && !has_file(config, file)) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file));
}

}  // namespace

std::string installed_family(std::u16string_view face) {
  if (face.empty()) return "sans-serif";
  std::u16string folded = k72::fold_case(std::u16string(face));
  for (const FaceName& f : kFaceNames) {
    if (k72::fold_case(std::u16string(f.face)) != folded) continue;
    add_files(f);
    return f.family;
  }
  return k72::to_utf8(std::u16string(face));
}

}  // namespace k72::gdi
