#include "database.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <random>
#include <system_error>

#include "handles.h"
#include "k72/registry.h"
#include "k72/root.h"
#include "win/winerror.h"

namespace k72::reg {
namespace {

constexpr int kBusyTimeoutMs = 10000;
// The database file (and so its journal and shared memory): owner only.
constexpr mode_t kDatabaseMode = 0600;

const char* const kSchema = R"sql(
CREATE TABLE keys(
  id      INTEGER PRIMARY KEY AUTOINCREMENT,
  parent  INTEGER,
  name    TEXT NOT NULL,
  fold    TEXT NOT NULL,
  written INTEGER NOT NULL
);
CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold);
CREATE TABLE vals(
  id   INTEGER PRIMARY KEY AUTOINCREMENT,
  key  INTEGER NOT NULL,
  name TEXT NOT NULL,
  fold TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL
);
CREATE UNIQUE INDEX vals_by_name ON vals(key, fold);
CREATE TABLE meta(name TEXT PRIMARY KEY, value);
INSERT INTO keys(parent, name, fold, written) VALUES
  (NULL, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE', 0),
  (NULL, 'HKEY_CURRENT_CONFIG', 'HKEY_CURRENT_CONFIG', 0),
  (NULL, 'HKEY_USERS', 'HKEY_USERS', 0);
)sql";

// The process's connection. pid tells a connection that came across a
// fork (the fork handlers below normally close it first).
struct Connection {
  sqlite3* db = nullptr;
  pid_t pid = 0;
  bool read_only = false;
  std::filesystem::path file;
  dev_t device = 0;
  ino_t inode = 0;
  FileId id;
};

// True while path still names the file the connection has open: a registry
// deleted or replaced under a running process is not written to in vain.
bool same_file(const Connection& conn, const std::filesystem::path& path) {
  struct stat st {};
  return conn.file == path && ::stat(path.c_str(), &st) == 0 && st.st_dev == conn.device && st.st_ino == conn.inode;
}

std::mutex& db_lock() {
  static std::mutex lock;
  return lock;
}

Connection& connection() {
  static Connection conn;
  return conn;
}

LONG error_from_sqlite(int code) {
  switch (code & 0xff) {
    case SQLITE_OK: return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // a statement that does not fit the file's schema
    case SQLITE_SCHEMA:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

void exec(sqlite3* db, const char* sql) {
  if (int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr); rc != SQLITE_OK) throw SqlError{rc};
}

int64_t pragma_int(sqlite3* db, const char* sql) {
  Statement st(db, sql);
  return st.step() ? st.int_at(0) : 0;
}

void close_db(sqlite3* db) {
  if (db) sqlite3_close_v2(db);
}

// A connection must not be shared with a forked child: close it before the
// fork (both sides reopen on their next call), and hold both registry locks
// across the fork so the child never inherits one mid-use.
void register_fork_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork(
        [] {
          handle_table_lock().lock();
          db_lock().lock();
          close_db(connection().db);
          connection() = {};
        },
        [] {
          db_lock().unlock();
          handle_table_lock().unlock();
        },
        [] {
          db_lock().unlock();
          handle_table_lock().unlock();
        });
  });
}

enum class Kind { registry, empty, foreign };

// What a database holds, judged only by reading: our schema marks, nothing
// at all (a new file), or anything else.
Kind classify(sqlite3* db) {
  int64_t app = pragma_int(db, "PRAGMA application_id");
  int64_t version = pragma_int(db, "PRAGMA user_version");
  if (app == kApplicationId && version == kSchemaVersion) return Kind::registry;
  if (app == 0 && version == 0 && pragma_int(db, "SELECT count(*) FROM sqlite_master") == 0) return Kind::empty;
  return Kind::foreign;
}

// Looks at an existing file through a read-only connection first, so that a
// file that is not ours is never written to (not even its journal mode).
Kind probe(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  struct Closer {
    sqlite3* db;
    ~Closer() { close_db(db); }
  } closer{db};
  if (rc != SQLITE_OK) throw SqlError{rc};
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return classify(db);
}

