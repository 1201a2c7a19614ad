// k72ctl reg, driven through its command line against a private root.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "registry_test_support.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that k72ctl runs
// with the environment of the test process.
extern char** environ;

namespace {

// The status is the exit code, or -1 when the program could not be started or did not exit
// normally.
struct Result {
  int status;
  std::string out;
  std::string err;
};

class K72ctlReg : public regtest::KeysFixture {
 protected:
  // Runs k72ctl to its end and returns what it printed. Output goes to files rather than pipes, so
  // the child cannot block on a full pipe while the test sits in waitpid. Each run truncates both
  // files, so no text carries over from the one before.
  Result run(std::vector<std::string> args) {
    const char* build = std::getenv("K72_BUILD_DIR");
    // ADD_FAILURE records the failure but does not return, so the next line still needs a fallback
    // for the null pointer.
    if (!build) ADD_FAILURE() << "K72_BUILD_DIR is not set";
    const std::string program = std::string(build ? build : ".") + "/bin/k72ctl";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn. The program name is therefore inserted first.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = (root_ / "stdout").string(), err = (root_ / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns its error number directly and does not search PATH, so the program is
    // given by its path.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {-1, "", "cannot start " + program};
    int status = 0;
    waitpid(pid, &status, 0);
    auto text = [](const std::string& file) {
      auto data = regtest::read_file(file);
      return std::string(data.begin(), data.end());
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
  }
};

// Each value is set and read back by separate runs of the command, so it must have reached the
// stored registry. Numbers come back in unsigned decimal: 0x7b as 123, and -1 as 4294967295, its
// 32-bit pattern. Binary data may be spaced or split by colons but prints as plain lower-case hex.
TEST_F(K72ctlReg, SetThenGetEveryType) {
  struct Case {
    std::vector<std::string> set;  // TYPE DATA...
    std::string printed;
  } cases[] = {
      {{"dword", "1890"}, "1890\n"},
      {{"dword", "0x7b"}, "123\n"},
      {{"dword", "-1"}, "4294967295\n"},
      {{"dword", "4294967295"}, "4294967295\n"},
      {{"sz", "20070417B00"}, "20070417B00\n"},
      {{"sz", ""}, "\n"},
      {{"expand_sz", "%ProgramFiles%\\Vorn"}, "%ProgramFiles%\\Vorn\n"},
      {{"binary", "00ff10"}, "00ff10\n"},
      {{"binary", "00 FF:10"}, "00ff10\n"},
      {{"binary", ""}, "\n"},
      {{"multi_sz", "one", "two, three"}, "one\ntwo, three\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Values are named by their place in the table. The checks after the loop rely on this: v4 is
    // the first sz case and v10 the multi_sz one, so a case inserted earlier shifts both.
    const std::string name = "v" + std::to_string(n++);
    SCOPED_TRACE(name + " " + c.set[0]);
    std::vector<std::string> args = {"reg", "set", "HKLM\\SOFTWARE\\Vorn\\K72B", name};
    args.insert(args.end(), c.set.begin(), c.set.end());
    Result set = run(args);
    ASSERT_EQ(set.status, 0) << set.err;
    // Reads through the long hive name and a lower-case path, which must lead to the same key.
    Result get = run({"reg", "get", "HKEY_LOCAL_MACHINE\\software\\vorn\\k72b", name});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, c.printed);
  }
  // What the command wrote is what a program reads: a terminated UTF-16 string.
  HKEY key = nullptr;
  ASSERT_EQ(open(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vorn\\K72B", KEY_READ, key), ERROR_SUCCESS);
  auto stored = regtest::query(key, u"v4");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
  // 11 characters and the terminator. The length is given because the string would otherwise end
  // before the first null.
  EXPECT_EQ(stored.data, regtest::utf16le(std::u16string(u"20070417B00\0", 12)));
  stored = regtest::query(key, u"v10");
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_MULTI_SZ));
  // 3 + 1 for "one", 10 + 1 for "two, three" and 1 for the null that closes the list make 16.
  EXPECT_EQ(stored.data, regtest::utf16le(std::u16string(u"one\0two, three\0\0", 16)));
}

TEST_F(K72ctlReg, ListAndDelete) {
  // An empty value name stands for the key's default value. K72B is never set itself; it comes
  // into being as the parent of Deep.
  for (auto args : std::vector<std::vector<std::string>>{
           {"HKCU\\Software\\Vorn", "", "sz", "default text"},
           {"HKCU\\Software\\Vorn", "Ribbon", "dword", "3"},
           {"HKCU\\Software\\Vorn\\K72C", "x", "binary", "01"},
           {"HKCU\\Software\\Vorn\\K72B\\Deep", "x", "multi_sz", "a", "b"},
       }) {
    args.insert(args.begin(), {"reg", "set"});
    ASSERT_EQ(run(args).status, 0);
  }
  Result list = run({"reg", "list", "HKEY_CURRENT_USER\\Software\\Vorn"});
  EXPECT_EQ(list.status, 0) << list.err;
  // Subkeys come before values, and K72B precedes K72C although it was created later.
  EXPECT_EQ(list.out,
            "key\tK72B\n"
            "key\tK72C\n"
            "value\t(default)\tsz\tdefault text\n"
            "value\tRibbon\tdword\t3\n");
  // A listing joins the strings of a multi_sz with commas to keep one line per value, where get
  // prints one string per line.
  EXPECT_EQ(run({"reg", "list", "HKCU\\Software\\Vorn\\K72B\\Deep"}).out, "value\tx\tmulti_sz\ta,b\n");
  // The hives are apart.
  EXPECT_NE(run({"reg", "list", "HKLM\\Software\\Vorn"}).status, 0);
  EXPECT_NE(run({"reg", "list", "HKCC\\Software\\Vorn"}).status, 0);

  // The value was set as "Ribbon", so deleting it as "ribbon" shows that value names ignore case.
  EXPECT_EQ(run({"reg", "delete", "HKCU\\Software\\Vorn", "ribbon"}).status, 0);
  EXPECT_NE(run({"reg", "get", "HKCU\\Software\\Vorn", "Ribbon"}).status, 0);
  EXPECT_EQ(run({"reg", "get", "HKCU\\Software\\Vorn"}).out, "default text\n");
  // Without a value name the whole key is deleted, here along with Deep.
  EXPECT_EQ(run({"reg", "delete", "HKCU\\Software\\Vorn\\K72B"}).status, 0) << "a key goes with its subkeys";
  EXPECT_EQ(run({"reg", "list", "HKCU\\Software\\Vorn"}).out,
            "key\tK72C\n"
            "value\t(default)\tsz\tdefault text\n");
}

TEST_F(K72ctlReg, BadCommandLinesFailWithOneLine) {
  // Gives the failing set commands below an existing value they could spoil; it is read again
  // after the loop.
  ASSERT_EQ(run({"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "dword", "1"}).status, 0);
  // The dword limits are tested one step outside: 4294967296 is 2^32 and -2147483649 is one below
  // -2^31. Of the binary cases, "0g" has a digit that is not hex and "abc" an odd number of
  // digits.
  const std::vector<std::vector<std::string>> cases = {
      {"reg"},
      {"reg", "get", "HKEY_NOWHERE\\SOFTWARE"},
      {"reg", "get", "HKLM\\SOFTWARE\\Missing", "v"},
      {"reg", "get", "HKLM\\SOFTWARE\\Vorn", "missing"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "dword", "12x"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "dword", "4294967296"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "dword", "-2147483649"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "binary", "0g"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "binary", "abc"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "qword", "1"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "dword"},
      {"reg", "set", "HKLM\\SOFTWARE\\Vorn", "v", "sz", "a", "b"},
      {"reg", "delete", "HKLM"},
      {"reg", "delete", "HKLM\\SOFTWARE\\Vorn", "missing"},
      {"reg", "frobnicate", "HKLM\\SOFTWARE"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    Result r = run(args);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Must stop the test on empty text: size() - 1 would wrap to npos, which is also what find
    // returns, and the check below would pass.
    ASSERT_FALSE(r.err.empty());
    // The first newline has to be the last character, so the message is exactly one terminated
    // line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_EQ(run({"reg", "get", "HKLM\\SOFTWARE\\Vorn", "v"}).out, "1\n") << "nothing was changed";

  // Asked for, the help is a success and goes to standard output, unlike the errors above.
  Result help = run({"reg", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("multi_sz"), std::string::npos);
}

TEST_F(K72ctlReg, DamagedDatabaseIsReportedAndKept) {
  const auto file = root_ / "registry.db";
  const auto garbage = regtest::bytes(std::string(5000, '\x7f'));
  regtest::write_file(file, garbage);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"reg", "get", "HKLM\\SOFTWARE", "v"},
           {"reg", "set", "HKLM\\SOFTWARE", "v", "dword", "1"},
           {"reg", "delete", "HKLM\\SOFTWARE"},
       }) {
    Result r = run(args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // Compared byte for byte after a read, a write and a delete: none of them may repair, replace or
  // empty a database it cannot read.
  EXPECT_EQ(regtest::read_file(file), garbage);
}

}  // namespace
