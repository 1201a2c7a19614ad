// The registry shared by processes, and database files it must not take.
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "registry_test_support.h"

namespace {

using regtest::query;

// Tests that processes, threads and users can share one registry database, and that files which
// are not a sound registry are refused unaltered. The work is largely done in forked children:
// spawn runs a body and exits with its result, wait_for turns the end of the child into one
// number, and as_user changes the user before the body runs. A gtest failure inside a child would
// not count in the parent, so child bodies return a different code for each failing step and the
// parent expects 0. The common state is the database under root_, which K72_ROOT selects; a
// changed K72_ROOT takes effect at the next registry call.
class RegistryProcesses : public regtest::KeysFixture {};

// Runs body in a forked child; returns its exit status (body's result).
pid_t spawn(const std::function<int()>& body) {
  // The child gets a copy of the parent's memory but only the calling thread, so a lock held by
  // another thread at this moment has no owner left in the child to release it.
  pid_t pid = fork();
  // _exit skips static destructors, atexit handlers and the flush of stdio buffers copied from the
  // parent, and keeps the child from running on into the rest of the test program.
  if (pid == 0) _exit(body());
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal gives 128 plus the signal number, as shells do: SIGALRM (14) gives
  // 142. A death by signal can therefore not pass for the 0 of a successful body.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Writes count DWORD values "<prefix><i>" = i; returns the number of
// failed writes.
int write_values(const std::u16string& prefix, DWORD count) {
  HKEY key = nullptr;
  // A key that cannot be opened counts as one failure, so the caller still sees a result other
  // than 0.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
    return 1;
  int failed = 0;
  for (DWORD i = 0; i < count; ++i) {
    std::u16string name = prefix;
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    // The data is the four bytes of i itself, which lets the reader add up the values later and
    // compare with a known sum.
    if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4) != ERROR_SUCCESS)
      ++failed;
  }
  RegCloseKey(key);
  // The result may become an exit status, which keeps only its low 8 bits: 256 failures would come
  // out as 0. The cap of 250 stays within that range.
  return failed > 250 ? 250 : failed;
}

TEST_F(RegistryProcesses, ConcurrentWritersLoseNothing) {
  constexpr DWORD kCount = 250;
  // The parent's connection is open before the fork: each child must make
  // its own.
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load");
  // This write makes sure that the registry is in use before the fork. It stores parent-0 = 0,
  // which the full run below writes again with the same data, so the final count does not change.
  ASSERT_EQ(write_values(u"parent-", 1), 0);

  std::vector<pid_t> children;
  for (char16_t c : {u'a', u'b', u'c'}) {
    std::u16string prefix = u"child-";
    prefix += c;
    prefix += u'-';
    // The prefix is captured by value and differs for each child, so no two writers touch the same
    // name and a missing value can only be a lost write.
    children.push_back(spawn([prefix] { return write_values(prefix, kCount); }));
  }
  // Two threads of this process write beside the children.
  int thread_failures = 0;
  std::thread other([&] { thread_failures = write_values(u"thread-", kCount); });
  // The main thread writes while the other thread and the three children are still at work;
  // waiting for them first would remove the contention under test.
  EXPECT_EQ(write_values(u"parent-", kCount), 0);
  // The join must come before thread_failures is read, as the other thread assigns it without a
  // lock.
  other.join();
  EXPECT_EQ(thread_failures, 0);
  // Once the children have been waited for, nobody writes any more, so the counts below are final.
  for (pid_t child : children) EXPECT_EQ(wait_for(child), 0);

  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Five writers (three children, the thread and the main thread) store 250 names each, which
  // makes 1250 values.
  EXPECT_EQ(values, 5 * kCount);
  for (const char16_t* name : {u"child-a-0", u"child-b-249", u"child-c-123", u"parent-249", u"thread-7"}) {
    auto stored = query(key, name);
    EXPECT_EQ(stored.err, ERROR_SUCCESS);
    EXPECT_EQ(stored.data.size(), 4u);
  }
  DWORD sum = 0;
  for (DWORD i = 0;; ++i) {
    WCHAR name[64];
    // length and size are overwritten by the call with what it found, so they must start from the
    // full capacity in each round.
    DWORD length = 64, value = 0, size = 4;
    // Any result other than 0 ends the loop, an error as well as the end of the list. An early
    // stop on an error leaves values out of the sum, so the check below notices it.
    if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size)) break;
    sum += value;
  }
  // Each writer stores 0 to 249, which add up to 250 * 249 / 2 = 31125; five writers give 155625.
  // The sum shows wrong data that the count of names would miss.
  EXPECT_EQ(sum, 5 * (kCount * (kCount - 1) / 2));
}