// Writes the schema into an empty database; a process that lost the race
// finds the schema already there.
void initialise(sqlite3* db) {
  exec(db, "BEGIN IMMEDIATE");
  try {
    Kind kind = classify(db);
    if (kind == Kind::empty) {
      exec(db, kSchema);
      std::random_device random;
      const int64_t instance = (static_cast<int64_t>(random()) << 32) ^ random();
      Statement(db, "INSERT INTO meta(name, value) VALUES('instance', ?1)").bind(1, instance).run();
      exec(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
      exec(db, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    }
    if (kind == Kind::foreign) throw SqlError{SQLITE_NOTADB};
    exec(db, "COMMIT");
  } catch (const SqlError&) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

LONG open_locked() {
  register_fork_handlers();
  Connection& conn = connection();
  const std::filesystem::path file = k72::registry_file();
  if (conn.db && conn.pid != getpid()) {
    // Inherited without the fork handlers: abandon it untouched, as closing
    // it here could disturb the parent's locks.
    conn = {};
  }
  if (conn.db && same_file(conn, file)) return ERROR_SUCCESS;
  // The platform root moved (K72_ROOT changed) or the file was replaced: use
  // the registry found there now.
  close_db(conn.db);
  conn = {};

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return ec == std::errc::permission_denied ? ERROR_ACCESS_DENIED : ERROR_REGISTRY_IO_FAILED;

  const bool existed = std::filesystem::exists(file, ec);
  if (existed && probe(file) == Kind::foreign) return ERROR_REGISTRY_CORRUPT;
  if (!existed) {
    // Every user's hive lives in this file: it is its owner's alone (SQLite
    // gives the journal and shared-memory files the same mode).
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDatabaseMode);
    if (fd >= 0) ::close(fd);
  }

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    close_db(db);
    db = nullptr;
    if (!existed) return error_from_sqlite(rc);
    rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
      close_db(db);
      return error_from_sqlite(rc);
    }
  }
  try {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    const bool read_only = sqlite3_db_readonly(db, "main") == 1;
    // Judged again on this connection: the file may have changed since.
    const Kind kind = classify(db);
    if (kind == Kind::foreign) throw SqlError{SQLITE_NOTADB};
    if (kind == Kind::empty && read_only) throw SqlError{SQLITE_READONLY};
    if (!read_only) {
      if (kind == Kind::empty) initialise(db);
      // Readers never wait for writers; the mode is kept in the file.
      exec(db, "PRAGMA journal_mode = WAL");
      exec(db, "PRAGMA synchronous = FULL");
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw SqlError{SQLITE_CANTOPEN};
    Statement instance(db, "SELECT value FROM meta WHERE name = 'instance'");
    if (!instance.step()) throw SqlError{SQLITE_CORRUPT};
    conn = {db, getpid(), read_only, file, st.st_dev, st.st_ino, FileId{instance.int_at(0)}};
    return ERROR_SUCCESS;
  } catch (const SqlError& e) {
    close_db(db);
    return error_from_sqlite(e.code);
  }
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) throw SqlError{rc};
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::bind(int index, int64_t value) {
  if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

Statement& Statement::bind_blob(int index, std::span<const BYTE> data) {
  // A zero-length blob still binds as a blob, never as NULL.
  static const BYTE none = 0;
  int rc = sqlite3_bind_blob64(stmt_, index, data.empty() ? &none : data.data(), data.size(), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) throw SqlError{rc};
  return *this;
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw SqlError{rc};
}

void Statement::run() {
  while (step()) {
  }
}

int64_t Statement::int_at(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string Statement::text_at(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::span<const BYTE> Statement::blob_at(int column) const {
  const auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
  return {data, data ? static_cast<size_t>(sqlite3_column_bytes(stmt_, column)) : 0};
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

LONG transact(Access access, const std::function<LONG(Session&)>& body) {
  std::lock_guard lock(db_lock());
  try {
    if (LONG err = open_locked(); err != ERROR_SUCCESS) return err;
    Connection& conn = connection();
    if (access == Access::write && conn.read_only) return ERROR_ACCESS_DENIED;
    exec(conn.db, access == Access::write ? "BEGIN IMMEDIATE" : "BEGIN");
    LONG result;
    try {
      Session session(conn.db, conn.id);
      result = body(session);
      exec(conn.db, result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
    } catch (...) {
      sqlite3_exec(conn.db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    return result;
  } catch (const SqlError& e) {
    return error_from_sqlite(e.code);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

LONG checkpoint() {
  std::lock_guard lock(db_lock());
  try {
    if (LONG err = open_locked(); err != ERROR_SUCCESS) return err;
    Connection& conn = connection();
    if (conn.read_only) return ERROR_SUCCESS;
    int rc = sqlite3_wal_checkpoint_v2(conn.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_BUSY ? ERROR_SUCCESS : error_from_sqlite(rc);
  } catch (const SqlError& e) {
    return error_from_sqlite(e.code);
  }
}

}  // namespace k72::reg

namespace k72 {

std::filesystem::path registry_file() { return root_dir() / "registry.db"; }

}  // namespace k72
