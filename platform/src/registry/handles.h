// Open registry keys of this process. A handle names a key by its row id, so
// it stays valid while other processes change the tree; the predefined keys
// name a hive and are resolved afresh at each call.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "database.h"
#include "win/winreg.h"

namespace k72::reg {

enum class Hive { machine, user, config };

struct OpenKey {
  Hive hive;
  int64_t id;  // 0 for a predefined key
  REGSAM access;
  FileId file;  // the database the id belongs to
  bool predefined() const { return id == 0; }
};

// The key behind a handle (a predefined key or one from add_handle), or none.
std::optional<OpenKey> find_handle(HKEY key);
HKEY add_handle(const OpenKey& key);
// False for a handle that is not open; predefined keys stay open.
bool remove_handle(HKEY key);

// Generic and maximum rights mapped to key rights.
REGSAM key_rights(REGSAM desired);

// Held across fork() by the registry's fork handlers.
std::mutex& handle_table_lock();

}  // namespace k72::reg
