#include <pwd.h>

#include <fstream>

#include "k72/root.h"

namespace k72 {

std::optional<std::vector<std::string>> root_admins(const std::filesystem::path& root) {
  std::ifstream in(root / "admins");
  if (!in) return std::nullopt;
  std::vector<std::string> entries;
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] != '#') entries.push_back(std::move(line));
  }
  return entries;
}

std::string account_name(uid_t uid) {
  passwd pw{}, *found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
  return std::to_string(uid);
}

}  // namespace k72
