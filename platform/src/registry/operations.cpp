#include "operations.h"

#include <unistd.h>

#include <algorithm>

#include "access.h"
#include "database.h"
#include "handles.h"
#include "k72/strings.h"
#include "keys.h"

namespace k72::reg {
namespace {

constexpr size_t kMaxKeyName = 255;

// Splits a relative key path at backslashes. Empty components (a trailing
// or doubled backslash) are skipped; a leading backslash is refused.
LONG split_path(std::u16string_view path, std::vector<Name>& parts) {
  if (!path.empty() && path.front() == u'\\') return ERROR_BAD_PATHNAME;
  while (!path.empty()) {
    size_t cut = path.find(u'\\');
    std::u16string_view part = path.substr(0, cut);
    if (part.size() > kMaxKeyName) return ERROR_INVALID_PARAMETER;
    if (!part.empty()) parts.push_back(make_name(part));
    path = cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut + 1);
  }
  return ERROR_SUCCESS;
}

bool allows(const OpenKey& key, REGSAM needed) { return (key.access & needed) == needed; }

// The row id of an open key inside a transaction. A deleted key gives
// ERROR_KEY_DELETED; the calling uid's hive is stored when create is set.
LONG resolve(Session& s, const OpenKey& key, bool create, int64_t& id) {
  if (key.predefined()) {
    id = hive_root(s, key.hive, create);
    return ERROR_SUCCESS;
  }
  // A key of a database file since deleted or replaced is gone as well.
  if (key.file != s.file() || !key_exists(s, key.id)) return ERROR_KEY_DELETED;
  id = key.id;
  return ERROR_SUCCESS;
}

LONG walk(Session& s, int64_t id, const std::vector<Name>& path, int64_t& found) {
  for (const Name& part : path) {
    auto child = id == 0 ? std::nullopt : find_child(s, id, part);
    if (!child) return ERROR_FILE_NOT_FOUND;
    id = *child;
  }
  found = id;
  return ERROR_SUCCESS;
}

struct Target {
  int64_t id;  // 0: the calling uid's hive, not stored yet
  Hive hive;
};

// Checks the handle and its rights, then runs body on the key's row in one
// transaction. A write stores the calling uid's hive if need be (undone
// with the rest when body fails).
template <class Body>
LONG on_key(HKEY handle, REGSAM needed, Access access, Body&& body) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, needed)) return ERROR_ACCESS_DENIED;
  // Deleting keys needs no right on the handle, but the machine hives only
  // change for their administrators.
  if (access == Access::write && key->hive != Hive::user && !is_administrator(::geteuid())) return ERROR_ACCESS_DENIED;
  return transact(access, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, access == Access::write, id); e != ERROR_SUCCESS) return e;
    return body(s, Target{id, key->hive});
  });
}

// Deletes a key with everything below it and marks its parent written.
void remove_key(Session& s, int64_t id) {
  const int64_t parent = parent_of(s, id);
  delete_tree(s, id, false);
  touch(s, parent);
}

DWORD utf16_length(const std::string& utf8) { return static_cast<DWORD>(k72::to_utf16(utf8).size()); }

}  // namespace

FILETIME to_filetime(int64_t ticks) {
  auto t = static_cast<uint64_t>(ticks);
  return FILETIME{static_cast<DWORD>(t & 0xffffffffu), static_cast<DWORD>(t >> 32)};
}

LONG open_key(HKEY base, std::u16string_view path, REGSAM desired, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto key = find_handle(base);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<Name> parts;
  if (LONG err = split_path(path, parts); err != ERROR_SUCCESS) return err;
  REGSAM rights = 0;
  if (LONG err = grant(key->hive, desired, rights); err != ERROR_SUCCESS) return err;
  if (parts.empty() && key->predefined()) {
    *result = base;
    return ERROR_SUCCESS;
  }
  int64_t id = 0;
  FileId file;
  LONG err = transact(Access::read, [&](Session& s) {
    int64_t start = 0;
    if (LONG e = resolve(s, *key, false, start); e != ERROR_SUCCESS) return e;
    file = s.file();
    return walk(s, start, parts, id);
  });
  if (err != ERROR_SUCCESS) return err;
  *result = add_handle({key->hive, id, rights, file});
  return ERROR_SUCCESS;
}

LONG create_key(HKEY base, std::u16string_view path, REGSAM desired, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // An existing key opens without taking the write lock, so this also works
  // on a database this process may only read.
  LONG err = open_key(base, path, desired, result);
  if (err == ERROR_SUCCESS) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  if (err != ERROR_FILE_NOT_FOUND) return err;

  auto key = find_handle(base);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  REGSAM rights = 0;
  if (LONG e = grant(key->hive, desired, rights); e != ERROR_SUCCESS) return e;
  std::vector<Name> parts;
  split_path(path, parts);
  int64_t id = 0;
  bool created = false;
  FileId file;
  err = transact(Access::write, [&](Session& s) {
    if (LONG e = resolve(s, *key, true, id); e != ERROR_SUCCESS) return e;
    file = s.file();
    for (const Name& part : parts) {
      auto child = find_child(s, id, part);
      created = !child;
      id = child ? *child : add_child(s, id, part);
    }
    return LONG{ERROR_SUCCESS};
  });
  if (err != ERROR_SUCCESS) return err;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = add_handle({key->hive, id, rights, file});
  return ERROR_SUCCESS;
}

