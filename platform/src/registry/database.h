// The registry database: one SQLite file in the platform root, opened lazily
// once per process and used under one lock. Every call of the registry runs
// as one transaction through transact().
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "win/windef.h"

namespace k72::reg {

// Thrown by Statement on an SQLite failure; transact() turns it into an
// error number.
struct SqlError {
  int code;
};

// One prepared statement; parameters are bound, never spliced into the text.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, std::string_view text);
  Statement& bind_blob(int index, std::span<const BYTE> data);
  Statement& bind_null(int index);

  // Steps once; true while a row is available.
  bool step();
  // Runs to completion (for statements without rows).
  void run();

  int64_t int_at(int column) const;
  std::string text_at(int column) const;
  std::span<const BYTE> blob_at(int column) const;
  bool is_null(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Which database a row id belongs to: a random number each registry file
// gets when it is made, so ids of a deleted file never match a new one.
struct FileId {
  int64_t instance = 0;
  bool operator==(const FileId&) const = default;
};

// The connection inside one transaction.
class Session {
 public:
  Session(sqlite3* db, FileId file) : db_(db), file_(file) {}
  Statement prepare(std::string_view sql) const { return Statement(db_, sql); }
  int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  FileId file() const { return file_; }

 private:
  sqlite3* db_;
  FileId file_;
};

enum class Access { read, write };

// Runs body in one transaction (BEGIN IMMEDIATE for writes, so concurrent
// writers queue on the busy timeout instead of failing). The transaction
// commits when body returns ERROR_SUCCESS and rolls back otherwise; SQLite
// failures become ERROR_REGISTRY_CORRUPT, ERROR_ACCESS_DENIED, ERROR_BUSY,
// ERROR_DISK_FULL or ERROR_REGISTRY_IO_FAILED.
LONG transact(Access access, const std::function<LONG(Session&)>& body);

// Copies any committed log into the database file.
LONG checkpoint();

// Schema marks: PRAGMA application_id and user_version of a registry file.
inline constexpr int32_t kApplicationId = 0x4B373252;  // "K72R"
inline constexpr int32_t kSchemaVersion = 1;

}  // namespace k72::reg
