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

// The answer for one uid, kept while the root and its admins file stay
// the same (checked with one stat per call).
struct Cached {
  std::string root;
  uid_t uid = 0;
  bool file_exists = false;
  struct timespec mtime {};
  off_t size = 0;
  uid_t root_owner = 0;
  bool answer = false;
  bool valid = false;
};

}  // namespace

bool is_administrator(uid_t uid) {
  if (uid == 0) return true;
  static std::mutex lock;
  static Cached cache;
  const std::string root = k72::root_dir().string();
  const std::string file = root + "/admins";
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  struct stat root_st {};
  const bool root_exists = ::stat(root.c_str(), &root_st) == 0;

  std::lock_guard guard(lock);
  if (cache.valid && cache.root == root && cache.uid == uid && cache.file_exists == exists &&
      (!exists || (cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec &&
                   cache.size == st.st_size)) &&
      (exists || (root_exists && cache.root_owner == root_st.st_uid)))  // a missing root is not cached
    return cache.answer;

  // A root that does not exist yet becomes the caller's when it is made.
  bool answer = exists ? listed(file, uid) : (!root_exists || root_st.st_uid == uid);
  cache = {root, uid, exists, exists ? st.st_mtim : timespec{}, exists ? st.st_size : 0,
           root_exists ? root_st.st_uid : 0, answer, exists || root_exists};
  return answer;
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
