#include "access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "k72/root.h"

namespace k72::reg {
namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// Listed by account name or by uid.
bool listed(const std::string& root, uid_t uid) {
  const auto admins = k72::root_admins(root);
  if (!admins) return false;
  const std::string name = k72::account_name(uid), number = std::to_string(uid);
  return std::any_of(admins->begin(), admins->end(),
                     [&](const std::string& entry) { return entry == name || entry == number; });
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
    cache = {file, uid, st.st_mtim, st.st_size, listed(root, uid)};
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
