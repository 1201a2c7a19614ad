// A private platform root for a test: a fresh folder that K72_ROOT points
// at while the object lives; removed (and K72_ROOT restored) afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace k72test {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the root (folders created as needed).
  std::filesystem::path write_file(const std::string& relative, const std::string& content) const;
  // The root's administrators (<root>/admins, one user name per line).
  void set_admins(const std::vector<std::string>& users) const;
  // Opens the root to every user of the machine (<root>/shared, and the
  // root folder itself readable by all) or closes it again.
  void set_shared(bool shared) const;

 private:
  std::filesystem::path path_;
  std::optional<std::string> old_root_;
};

}  // namespace k72test