TEST_F(RegistryProcesses, ForkWhileAnotherThreadWrites) {
  // A child forked while a thread of the parent is inside a call must find
  // the registry usable, neither locked for ever nor mid-transaction.
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Fork");
  // Atomic because the writer thread reads it while the main thread sets it.
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (DWORD i = 0; !stop; ++i) {
      RegSetValueExW(key, u"busy", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
      std::this_thread::sleep_for(std::chrono::microseconds(300));  // lets the children's writes in
    }
  });
  for (int i = 0; i < 20; ++i) {
    pid_t child = spawn([] {
      // SIGALRM ends a child that hangs on a lock after five seconds. wait_for then returns 142,
      // so a deadlock becomes a failed check and not a test that never ends.
      alarm(5);
      const DWORD v = 1;
      // The value goes straight to the hive's predefined handle, so the child needs nothing opened
      // by the parent.
      return static_cast<int>(RegSetValueExW(HKEY_LOCAL_MACHINE, u"forked", 0, REG_DWORD,
                                             reinterpret_cast<const BYTE*>(&v), 4));
    });
    const int status = wait_for(child);
    EXPECT_EQ(status, 0) << "child " << i;
    // Stops at the first failure; otherwise twenty hanging children could take 100 seconds.
    if (status != 0) break;
  }
  // The flag must be set before the join, or the writer's loop would not end. The break above also
  // leads here, so the thread is joined after a failure too.
  stop = true;
  writer.join();
}

