#include "access.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>

#include "k72/root.h"

namespace k72::reg {
namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

std::string user_name(uid_t uid) {
  passwd pw{}, *found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return pw.pw_name;
  return std::to_string(uid);
}

bool listed(const std::string& file, uid_t uid) {
  std::ifstream in(file);
  const std::string name = user_name(uid), number = std::to_string(uid);
  std::string line;
  while (std::getline(in, line)) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] != '#' && (line == name || line == number)) return true;
  }
  return false;
}

// The last reading of an admins file, kept while the file stays the same
// (checked with one stat per call).
struct Cached {
  std::string file;
  uid_t uid = 0;
  struct timespec mtime {};
  off_t size = -1;
  bool answer = false;
};

}  // namespace

bool is_administrator(uid_t uid) {
  if (uid == 0) return true;
  const std::string root = k72::root_dir().string();
  struct stat st {};
  // The owner of the root administers it; a root that does not exist yet
  // becomes the caller's when it is made.
  if (::stat(root.c_str(), &st) != 0 || st.st_uid == uid) return true;

  const std::string file = root + "/admins";
  if (::stat(file.c_str(), &st) != 0) return false;
  static std::mutex lock;
  static Cached cache;
  std::lock_guard guard(lock);
  if (cache.file != file || cache.uid != uid || cache.size != st.st_size || cache.mtime.tv_sec != st.st_mtim.tv_sec ||
      cache.mtime.tv_nsec != st.st_mtim.tv_nsec)
    cache = {file, uid, st.st_mtim, st.st_size, listed(file, uid)};
  return cache.answer;
}

LONG grant(Hive hive, REGSAM desired, REGSAM& granted) {
  granted = key_rights(desired);
  if (hive == Hive::user || is_administrator(::geteuid())) return ERROR_SUCCESS;
  if (desired & MAXIMUM_ALLOWED) {
    granted &= ~kWriteRights;
    return ERROR_SUCCESS;
  }
  return (granted & kWriteRights) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace k72::reg
