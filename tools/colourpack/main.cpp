// k72-mkcolourpack: writes the sample colour package into a folder.
//   k72-mkcolourpack --out DIR --profiles DIR --lcms FILE [--library FILE]
// DIR receives color.ini, the conversion data, the ICC profiles, the Little
// CMS link, the image-processing library (when given) and Setdata/.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "color_ini.h"
#include "package_contents.h"
#include "rovu_file.h"
#include "setdata_files.h"
#include "tone_curves.h"

namespace fs = std::filesystem;
using namespace colourpack;

namespace {

// Returns 1 so that a caller can report and pass on the exit status in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "k72-mkcolourpack: %s\n", message.c_str());
  return 1;
}

bool write_file(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open leaves the stream in a failed state, so it is reported here like a failed write.
  return static_cast<bool>(f);
}

// Writes the package in one pass and stops at the first failure, leaving what was written so far.
// The out folder is emptied after lcms and library have been checked but before they and the
// profiles are used, so none of these inputs may lie inside it.
int generate(const fs::path& out, const fs::path& profiles, const fs::path& lcms, const fs::path& library) {
  std::error_code ec;
  if (!fs::is_regular_file(lcms, ec)) return fail("Little CMS library not found: " + lcms.string());
  if (!library.empty() && !fs::is_regular_file(library, ec))
    return fail("image-processing library not found: " + library.string());

  fs::remove_all(out, ec);
  fs::create_directories(out / setdata_folder, ec);
  if (ec) return fail("cannot create " + out.string() + ": " + ec.message());

  const std::string ini = color_ini_text();
  if (!write_file(out / "color.ini", ini.data(), ini.size())) return fail("cannot write color.ini");

  std::set<std::string> copied;
  for (const RibbonBlock& block : ribbon_blocks) {
    for (const Hue& hue : block.hues) {
      const std::string name(hue.profile);
      // Hues may share a profile; the set lets the first one copy it and later ones skip it.
      if (!copied.insert(name).second) continue;
      fs::copy_file(profiles / name, out / name, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail("cannot copy profile " + (profiles / name).string() + ": " + ec.message());
    }
    std::string error;
    // The curves come from the profile of the block's first hue, so a block needs at least one
    // entry in hues.
    const auto curves = tone_curves_for(block, profiles / std::string(block.hues[0].profile), error);
    if (!curves) return fail(error);
    const auto rovu = build_rovu(rovu_spec_for(block, *curves));
    if (!write_file(out / std::string(block.rovu_file), rovu.data(), rovu.size()))
      return fail("cannot write " + std::string(block.rovu_file));
  }

  // Both passes write into one folder, so setdata_files() must give the photo files names of their
  // own, or the second pass overwrites them.
  for (bool photo : {true, false})
    for (const SetdataFile& f : setdata_files(package_name, photo))
      if (!write_file(out / setdata_folder / f.name, f.data.data(), f.data.size()))
        return fail("cannot write setdata file " + f.name);

  // A relative link target would be looked up from the link's folder, not the current one, hence
  // the absolute path.
  fs::create_symlink(fs::absolute(lcms), out / lcms_file, ec);
  if (ec) return fail("cannot link " + std::string(lcms_file) + ": " + ec.message());
  if (!library.empty()) {
    fs::copy_file(library, out / library_file, fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy library: " + ec.message());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> opts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::puts("usage: k72-mkcolourpack --out DIR --profiles DIR --lcms FILE [--library FILE]");
      return 0;
    }
    if (a.rfind("--", 0) != 0 || i + 1 >= argc) return fail("bad argument: " + a);
    // Stores --out DIR under the key out and steps past the value; a repeated option keeps its
    // last value.
    opts[a.substr(2)] = argv[++i];
  }
  // operator[] adds an empty entry for an absent option, so missing and empty values get the same
  // message.
  for (const char* required : {"out", "profiles", "lcms"})
    if (opts[required].empty()) return fail(std::string("missing --") + required);
  for (const auto& [key, value] : opts)
    if (key != "out" && key != "profiles" && key != "lcms" && key != "library") return fail("unknown option --" + key);
  // Without --library this lookup yields an empty string, which generate() takes as no library.
  return generate(opts["out"], opts["profiles"], opts["lcms"], opts["library"]);
}