TEST_F(RegistryProcesses, ReadersNeverSeeAHalfWrittenValue) {
  constexpr size_t kSize = 256 * 1024;
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Big");
  std::vector<BYTE> a(kSize, 'A');
  // A whole value is stored before the writer starts, so the reader may treat a failed query as an
  // error from its first round on.
  ASSERT_EQ(RegSetValueExW(key, u"blob", 0, REG_BINARY, a.data(), kSize), ERROR_SUCCESS);

  pid_t writer = spawn([] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Big", 0, KEY_SET_VALUE, &k)) return 1;
    // Even rounds write 131072 bytes of 'B', odd rounds 262144 bytes of 'A'. The last round, 149,
    // is odd and leaves the same contents as the value stored before the fork.
    for (int i = 0; i < 150; ++i) {
      // Alternating contents and sizes: any mix of two writes shows.
      std::vector<BYTE> data(i % 2 ? kSize : kSize / 2, i % 2 ? 'A' : 'B');
      if (RegSetValueExW(k, u"blob", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size()))) return 2;
    }
    return 0;
  });
  int reads = 0, torn = 0, failed = 0;
  std::vector<BYTE> buffer(kSize);
  for (;;) {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. The state is taken before the read, so
    // one more read follows the writer's end and covers its final value.
    bool done = waitpid(writer, &status, WNOHANG) == writer;
    // The call replaces size with the length it found. Without this reset, a 'B' read of half the
    // size would make the next 'A' read fail for lack of room.
    DWORD size = kSize;
    if (RegQueryValueExW(key, u"blob", nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
      ++failed;
    } else {
      ++reads;
      const BYTE first = buffer[0];
      // The first byte tells which write the value should come from, and with it the size: 'A'
      // means 262144 bytes, 'B' 131072. A wrong size or a differing byte within that size means
      // that two writes were mixed.
      const size_t expected = first == 'A' ? kSize : kSize / 2;
      if (size != expected || std::any_of(buffer.begin(), buffer.begin() + size, [&](BYTE b) { return b != first; }))
        ++torn;
    }
    if (done) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  // The read after the writer's end is counted too, so a single read would mean that nothing was
  // read while the writer ran.
  EXPECT_GT(reads, 1);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(failed, 0);
}

// Runs body in a child acting as uid; returns body's result.
int as_user(uid_t uid, const std::function<int()>& body) {
  // The group has to change first, because a process that has given up root may no longer set its
  // group. The result 100 marks a failed change of user and is apart from the step codes that the
  // bodies in this file return.
  return wait_for(spawn([&] { return setgid(uid) == 0 && setuid(uid) == 0 ? body() : 100; }));
}

TEST_F(RegistryProcesses, AWriterKilledMidWriteLeavesAWholeValue) {
  constexpr size_t kSize = 512 * 1024;
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Big");
  for (int round = 0; round < 3; ++round) {
    pid_t writer = spawn([] {
      HKEY k = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Big", 0, KEY_SET_VALUE, &k)) return 1;
      // The loop has no end of its own; the parent's SIGKILL stops it. Each write consists of one
      // repeated letter, from 'a' to 'z' and round again, so parts of two successive writes are
      // told apart.
      for (BYTE fill = 'a';; fill = fill == 'z' ? 'a' : fill + 1) {
        std::vector<BYTE> data(kSize, fill);
        RegSetValueExW(k, u"blob", 0, REG_BINARY, data.data(), kSize);
      }
    });
    // The delays are 50, 90 and 130 milliseconds, so that the kill falls at a different point of
    // the writing in each round.
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + 40 * round));
    kill(writer, SIGKILL);
    // kill only sends the signal. Waiting makes sure that the writer is gone, and its file locks
    // with it, before the value is read.
    wait_for(writer);
    auto stored = query(key, u"blob");
    if (stored.err == ERROR_FILE_NOT_FOUND) continue;  // killed before its first write
    ASSERT_EQ(stored.err, ERROR_SUCCESS);
    ASSERT_EQ(stored.data.size(), kSize);
    // Which letter is stored depends on the moment of the kill, so only its sameness over the
    // whole value is checked.
    EXPECT_TRUE(std::all_of(stored.data.begin(), stored.data.end(), [&](BYTE b) { return b == stored.data[0]; }));
  }
  // And the file is still sound for the next writer.
  const BYTE v[] = {1};
  EXPECT_EQ(RegSetValueExW(key, u"after", 0, REG_BINARY, v, 1), ERROR_SUCCESS);
}

TEST_F(RegistryProcesses, EachUserHasACurrentUserHiveOfItsOwn) {
  // Only root may take on another user's id, which as_user needs.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  HKEY mine = create(HKEY_CURRENT_USER, u"Software\\Vorn\\K72B");
  const BYTE root_mark[] = {'r', 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(mine, u"who", 0, REG_BINARY, root_mark, 4), ERROR_SUCCESS);
  HKEY machine = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B");
  ASSERT_EQ(RegSetValueExW(machine, u"shared", 0, REG_BINARY, root_mark, 4), ERROR_SUCCESS);
  // A root shared on purpose: everyone may write the database.
  for (const char* file : {"", "/registry.db", "/registry.db-wal", "/registry.db-shm"})
    chmod((root_.string() + file).c_str(), 0777);

  // The number in a failure message is the step that went wrong; 100 means that the change of user
  // failed.
  EXPECT_EQ(as_user(54321,
                    [] {
                      HKEY key = nullptr;
                      // Nothing of root's own hive shows; the machine hive does.
                      if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vorn\\K72B", 0, KEY_READ, &key) !=
                          ERROR_FILE_NOT_FOUND)
                        return 1;
                      // The expected error is the one for a missing value. A file this user could
                      // not read would give a different error, so this also shows that the
                      // database opens.
                      if (query(HKEY_LOCAL_MACHINE, u"nothing").err != ERROR_FILE_NOT_FOUND) return 2;
                      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", 0, KEY_READ, &key)) return 3;
                      if (query(key, u"shared").err != ERROR_SUCCESS) return 4;
                      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vorn\\K72B", 0, nullptr, 0, KEY_ALL_ACCESS,
                                          nullptr, &key, nullptr))
                        return 5;
                      const BYTE mark[] = {'u', 0, 0, 0};
                      if (RegSetValueExW(key, u"who", 0, REG_BINARY, mark, 4)) return 6;
                      return query(key, u"who").data == std::vector<BYTE>(mark, mark + 4) ? 0 : 7;
                    }),
            0);
  // The other user has just written 'u' to the same path and name under its own HKEY_CURRENT_USER;
  // root must still find its own 'r'.
  EXPECT_EQ(query(mine, u"who").data, std::vector<BYTE>(root_mark, root_mark + 4));

  // A user who may only read the file reads, and every write is refused.
  for (const char* file : {"/registry.db", "/registry.db-wal"}) chmod((root_.string() + file).c_str(), 0644);
  // Only the database and its log have lost write permission for others. The directory and the
  // -shm file keep the 0777 set above.
  EXPECT_EQ(as_user(54322,
                    [] {
                      HKEY key = nullptr;
                      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", 0, KEY_READ, &key)) return 1;
                      if (query(key, u"shared").err != ERROR_SUCCESS) return 2;
                      const BYTE mark[] = {'x'};
                      if (RegSetValueExW(key, u"shared", 0, REG_BINARY, mark, 1) != ERROR_ACCESS_DENIED) return 3;
                      if (RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE") != ERROR_ACCESS_DENIED) return 4;
                      // With the file at 0777, user 54321 could create keys in its own hive. The
                      // same kind of call fails here because the file itself may not be written.
                      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                          nullptr) != ERROR_ACCESS_DENIED)
                        return 5;  // even in the user's own hive
                      return 0;
                    }),
            0);
  EXPECT_EQ(query(machine, u"shared").data, std::vector<BYTE>(root_mark, root_mark + 4));
}

