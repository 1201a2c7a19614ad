/*
 * Maps HKEY values to the keys they stand for. Handles from add_handle live in one table under one
 * lock until remove_handle drops them; the predefined keys are never in it and are recognised by
 * value.
 */
#include "handles.h"

#include <unordered_map>

#include "access.h"

namespace k72::reg {
namespace {

struct Table {
  std::unordered_map<uintptr_t, OpenKey> keys;
  // Handle values are never reused within a process, so a stale handle
  // fails instead of reaching another key.
  uintptr_t next = 0x1000;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

// The fork handlers take this lock before the database lock, so it must not be requested while
// holding that one.
std::mutex& handle_table_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<OpenKey> find_handle(HKEY key) {
  auto predefined = [](Hive hive) {
    // Rights are worked out at each lookup; id 0 marks the key as predefined.
    REGSAM rights = 0;
    grant(hive, MAXIMUM_ALLOWED, rights);
    return OpenKey{hive, 0, rights, {}};
  };
  if (key == HKEY_LOCAL_MACHINE) return predefined(Hive::machine);
  if (key == HKEY_CURRENT_USER) return predefined(Hive::user);
  if (key == HKEY_CURRENT_CONFIG) return predefined(Hive::config);
  std::lock_guard lock(handle_table_lock());
  auto it = table().keys.find(reinterpret_cast<uintptr_t>(key));
  if (it == table().keys.end()) return std::nullopt;
  // Returned as a copy, which stays usable if another thread closes the handle.
  return it->second;
}

HKEY add_handle(const OpenKey& key) {
  std::lock_guard lock(handle_table_lock());
  Table& t = table();
  uintptr_t value = t.next;
  t.next += 4;
  t.keys.emplace(value, key);
  return reinterpret_cast<HKEY>(value);
}

bool remove_handle(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CURRENT_CONFIG) return true;
  std::lock_guard lock(handle_table_lock());
  return table().keys.erase(reinterpret_cast<uintptr_t>(key)) == 1;
}

REGSAM key_rights(REGSAM desired) {
  // Generic bits are stripped, specific ones kept: GENERIC_READ | KEY_SET_VALUE becomes KEY_READ |
  // KEY_SET_VALUE.
  REGSAM rights = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
  if (desired & (GENERIC_READ | GENERIC_EXECUTE)) rights |= KEY_READ;
  if (desired & GENERIC_WRITE) rights |= KEY_WRITE;
  if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED)) rights |= KEY_ALL_ACCESS;
  return rights;
}

}  // namespace k72::reg
