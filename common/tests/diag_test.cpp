// Start-up, trace and operation log of the graphics driver's variant.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <regex>
#include <string>

#include "common_test_support.h"
#include "k72/modules.h"
#include "oplog.h"
#include "trace.h"
#include "von.h"

namespace {

using commontest::host;
using commontest::read_file;
using commontest::TraceReceiver;
using commontest::utf16le;
using commontest::write_file;

// Checks what VON_Init, the trace sender and the log writers do together, on a temporary root.
// SetUp runs VON_Init, which fills globals such as logdir, the OS flags and the session pointers,
// so a test that changes its surroundings runs VON_Init again. Trace tests open a TraceReceiver,
// point tracing at its port and read the packets back; log tests write lines and read the file's
// bytes. The globals and the module table outlive a test, so what it alters must be put back or
// set anew.
class Diag : public commontest::TempRoot {
 protected:
  void SetUp() override {
    TempRoot::SetUp();
    // VON_Init takes the OS version from this variable, so one inherited from the shell must not
    // decide the flags.
    unsetenv("K72_OS_VERSION");
    VON_Init();
  }
  void TearDown() override {
    // netdebug is a global: a test that switched tracing on would otherwise leave it on for the
    // next.
    netdebug = 0;
    trace_stop();
    TempRoot::TearDown();
  }
  // Turns tracing on towards a loopback port, as the machine key sets it.
  void trace_to(uint16_t port) {
    // Both values must be in place before trace_start reads them. The port alone does not switch
    // tracing on.
    commontest::set_machine_dword(u"netdebug", 1);
    commontest::set_machine_dword(u"netdebugPort", port);
    trace_start();
  }
};

TEST_F(Diag, OsFlagsFollowTheVersion) {
  struct Case {
    const char* version;
    int xp;
    // The XP flag is not a plain "at least" comparison: 4.0 and 5.1 expect it set, while 5.0
    // between them expects it clear.
    int vista;
  } cases[] = {{"3.51", 0, 0}, {"4.0", 1, 0}, {"5.0", 0, 0}, {"5.1", 1, 0}, {"5.2", 1, 0}, {"6.0", 1, 1}, {"6.1", 1, 1}};
  for (const Case& c : cases) {
    setenv("K72_OS_VERSION", c.version, 1);
    // The flags change only when VON_Init runs, so each version needs its own call.
    VON_Init();
    EXPECT_EQ(f_OsIsXpOrLater, c.xp) << c.version;
    EXPECT_EQ(f_OsIsVistaOrLater, c.vista) << c.version;
  }
  unsetenv("K72_OS_VERSION");
}

TEST_F(Diag, StartUpMakesTheLogDirectoryAndPackagePaths) {
  std::u16string log(logdir);
  ASSERT_TRUE(log.ends_with(u"\\Vorn\\K-72\\"));
  EXPECT_TRUE(std::filesystem::is_directory(host(logdir)));
  EXPECT_TRUE(std::u16string(colorDirK72B).ends_with(u"\\Vorn\\K-72B Color Package\\"));
  EXPECT_TRUE(std::u16string(colorDirK72C).ends_with(u"\\Vorn\\K-72C Color Package\\"));
  // The package folders live below the program files folder.
  WCHAR programFiles[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles), S_OK);
  EXPECT_TRUE(std::u16string(colorDirK72B).starts_with(programFiles));
  // A second start finds the folders there and keeps the same paths.
  VON_Init();
  EXPECT_EQ(std::u16string(logdir), log);
}

// Without the windowing layer the failure is reported by the log line (which
// cannot be written either) and the trace.
TEST_F(Diag, LogDirectoryFailureIsReported) {
  TraceReceiver receiver;
  trace_to(receiver.port());
  WCHAR data[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, data), S_OK);
  // SetUp has already created the folders. Removing the tree and putting a plain file at its root
  // makes creating a folder below it fail.
  std::filesystem::remove_all(host(data));
  write_file(host(data), "not a folder");
  VON_Init();
  // The path is still filled in when the folder cannot be made.
  EXPECT_TRUE(std::u16string(logdir).ends_with(u"\\Vorn\\K-72\\"));
  std::u16string texts;
  std::string packet;
  while (receiver.next(&packet, 500)) texts += commontest::packet_text(packet) + u"\n";
  EXPECT_NE(texts.find(u"cannot open logfile. GLE: "), std::u16string::npos) << texts.size();
  // Packets are joined with a newline each, so the newline after Vorn shows that this packet ends
  // there: it names the first folder that failed, not the full log path.
  EXPECT_NE(texts.find(std::u16string(data) + u"\\Vorn\n"), std::u16string::npos);
}

DWORD WINAPI fake_console_session() { return 7; }