TEST_F(RegistryProcesses, OnlyAdministratorsChangeTheMachineHives) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  HKEY machine = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST");
  // The key must exist, or the later attempt to delete it could fail because it is missing and not
  // because it is refused.
  create(HKEY_CURRENT_CONFIG, u"System");
  // Everyone may write the file: the refusals below are the registry's own.
  for (const char* file : {"", "/registry.db", "/registry.db-wal", "/registry.db-shm"})
    chmod((root_.string() + file).c_str(), 0777);

  // Returns 0 when reading works and each kind of change is refused, or else the number of the
  // first step that went differently. It runs for two users below, so it must leave the registry
  // as it found it.
  auto refused = [] {
    const DWORD v = 1;
    const auto* data = reinterpret_cast<const BYTE*>(&v);
    const char16_t* path = u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key)) return 1;  // reading is for all
    if (RegSetValueExW(key, u"v", 0, REG_DWORD, data, 4) != ERROR_ACCESS_DENIED) return 2;
    // Here the open itself is refused: asking for write access fails at once, not at the first
    // write.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key) != ERROR_ACCESS_DENIED) return 3;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST\\CD", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_ACCESS_DENIED)
      return 4;
    if (RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_DWORD, data, 4) != ERROR_ACCESS_DENIED) return 5;
    if (RegSetValueExW(HKEY_CURRENT_CONFIG, u"v", 0, REG_DWORD, data, 4) != ERROR_ACCESS_DENIED) return 6;
    // In the first run MEDIALIST has no subkeys, so the refusal is not the one that DeleteKey
    // gives for a key that still has some.
    if (RegDeleteKeyW(HKEY_LOCAL_MACHINE, path) != ERROR_ACCESS_DENIED) return 7;
    if (RegDeleteTreeW(HKEY_CURRENT_CONFIG, u"System") != ERROR_ACCESS_DENIED) return 8;
    // The legacy open asks for the most allowed: here, reading.
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, path, &key)) return 9;
    // A missing value, and not a denied access, shows that the handle from the legacy open may
    // read.
    if (query(key, u"nothing").err != ERROR_FILE_NOT_FOUND) return 10;
    if (RegSetValueExW(key, u"v", 0, REG_DWORD, data, 4) != ERROR_ACCESS_DENIED) return 11;
    return 0;
  };
  // There is no list of administrators yet, so this run shows the default for an ordinary user.
  EXPECT_EQ(as_user(54321, refused), 0);

  auto allowed = [] {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B\\VORN_DRALO_UI\\MEDIALIST\\CD", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr))
      return 1;
    const DWORD v = 1890;
    return RegSetValueExW(key, u"OutsideDiameter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) ? 2 : 0;
  };
  // Listed by name or uid as an administrator of the root.
  regtest::write_file(root_ / "admins", regtest::bytes("# administrators\n  someone\n54321\n"));
  EXPECT_EQ(as_user(54321, allowed), 0);
  // A list that names others gives this user nothing. The refusals must hold although the
  // administrator has since added the CD key.
  EXPECT_EQ(as_user(54322, refused), 0);
  HKEY cd = nullptr;
  ASSERT_EQ(open(machine, u"CD", KEY_READ, cd), ERROR_SUCCESS);
  // 1890 is 0x0762, stored with its low byte first: 0x62, 0x07, 0, 0.
  EXPECT_EQ(query(cd, u"OutsideDiameter").data, (std::vector<BYTE>{0x62, 0x07, 0, 0}));
}

