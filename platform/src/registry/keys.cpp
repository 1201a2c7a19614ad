/*
 * Reads and changes the key tree and its values as rows of the keys and vals tables. Each function
 * works on the Session it is given, so it must run inside a transact() body, which makes several
 * steps one change and turns a thrown SqlError into an error number. Lookups compare the folded
 * name, while the spelling first stored is what gets listed. Adding a child and setting or
 * removing a value also stamp the key concerned through touch().
 */
#include "keys.h"

#include <unistd.h>

#include <chrono>

#include "k72/strings.h"

namespace k72::reg {
namespace {

// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr int64_t kFiletimeEpoch = 116444736000000000;

int64_t now_ticks() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds divided by 100 give ticks: one second after the start of 1970 is
  // 116444736000000000 + 10000000.
  return kFiletimeEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

// These strings must equal the fold column of the root rows the schema inserts, or hive_root finds
// no row and reports corruption.
const char* hive_name(Hive hive) {
  switch (hive) {
    case Hive::machine: return "HKEY_LOCAL_MACHINE";
    case Hive::config: return "HKEY_CURRENT_CONFIG";
    case Hive::user: break;
  }
  return "HKEY_USERS";
}

// A blob's bytes belong to its statement and are gone once that steps on or is destroyed, so they
// are copied out.
std::vector<BYTE> copy_blob(std::span<const BYTE> blob) { return {blob.begin(), blob.end()}; }

}  // namespace

Name make_name(std::u16string_view name) { return {k72::to_utf8(name), k72::to_utf8(k72::fold_case(name))}; }

int64_t hive_root(Session& s, Hive hive, bool create) {
  auto st = s.prepare("SELECT id FROM keys WHERE parent IS NULL AND fold = ?1");
  st.bind(1, std::string_view(hive_name(hive)));
  if (!st.step()) throw SqlError{SQLITE_CORRUPT};
  int64_t root = st.int_at(0);
  if (hive != Hive::user) return root;

  // The user hive is a child of HKEY_USERS named by the effective uid, such as 1000. Digits have
  // no case, so the same string serves as text and fold.
  const std::string uid = std::to_string(geteuid());
  const Name user{uid, uid};
  if (auto id = find_child(s, root, user)) return *id;
  // 0 means the user has no hive yet; no row has that id, as AUTOINCREMENT starts at 1.
  return create ? add_child(s, root, user) : 0;
}

std::optional<int64_t> find_child(Session& s, int64_t parent, const Name& name) {
  auto st = s.prepare("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
  st.bind(1, parent).bind(2, name.fold);
  if (!st.step()) return std::nullopt;
  return st.int_at(0);
}

// The name must not exist yet under parent: the unique index on parent and fold makes a duplicate
// throw, which comes out as ERROR_REGISTRY_CORRUPT. Call find_child first.
int64_t add_child(Session& s, int64_t parent, const Name& name) {
  const int64_t now = now_ticks();
  s.prepare("INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)")
      .bind(1, parent)
      .bind(2, name.text)
      .bind(3, name.fold)
      .bind(4, now)
      .run();
  int64_t id = s.last_insert_id();
  touch(s, parent);
  return id;
}

bool key_exists(Session& s, int64_t id) {
  auto st = s.prepare("SELECT 1 FROM keys WHERE id = ?1");
  st.bind(1, id);
  return st.step();
}

int64_t parent_of(Session& s, int64_t id) {
  auto st = s.prepare("SELECT parent FROM keys WHERE id = ?1");
  st.bind(1, id);
  // 0 stands both for a root, whose parent is NULL, and for an id that no longer exists.
  return st.step() && !st.is_null(0) ? st.int_at(0) : 0;
}

int64_t count_children(Session& s, int64_t id) {
  auto st = s.prepare("SELECT count(*) FROM keys WHERE parent = ?1");
  st.bind(1, id);
  return st.step() ? st.int_at(0) : 0;
}

// Removes the key and everything below it, or only what is below when keep_key is set. The
// parent's time is not changed here.
void delete_tree(Session& s, int64_t id, bool keep_key) {
  static constexpr const char* kTree =
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
  // Values go first, because the tree is found through the rows of keys; once those were deleted,
  // the values could no longer be reached.
  s.prepare(std::string(kTree) + "DELETE FROM vals WHERE key IN tree").bind(1, id).run();
  // With keep_key ?2 is 1, so only rows other than the starting key match; without it ?2 is 0 and
  // the whole tree does.
  s.prepare(std::string(kTree) + "DELETE FROM keys WHERE id IN tree AND (id <> ?1 OR ?2 = 0)")
      .bind(1, id)
      .bind(2, int64_t{keep_key})
      .run();
}

void touch(Session& s, int64_t id) {
  // Lets the result of parent_of be passed in unchecked.
  if (id == 0) return;
  s.prepare("UPDATE keys SET written = ?2 WHERE id = ?1").bind(1, id).bind(2, now_ticks()).run();
}

int64_t written_at(Session& s, int64_t id) {
  auto st = s.prepare("SELECT written FROM keys WHERE id = ?1");
  st.bind(1, id);
  return st.step() ? st.int_at(0) : 0;
}

std::optional<StoredValue> find_value(Session& s, int64_t key, const Name& name) {
  auto st = s.prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
  st.bind(1, key).bind(2, name.fold);
  if (!st.step()) return std::nullopt;
  return StoredValue{st.text_at(0), static_cast<DWORD>(st.int_at(1)), copy_blob(st.blob_at(2))};
}

void put_value(Session& s, int64_t key, const Name& name, DWORD type, std::span<const BYTE> data) {
  // An existing value keeps its name's spelling and its place in the order.
  s.prepare("UPDATE vals SET type = ?3, data = ?4 WHERE key = ?1 AND fold = ?2")
      .bind(1, key)
      .bind(2, name.fold)
      .bind(3, int64_t{type})
      .bind_blob(4, data)
      .run();
  // SQLite counts rows matched, even if the new data is the same, so 0 means that the value does
  // not exist. The count must be read before touch(), whose own UPDATE replaces it.
  if (s.changes() == 0) {
    s.prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)")
        .bind(1, key)
        .bind(2, name.text)
        .bind(3, name.fold)
        .bind(4, int64_t{type})
        .bind_blob(5, data)
        .run();
  }
  touch(s, key);
}

bool remove_value(Session& s, int64_t key, const Name& name) {
  s.prepare("DELETE FROM vals WHERE key = ?1 AND fold = ?2").bind(1, key).bind(2, name.fold).run();
  // Nothing was deleted, so the key's time stays as it was.
  if (s.changes() == 0) return false;
  touch(s, key);
  return true;
}

// The index is a position in the order at this moment: after child 0 is deleted, the former child
// 1 answers to 0. The second sort column settles ties, keeping the order fixed between calls.
std::optional<Child> child_at(Session& s, int64_t key, DWORD index) {
  auto st = s.prepare("SELECT name, written FROM keys WHERE parent = ?1 ORDER BY upper(fold), fold LIMIT 1 OFFSET ?2");
  st.bind(1, key).bind(2, int64_t{index});
  if (!st.step()) return std::nullopt;
  return Child{st.text_at(0), st.int_at(1)};
}

std::optional<StoredValue> value_at(Session& s, int64_t key, DWORD index) {
  // Ids grow with each insert, so values are listed in the order they were first set.
  auto st = s.prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
  st.bind(1, key).bind(2, int64_t{index});
  if (!st.step()) return std::nullopt;
  return StoredValue{st.text_at(0), static_cast<DWORD>(st.int_at(1)), copy_blob(st.blob_at(2))};
}

std::vector<std::string> child_names(Session& s, int64_t key) {
  // No order is asked for, so callers must not rely on one.
  auto st = s.prepare("SELECT name FROM keys WHERE parent = ?1");
  st.bind(1, key);
  std::vector<std::string> names;
  while (st.step()) names.push_back(st.text_at(0));
  return names;
}

std::vector<StoredValue> all_values(Session& s, int64_t key) {
  auto st = s.prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
  st.bind(1, key);
  std::vector<StoredValue> values;
  while (st.step()) values.push_back({st.text_at(0), static_cast<DWORD>(st.int_at(1)), copy_blob(st.blob_at(2))});
  return values;
}

}  // namespace k72::reg