TEST_F(Diag, SessionServicesAreFoundByName) {
  // The functions must be registered before VON_Init, which looks them up. A null entry leaves its
  // pointer null.
  k72::register_module_function("kernel32.dll", "WTSGetActiveConsoleSessionId", &fake_console_session);
  k72::register_module_function("WtsApi32.dll", "WTSQueryUserToken", static_cast<k72::ModuleFunction>(nullptr));
  VON_Init();
  ASSERT_NE(pWTSGetActiveConsoleSessionId, nullptr);
  EXPECT_EQ(pWTSGetActiveConsoleSessionId(), 7u);
  EXPECT_EQ(pWTSQueryUserToken, nullptr);
  // The module table outlives this test, so the fake is taken out before the next VON_Init can
  // find it.
  k72::register_module_function("kernel32.dll", "WTSGetActiveConsoleSessionId",
                                static_cast<k72::ModuleFunction>(nullptr));
}

TEST_F(Diag, TracePacketCarriesTagAndCutText) {
  TraceReceiver receiver;
  trace_to(receiver.port());
  ASSERT_EQ(netdebug, 1u);
  ASSERT_EQ(netdebugAddr, 0x7F000001u);  // loopback unless the machine key names another

  std::string text(300, 'a');
  // A repeating alphabet, unlike a run of one letter, shows text that was shifted or cut at the
  // wrong place.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  trace_text(text.c_str());
  std::string packet;
  ASSERT_TRUE(receiver.next(&packet));
  ASSERT_EQ(packet.size(), 512u);
  // The length 8 is given because the literal holds NULs, at which a plain C string would stop.
  EXPECT_EQ(packet.substr(0, 8), std::string("DR\0\0\0\0\0\0", 8));
  std::u16string got = commontest::packet_text(packet);
  // 512 bytes less the 8 of the tag leave room for 252 UTF-16 units. 251 carry text and the last
  // stays zero, so 49 of the 300 characters are dropped.
  EXPECT_EQ(got.size(), 251u);
  EXPECT_EQ(got, std::u16string(text.begin(), text.begin() + 251));
  EXPECT_EQ(packet.find_first_not_of('\0', 8 + 2 * 251), std::string::npos);

  trace_number("copies", -3);
  ASSERT_TRUE(receiver.next(&packet));
  EXPECT_EQ(commontest::packet_text(packet), u"copies: -3");
  trace_wtext(u"\u30C6\u30B9\u30C8");
  ASSERT_TRUE(receiver.next(&packet));
  EXPECT_EQ(commontest::packet_text(packet), u"\u30C6\u30B9\u30C8");
}

TEST_F(Diag, TraceIsOffUnlessSwitchedOn) {
  TraceReceiver receiver;
  // Only the port is set here, without the netdebug value, so trace_start must leave tracing off.
  commontest::set_machine_dword(u"netdebugPort", receiver.port());
  trace_start();
  EXPECT_EQ(netdebug, 0u);
  trace_text("not sent");
  std::string packet;
  EXPECT_FALSE(receiver.next(&packet, 200));
}

TEST_F(Diag, UnreachableReceiverTurnsTracingOffAfterOneConnect) {
  uint16_t port = TraceReceiver::closed_port();
  trace_to(port);
  trace_text("first");
  // The failed connect clears netdebug, and that is what silences the later calls.
  EXPECT_EQ(netdebug, 0u);
  // A receiver that appears later hears nothing: no further connect is tried.
  TraceReceiver late(port);
  trace_text("second");
  std::string packet;
  EXPECT_FALSE(late.next(&packet, 200));
}

// Builds on Diag because the log lines need the directory that VON_Init makes in SetUp.
class OperationLog : public Diag {
 protected:
  std::filesystem::path file(DWORD serial) {
    WCHAR path[MAX_PATH];
    log_file_path(serial, path);
    return host(path);
  }
};

TEST_F(OperationLog, LinesInUtf16WithByteOrderMark) {
  log_line(12345, u'D', u"start");
  log_line_w(12345, u'D', u"pkg:", u"20070417B00");
  log_line_d(12345, u'D', u"n=", -42);
  log_line_x(12345, u'D', u"p=", 0xBEEF);
  // The bytes 0xE9 must come out as the single unit U+00E9, not as a replacement character.
  log_line_a(12345, u'D', u"a=", "\xE9t\xE9");
  std::filesystem::path path = file(12345);
  // The serial is padded with zeros to seven digits.
  EXPECT_EQ(path.filename(), "K72log_0012345.txt");
  std::string bytes = read_file(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  // Two bytes make one unit, low byte first. They go through unsigned char because a signed char
  // such as 0xE9 would spread its sign into the high byte.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  // Only one byte-order mark, at the start.
  EXPECT_EQ(text.find(u'\uFEFF'), std::u16string::npos);
  std::string narrow;
  // std::regex works here on narrow text, so U+00E9 becomes E and other non-ASCII units become a
  // question mark, which the pattern does not accept.
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : (c == 0xE9 ? 'E' : '?'));
  std::regex lines(
      "\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|start\r\n"
      "\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|pkg:20070417B00\r\n"
      "\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|n=-42\r\n"
      "\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|p=0xbeef\r\n"
      "\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|a=EtE\r\n");
  // regex_match has to cover the whole text, so an extra, missing or reordered line fails too.
  EXPECT_TRUE(std::regex_match(narrow, lines)) << narrow;
}