// Makes an SQLite file at path with the given statements.
void make_sqlite(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Closing before the registry looks at the file leaves no lock or connection of this helper
  // behind.
  sqlite3_close(db);
}

// Every call on a file that is not a sound registry fails with
// ERROR_REGISTRY_CORRUPT and leaves the file as it was.
void expect_refused(const std::filesystem::path& file) {
  // The whole contents are kept for the comparison after the calls, as an error code alone would
  // not show that a call wrote something first.
  const auto before = regtest::read_file(file);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_REGISTRY_CORRUPT);
  const DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
            ERROR_REGISTRY_CORRUPT);
  // The current user's hive is refused as well, since it lies in the same file as the machine's.
  EXPECT_EQ(query(HKEY_CURRENT_USER, u"x").err, ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_REGISTRY_CORRUPT);
  EXPECT_EQ(regtest::read_file(file), before) << "the file was changed";
  // SQLite keeps a rollback journal under this name while it changes a file; one left here would
  // show that a write had been started.
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

TEST_F(RegistryProcesses, ForeignAndGarbageFilesAreRefusedUntouched) {
  const auto file = root_ / "registry.db";
  // The fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(72);
  std::vector<BYTE> noise(8192);
  for (BYTE& b : noise) b = static_cast<BYTE>(random());
  std::vector<BYTE> magic = noise;  // the header of an SQLite file, then noise
  // The text has 15 characters, and its terminating zero is the 16th byte of the signature that
  // SQLite files begin with.
  std::memcpy(magic.data(), "SQLite format 3", 16);

  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"random bytes", [&] { regtest::write_file(file, noise); }},
      {"text", [&] { regtest::write_file(file, regtest::bytes("[Registry]\nnot a database\n")); }},
      {"SQLite header then noise", [&] { regtest::write_file(file, magic); }},
      {"another program's database",
       [&] { make_sqlite(file, "CREATE TABLE keys(id, name); INSERT INTO keys VALUES(1, 'x');"); }},
      {"marked by another program", [&] { make_sqlite(file, "PRAGMA application_id = 305419896;"); }},
      {"a later schema of ours",
       [&] { make_sqlite(file, "PRAGMA application_id = 1261908562; PRAGMA user_version = 2; CREATE TABLE t(x);"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file of the previous case must go first: SQLite would open it and add its statements to
    // it instead of starting a new database.
    std::filesystem::remove(file);
    c.make();
    expect_refused(file);
  }
}

TEST_F(RegistryProcesses, DamagedRegistryGivesAnErrorAndStaysAsItWas) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B");
  std::vector<BYTE> blob(1500, 0x5a);
  for (int i = 0; i < 200; ++i) {
    std::u16string name = u"v";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    // 200 values of 1500 bytes make 300000 bytes, about 73 blocks of 4096, well over the 40 that
    // the damage below counts on.
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, blob.data(), 1500), ERROR_SUCCESS);
  }
  // Moving to another root closes the database, which folds its log in.
  const auto file = root_ / "registry.db";
  const std::string elsewhere = root_.string() + "/elsewhere";
  std::filesystem::create_directory(elsewhere);
  setenv("K72_ROOT", elsewhere.c_str(), 1);
  // The new root is taken up by this call, not by setenv. Its database is empty, so the value is
  // not found.
  ASSERT_EQ(query(HKEY_LOCAL_MACHINE, u"x").err, ERROR_FILE_NOT_FOUND);
  // SQLite removes the log when the last connection closes cleanly. With the log gone, the
  // database file alone holds the data, and damage to it cannot be hidden by newer pages in the
  // log.
  ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal"));

  auto data = regtest::read_file(file);
  ASSERT_GT(data.size(), 40u * 4096);
  // The first eight blocks of 4096 bytes and the last one stay whole. The header is kept, so the
  // file still looks like a database and the damage lies in its contents.
  std::fill(data.begin() + 8 * 4096, data.end() - 4096, 0xee);
  regtest::write_file(file, data);
  setenv("K72_ROOT", root_.c_str(), 1);

  LONG err = ERROR_SUCCESS;
  HKEY reopened = nullptr;
  err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", 0, KEY_READ, &reopened);
  // The damage may show at the open or only while values are read, so either is accepted. Reaching
  // the end of the list gives ERROR_NO_MORE_ITEMS and fails the check below.
  for (DWORD i = 0; err == ERROR_SUCCESS; ++i) {
    WCHAR name[64];
    DWORD length = 64, size = 0;
    err = RegEnumValueW(reopened, i, name, &length, nullptr, nullptr, nullptr, &size);
  }
  EXPECT_EQ(err, ERROR_REGISTRY_CORRUPT);
  if (reopened) RegCloseKey(reopened);
  setenv("K72_ROOT", elsewhere.c_str(), 1);  // closes the damaged file
  ASSERT_EQ(query(HKEY_LOCAL_MACHINE, u"x").err, ERROR_FILE_NOT_FOUND);
  // The comparison is with the damaged image, so an attempted repair would fail the test too.
  EXPECT_EQ(regtest::read_file(file), data);
}

