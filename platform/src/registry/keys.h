// The tree in the database: keys with their parent, values of a key. Names
// are stored as given (UTF-8) beside their case-folded form, which every
// lookup compares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database.h"
#include "handles.h"

namespace k72::reg {

struct Name {
  std::string text;
  std::string fold;
};
Name make_name(std::u16string_view name);

struct StoredValue {
  std::string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Child {
  std::string name;
  int64_t written = 0;  // FILETIME ticks
};

// The root key of a hive. The calling uid's hive is stored on its first
// write; until then (create false) it is 0, a key with nothing in it.
int64_t hive_root(Session& s, Hive hive, bool create);

std::optional<int64_t> find_child(Session& s, int64_t parent, const Name& name);
int64_t add_child(Session& s, int64_t parent, const Name& name);
bool key_exists(Session& s, int64_t id);
int64_t parent_of(Session& s, int64_t id);  // 0 for a hive root
int64_t count_children(Session& s, int64_t id);
// Deletes the key, its subkeys and all their values; with keep_key the key
// itself stays, emptied.
void delete_tree(Session& s, int64_t id, bool keep_key);
// Marks the key as written now.
void touch(Session& s, int64_t id);
int64_t written_at(Session& s, int64_t id);

std::optional<StoredValue> find_value(Session& s, int64_t key, const Name& name);
void put_value(Session& s, int64_t key, const Name& name, DWORD type, std::span<const BYTE> data);
bool remove_value(Session& s, int64_t key, const Name& name);

// Enumeration by position: subkeys in upper-case name order, values in the order
// they were first written.
std::optional<Child> child_at(Session& s, int64_t key, DWORD index);
std::optional<StoredValue> value_at(Session& s, int64_t key, DWORD index);
std::vector<std::string> child_names(Session& s, int64_t key);
std::vector<StoredValue> all_values(Session& s, int64_t key);

}  // namespace k72::reg