TEST_F(OperationLog, RestartsOnlyAboveThreeMebibytes) {
  // 3 * 1024 * 1024 bytes. A file of exactly this size is still appended to; one byte more starts
  // it afresh.
  const size_t limit = 3145728;
  struct Case {
    size_t size;
    bool restarted;
  } cases[] = {{limit, false}, {limit + 1, true}};
  for (const Case& c : cases) {
    std::string old = "\xFF\xFE" + std::string(c.size - 2, 'x');
    write_file(file(1), old);
    log_line(1, u'D', u"next");
    std::string now = read_file(file(1));
    // Skips what comes before the new line: the 2-byte mark after a restart, otherwise the whole
    // old content.
    std::string line = now.substr(c.restarted ? 2 : old.size());
    EXPECT_TRUE(line.ends_with(utf16le(u"|D|next\r\n"))) << c.size;
    if (c.restarted) {
      EXPECT_EQ(now.substr(0, 2), "\xFF\xFE") << c.size;
      // The line has 23 units, so a restarted file holds 2 + 46 = 48 bytes and nothing of the old
      // content.
      EXPECT_EQ(now.size(), 2 + utf16le(u"MM/DD-HH:MM:SS|D|next\r\n").size()) << c.size;
    } else {
      EXPECT_EQ(now.substr(0, old.size()), old) << c.size;
    }
  }
}

TEST_F(OperationLog, MissingDirectoryLosesTheLineAndTracesIt) {
  TraceReceiver receiver;
  trace_to(receiver.port());
  // log_line does not make the directory again, so the line is lost. Two packets tell of it in
  // this order: the error, then the file's path.
  std::filesystem::remove_all(host(logdir));
  log_line(5, u'D', u"lost");
  EXPECT_FALSE(std::filesystem::exists(file(5)));
  std::string packet;
  ASSERT_TRUE(receiver.next(&packet));
  EXPECT_TRUE(commontest::packet_text(packet).starts_with(u"cannot open logfile. GLE: ")) << packet.size();
  ASSERT_TRUE(receiver.next(&packet));
  EXPECT_TRUE(commontest::packet_text(packet).ends_with(u"K72log_0000005.txt"));
}

TEST_F(OperationLog, NoLogDirectoryWritesNothingInTheWorkingFolder) {
  std::filesystem::path work = std::filesystem::temp_directory_path() / ("k72-oplog-cwd-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::filesystem::path before = std::filesystem::current_path();
  // With an empty logdir a bare file name would land in the current folder, so the test moves into
  // an empty one and watches it.
  std::filesystem::current_path(work);
  WCHAR saved[MAX_PATH];
  lstrcpynW(saved, logdir, MAX_PATH);
  logdir[0] = 0;
  log_line(6, u'D', u"nowhere");
  // logdir and the working folder belong to the whole process, so both are restored before the
  // check.
  lstrcpynW(logdir, saved, MAX_PATH);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(work));
  std::filesystem::remove_all(work);
}

TEST_F(OperationLog, WritersInSeveralProcessesInterleaveWholeLines) {
  // The children are forked from this process, which must not run other
  // threads (one might hold a lock the children then need).
  size_t threads = 0;
  for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  ASSERT_EQ(threads, 1u);
  constexpr int kWriters = 4, kLines = 3000;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      WCHAR label[8] = {u'w', static_cast<WCHAR>(u'0' + w), u' ', 0};
      for (int i = 0; i < kLines; ++i) log_line_d(9, u'D', label, i);
      // _exit leaves without running the test framework's remaining code or flushing stdio buffers
      // copied from the parent.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Waiting for every child ensures that the file is complete before it is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string bytes = read_file(file(9));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::string text;  // the ASCII of the UTF-16LE lines after the mark
  // A unit with a nonzero high byte, as bytes out of step would give, becomes a question mark and
  // spoils its line's match.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i + 1] ? '?' : bytes[i]);
  const std::regex line("\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d\\|D\\|w([0-9]) (\\d+)");
  std::set<std::pair<int, int>> seen;
  size_t torn = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::smatch m;
    std::string one = text.substr(at, end - at);
    if (std::regex_match(one, m, line))
      seen.insert({std::stoi(m[1]), std::stoi(m[2])});
    else
      ++torn;
    at = end + 2;
  }
  EXPECT_EQ(torn, 0u);
  // Each (writer, line) pair counts once, so 4 * 3000 = 12000 distinct pairs mean that no line was
  // lost.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kWriters * kLines));
}

}  // namespace