LONG close_key(HKEY key) { return remove_handle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LONG flush_key(HKEY key) {
  if (!find_handle(key)) return ERROR_INVALID_HANDLE;
  return checkpoint();
}

LONG query_value(HKEY handle, std::u16string_view name, Value& value) {
  const Name wanted = make_name(name);
  return on_key(handle, KEY_QUERY_VALUE, Access::read, [&](Session& s, const Target& key) {
    auto stored = find_value(s, key.id, wanted);
    if (!stored) return LONG{ERROR_FILE_NOT_FOUND};
    value = {stored->type, std::move(stored->data)};
    return LONG{ERROR_SUCCESS};
  });
}

LONG set_value(HKEY handle, std::u16string_view name, DWORD type, std::span<const BYTE> data) {
  const Name wanted = make_name(name);
  return on_key(handle, KEY_SET_VALUE, Access::write, [&](Session& s, const Target& key) {
    put_value(s, key.id, wanted, type, data);
    return LONG{ERROR_SUCCESS};
  });
}

LONG delete_value(HKEY handle, std::u16string_view name) {
  const Name wanted = make_name(name);
  return on_key(handle, KEY_SET_VALUE, Access::write, [&](Session& s, const Target& key) {
    return remove_value(s, key.id, wanted) ? LONG{ERROR_SUCCESS} : LONG{ERROR_FILE_NOT_FOUND};
  });
}

LONG delete_key(HKEY base, std::u16string_view path) {
  std::vector<Name> parts;
  if (LONG err = split_path(path, parts); err != ERROR_SUCCESS) return err;
  return on_key(base, 0, Access::write, [&](Session& s, const Target& key) {
    int64_t target = 0;
    if (LONG e = walk(s, key.id, parts, target); e != ERROR_SUCCESS) return e;
    // A hive's root cannot go, nor a key that still has subkeys.
    if (target == hive_root(s, key.hive, false)) return LONG{ERROR_ACCESS_DENIED};
    if (count_children(s, target) > 0) return LONG{ERROR_ACCESS_DENIED};
    remove_key(s, target);
    return LONG{ERROR_SUCCESS};
  });
}

LONG delete_tree(HKEY base, std::u16string_view path) {
  std::vector<Name> parts;
  if (LONG err = split_path(path, parts); err != ERROR_SUCCESS) return err;
  const REGSAM needed = parts.empty() ? DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE : 0;
  return on_key(base, needed, Access::write, [&](Session& s, const Target& key) {
    if (parts.empty()) {
      delete_tree(s, key.id, true);
      touch(s, key.id);
      return LONG{ERROR_SUCCESS};
    }
    int64_t target = 0;
    if (LONG e = walk(s, key.id, parts, target); e != ERROR_SUCCESS) return e;
    remove_key(s, target);
    return LONG{ERROR_SUCCESS};
  });
}

LONG enum_key(HKEY handle, DWORD index, std::u16string& name, int64_t& written) {
  return on_key(handle, KEY_ENUMERATE_SUB_KEYS, Access::read, [&](Session& s, const Target& key) {
    auto child = child_at(s, key.id, index);
    if (!child) return LONG{ERROR_NO_MORE_ITEMS};
    name = k72::to_utf16(child->name);
    written = child->written;
    return LONG{ERROR_SUCCESS};
  });
}

LONG enum_value(HKEY handle, DWORD index, std::u16string& name, Value& value) {
  return on_key(handle, KEY_QUERY_VALUE, Access::read, [&](Session& s, const Target& key) {
    auto stored = value_at(s, key.id, index);
    if (!stored) return LONG{ERROR_NO_MORE_ITEMS};
    name = k72::to_utf16(stored->name);
    value = {stored->type, std::move(stored->data)};
    return LONG{ERROR_SUCCESS};
  });
}

LONG query_info(HKEY handle, KeyInfo& info) {
  return on_key(handle, KEY_QUERY_VALUE, Access::read, [&](Session& s, const Target& key) {
    info = {};
    for (const std::string& child : child_names(s, key.id)) {
      ++info.subkeys;
      info.max_subkey_name = std::max(info.max_subkey_name, utf16_length(child));
    }
    for (const StoredValue& v : all_values(s, key.id)) {
      ++info.values;
      info.max_value_name = std::max(info.max_value_name, utf16_length(v.name));
      info.max_value_data = std::max(info.max_value_data, static_cast<DWORD>(v.data.size()));
    }
    info.written = written_at(s, key.id);
    return LONG{ERROR_SUCCESS};
  });
}

}  // namespace k72::reg
