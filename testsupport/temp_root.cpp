/*
 * Gives a test its own platform root through the K72_ROOT environment variable. The constructor
 * makes the folder and points the variable at it; the destructor puts the earlier value back and
 * deletes the tree unless told to keep it. The environment belongs to the whole process, so nested
 * objects have to end in reverse order of creation.
 */
#include "k72test/temp_root.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace k72test {

TempRoot::TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/k72-root-XXXXXX";
  // mkdtemp fills in the X characters in place and creates the folder with mode 0700.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path_ = tmpl;
  // Kept as an optional so that an unset variable is later unset again, not restored as empty.
  if (const char* old = std::getenv("K72_ROOT")) old_root_ = old;
  ::setenv("K72_ROOT", path_.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (old_root_) {
    ::setenv("K72_ROOT", old_root_->c_str(), 1);
  } else {
    ::unsetenv("K72_ROOT");
  }
  // K72_KEEP_TEST_ROOT=1 leaves the folder for a look after a failed run.
  if (const char* keep = std::getenv("K72_KEEP_TEST_ROOT"); keep && *keep && std::string(keep) != "0") {
    std::fprintf(stderr, "test root kept: %s\n", path_.c_str());
    return;
  }
  std::error_code ec;
  // Folders a test made unreadable or read-only get owner rights back before the iterator enters
  // them, so remove_all can empty them.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempRoot::write_file(const std::string& relative, const std::string& content) const {
  auto p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
  return p;
}

void TempRoot::set_admins(const std::vector<std::string>& users) const {
  std::string text;
  for (const auto& u : users) text += u + "\n";
  write_file("admins", text);
}

void TempRoot::set_shared(bool shared) const {
  std::error_code ec;
  if (shared) {
    write_file("shared", "");
    ::chmod(path_.c_str(), 0755);
  } else {
    std::filesystem::remove(path_ / "shared", ec);
    ::chmod(path_.c_str(), 0700);
  }
}

}  // namespace k72test
