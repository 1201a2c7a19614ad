// The platform root: one folder that holds a whole installation.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace k72 {

// $K72_ROOT, or ~/.local/share/k72 when unset.
std::filesystem::path root_dir();
// Folder for sockets and pipes of running services (root/run).
std::filesystem::path run_dir();

// The entries of <root>/admins, which names the root's administrators: one
// a line, blanks around it dropped, empty lines and lines starting with '#'
// skipped. nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> root_admins(const std::filesystem::path& root);
// The account name of uid as that file names users: the uid in decimal
// when the account has no name.
std::string account_name(uid_t uid);

}  // namespace k72
