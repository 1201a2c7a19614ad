#include "operations.h"

#include <algorithm>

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
  if (!key_exists(s, key.id)) return ERROR_KEY_DELETED;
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
  if (parts.empty() && key->predefined()) {
    *result = base;
    return ERROR_SUCCESS;
  }
  int64_t id = 0;
  LONG err = transact(Access::read, [&](Session& s) {
    int64_t start = 0;
    if (LONG e = resolve(s, *key, false, start); e != ERROR_SUCCESS) return e;
    return walk(s, start, parts, id);
  });
  if (err != ERROR_SUCCESS) return err;
  *result = add_handle({key->hive, id, key_rights(desired)});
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
  std::vector<Name> parts;
  split_path(path, parts);
  int64_t id = 0;
  bool created = false;
  err = transact(Access::write, [&](Session& s) {
    if (LONG e = resolve(s, *key, true, id); e != ERROR_SUCCESS) return e;
    for (const Name& part : parts) {
      auto child = find_child(s, id, part);
      created = !child;
      id = child ? *child : add_child(s, id, part);
    }
    return LONG{ERROR_SUCCESS};
  });
  if (err != ERROR_SUCCESS) return err;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = add_handle({key->hive, id, key_rights(desired)});
  return ERROR_SUCCESS;
}

LONG close_key(HKEY key) { return remove_handle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LONG flush_key(HKEY key) {
  if (!find_handle(key)) return ERROR_INVALID_HANDLE;
  return checkpoint();
}

LONG query_value(HKEY handle, std::u16string_view name, Value& value) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  const Name wanted = make_name(name);
  return transact(Access::read, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, false, id); e != ERROR_SUCCESS) return e;
    auto stored = find_value(s, id, wanted);
    if (!stored) return LONG{ERROR_FILE_NOT_FOUND};
    value = {stored->type, std::move(stored->data)};
    return LONG{ERROR_SUCCESS};
  });
}

LONG set_value(HKEY handle, std::u16string_view name, DWORD type, std::span<const BYTE> data) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const Name wanted = make_name(name);
  return transact(Access::write, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, true, id); e != ERROR_SUCCESS) return e;
    put_value(s, id, wanted, type, data);
    return LONG{ERROR_SUCCESS};
  });
}

LONG delete_value(HKEY handle, std::u16string_view name) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const Name wanted = make_name(name);
  return transact(Access::write, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, false, id); e != ERROR_SUCCESS) return e;
    return id != 0 && remove_value(s, id, wanted) ? LONG{ERROR_SUCCESS} : LONG{ERROR_FILE_NOT_FOUND};
  });
}

LONG delete_key(HKEY base, std::u16string_view path) {
  auto key = find_handle(base);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<Name> parts;
  if (LONG err = split_path(path, parts); err != ERROR_SUCCESS) return err;
  return transact(Access::write, [&](Session& s) {
    int64_t start = 0, target = 0;
    if (LONG e = resolve(s, *key, false, start); e != ERROR_SUCCESS) return e;
    if (LONG e = walk(s, start, parts, target); e != ERROR_SUCCESS) return e;
    // A hive's root cannot go, nor a key that still has subkeys.
    if (target == 0 || target == hive_root(s, key->hive, false)) return LONG{ERROR_ACCESS_DENIED};
    if (count_children(s, target) > 0) return LONG{ERROR_ACCESS_DENIED};
    const int64_t parent = parent_of(s, target);
    delete_tree(s, target, false);
    touch(s, parent);
    return LONG{ERROR_SUCCESS};
  });
}

LONG delete_tree(HKEY base, std::u16string_view path) {
  auto key = find_handle(base);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<Name> parts;
  if (LONG err = split_path(path, parts); err != ERROR_SUCCESS) return err;
  if (parts.empty() && !allows(*key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return transact(Access::write, [&](Session& s) {
    int64_t start = 0, target = 0;
    if (LONG e = resolve(s, *key, false, start); e != ERROR_SUCCESS) return e;
    if (parts.empty()) {
      if (start != 0) {
        delete_tree(s, start, true);
        touch(s, start);
      }
      return LONG{ERROR_SUCCESS};
    }
    if (LONG e = walk(s, start, parts, target); e != ERROR_SUCCESS) return e;
    const int64_t parent = parent_of(s, target);
    delete_tree(s, target, false);
    touch(s, parent);
    return LONG{ERROR_SUCCESS};
  });
}

LONG enum_key(HKEY handle, DWORD index, std::u16string& name, int64_t& written) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  return transact(Access::read, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, false, id); e != ERROR_SUCCESS) return e;
    auto child = child_at(s, id, index);
    if (!child) return LONG{ERROR_NO_MORE_ITEMS};
    name = k72::to_utf16(child->name);
    written = child->written;
    return LONG{ERROR_SUCCESS};
  });
}

LONG enum_value(HKEY handle, DWORD index, std::u16string& name, Value& value) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return transact(Access::read, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, false, id); e != ERROR_SUCCESS) return e;
    auto stored = value_at(s, id, index);
    if (!stored) return LONG{ERROR_NO_MORE_ITEMS};
    name = k72::to_utf16(stored->name);
    value = {stored->type, std::move(stored->data)};
    return LONG{ERROR_SUCCESS};
  });
}

LONG query_info(HKEY handle, KeyInfo& info) {
  auto key = find_handle(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!allows(*key, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  return transact(Access::read, [&](Session& s) {
    int64_t id = 0;
    if (LONG e = resolve(s, *key, false, id); e != ERROR_SUCCESS) return e;
    info = {};
    for (const std::string& child : child_names(s, id)) {
      ++info.subkeys;
      info.max_subkey_name = std::max(info.max_subkey_name, utf16_length(child));
    }
    for (const StoredValue& v : all_values(s, id)) {
      ++info.values;
      info.max_value_name = std::max(info.max_value_name, utf16_length(v.name));
      info.max_value_data = std::max(info.max_value_data, static_cast<DWORD>(v.data.size()));
    }
    info.written = written_at(s, id);
    return LONG{ERROR_SUCCESS};
  });
}

}  // namespace k72::reg
