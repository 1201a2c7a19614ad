/*
 * Installs a colour package folder below two printer-family folders of the platform root.
 * install_package() checks the source and finds both destinations first, then has replace_folder()
 * copy the whole package to the B folder and, if present, Setdata to the C folder. Failures are
 * reported as text in error, with an empty path as the result.
 */
#include "install.h"

#include <algorithm>
#include <cctype>

#include "k72/paths.h"

namespace fs = std::filesystem;

namespace colourpack {
namespace {

// Package names become folder names and a 16-character field of the
// colour record: letters, digits, '_' and '-', at most 15 of them.
bool valid_package_name(const std::string& name) {
  // Taking the char as unsigned keeps isalnum defined for bytes above 127.
  return !name.empty() && name.size() <= 15 &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// Copies `from` to `to` through a hidden sibling folder and a rename, so
// that a reader never sees a half-copied package.
bool replace_folder(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  const fs::path staging = to.parent_path() / ("." + to.filename().string() + ".new");
  // Clears a staging folder left by an interrupted run, whose old files could otherwise end up in
  // this copy.
  fs::remove_all(staging, ec);
  fs::copy(from, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  // rename cannot replace a folder that has content, so the old one goes first; for a moment the
  // target does not exist.
  if (!ec) fs::remove_all(to, ec);
  if (!ec) fs::rename(staging, to, ec);
  if (ec) {
    error = "cannot install into " + to.string() + ": " + ec.message();
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return false;
  }
  return true;
}

}  // namespace

fs::path colour_package_root(char family) {
  const std::u16string dir = k72::program_files_dir() + u"\\Vorn\\K-72" + char16_t(family) + u" Color Package";
  return k72::to_host_path(dir).value_or(fs::path());
}

fs::path built_package_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().parent_path() / "share" / "colourpack" / "20070417B00";
}

fs::path install_package(const fs::path& source, std::string& error) {
  std::error_code ec;
  // Resolves a trailing slash or a link, so that name is the real folder's: pkg/ alone would have
  // an empty filename.
  const fs::path src = fs::weakly_canonical(source, ec);
  const std::string name = src.filename().string();
  if (ec || !fs::is_directory(src, ec)) {
    error = "not a folder: " + source.string();
    return {};
  }
  if (!valid_package_name(name)) {
    error = "not a colour package name: '" + name + "'";
    return {};
  }
  if (!fs::is_regular_file(src / "color.ini", ec)) {
    error = "no color.ini in " + src.string();
    return {};
  }
  const fs::path b_root = colour_package_root('B'), c_root = colour_package_root('C');
  if (b_root.empty() || c_root.empty()) {
    error = "no program files folder in the platform root";
    return {};
  }
  const fs::path target = b_root / name;
  if (!replace_folder(src, target, error)) return {};
  // The two copies are separate steps: if this one fails, the package below target is already in
  // place.
  if (fs::is_directory(src / "Setdata", ec) &&
      !replace_folder(src / "Setdata", c_root / name / "Setdata", error))
    return {};
  return target;
}

}  // namespace colourpack