TEST_F(RegistryProcesses, ARegistryDeletedUnderARunningProcessStartsAfresh) {
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn");
  const DWORD v = 1;
  ASSERT_EQ(RegSetValueExW(key, u"old", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  // An open file lives on after its name is removed, so this process could go on using the deleted
  // database unnoticed. The log and the -shm file go with it, as they belong to that database.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(root_.string() + "/registry.db" + suffix);

  // Writes go to the new file, where others will look, not to the old one.
  EXPECT_EQ(query(key, u"old").err, ERROR_KEY_DELETED);
  HKEY fresh = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn");
  EXPECT_EQ(query(fresh, u"old").err, ERROR_FILE_NOT_FOUND);
  // This value gives the old handle something to find: a handle matched by its row alone would
  // return it below.
  ASSERT_EQ(RegSetValueExW(fresh, u"new", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(root_ / "registry.db"));
  // The old handle's row id now exists again in the new file; it still
  // names the deleted key.
  EXPECT_EQ(query(key, u"new").err, ERROR_KEY_DELETED);
}

TEST_F(RegistryProcesses, FirstUseCreatesTheRootAndAMarkedDatabase) {
  // Two levels of directories are missing, so creating only the last one would not be enough.
  const auto nested = root_ / "not" / "yet";
  setenv("K72_ROOT", nested.c_str(), 1);
  HKEY key = create(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  ASSERT_NE(key, nullptr);
  sqlite3* db = nullptr;
  // Opened read-only and without the create flag, so a database that the registry did not make is
  // an error here and not a new empty file.
  ASSERT_EQ(sqlite3_open_v2((nested / "registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  // This is 1261908562, the number that the later-schema case above sets in decimal; the two must
  // stay equal for that case to test the schema version.
  EXPECT_EQ(sqlite3_column_int(st, 0), 0x4B373252);
  sqlite3_finalize(st);
  // WAL mode is recorded in the file, so this separate connection sees the mode that the registry
  // chose.
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  // The text compared above belongs to the statement and is gone after this call. The statement
  // must also be finalized before the close, which would otherwise fail as busy.
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace
