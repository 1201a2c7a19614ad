// Serial ports: "COMn" opens the terminal device the root's com-ports file
// names for it, and the port state is the terminal's termios.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "win/windows.h"

namespace {

namespace fs = std::filesystem;

// Checks serial port opening, state and data transfer against a pseudo terminal, so no hardware is
// needed. Each test gets a root folder named by process id and a com-ports file that maps COM1 to
// the terminal's slave side, COM3 to a plain file and COM4 to a relative path. The tests open
// ports through the Win32 calls, while the master descriptor plays the device at the other end of
// the line. K72_ROOT has to be set before the first open so that the ports are looked up in this
// folder.
struct CommTest : ::testing::Test {
  fs::path root;
  int master = -1;
  std::string slave;
  void SetUp() override {
    root = fs::temp_directory_path() / ("k72-comm-" + std::to_string(::getpid()));
    fs::create_directories(root);
    setenv("K72_ROOT", root.c_str(), 1);
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after both grantpt and unlockpt have succeeded.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    slave = ::ptsname(master);
    std::ofstream(root / "com-ports") << "# serial ports\n\ncom1: " << slave << "\nCOM3 " << (root / "plain").string()
                                       << "\nCOM4 relative/tty\n";
    std::ofstream(root / "plain") << "x";
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    fs::remove_all(root);
  }
  HANDLE open(const char16_t* name, DWORD disposition = OPEN_EXISTING) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
  }
};

TEST_F(CommTest, ConfiguredPortOpensItsTerminalAndTakesTheState) {
  for (const char16_t* name : {u"COM1:", u"com1", u"\\\\.\\COM1"}) {
    HANDLE port = open(name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = CBR_19200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, 19200u);
    EXPECT_EQ(back.ByteSize, 8);
    EXPECT_EQ(back.Parity, NOPARITY);
    EXPECT_EQ(back.StopBits, ONESTOPBIT);
    // Binary: every byte value crosses unchanged.
    const unsigned char bytes[] = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0xFF, 0x03};
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(port, bytes, sizeof(bytes), &done, nullptr));
    EXPECT_EQ(done, sizeof(bytes));
    unsigned char got[16] = {};
    size_t have = 0;
    // A read may return only part of the data, so the pieces are gathered until all eight bytes
    // are there, with at most 100 reads.
    for (int i = 0; i < 100 && have < sizeof(bytes); ++i) {
      ssize_t n = ::read(master, got + have, sizeof(got) - have);
      if (n > 0) have += size_t(n);
    }
    ASSERT_EQ(have, sizeof(bytes));
    // Built from pointer pairs, so the leading zero byte does not end the comparison.
    EXPECT_EQ(std::string(got, got + have), std::string(bytes, bytes + sizeof(bytes)));
    CloseHandle(port);
  }
}

TEST_F(CommTest, PortsThatAreNotTerminalsOrNotConfiguredAreRefused) {
  struct Case {
    const char16_t* name;
    DWORD error;
  } cases[] = {{u"COM2:", ERROR_FILE_NOT_FOUND},   // not in the file
               {u"COM3", ERROR_FILE_NOT_FOUND},    // a plain file
               {u"COM4", ERROR_FILE_NOT_FOUND}};   // a relative device path
  for (const Case& c : cases) {
    EXPECT_EQ(open(c.name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The port is configured and would open with OPEN_EXISTING; here the disposition alone is the
  // reason for refusal.
  EXPECT_EQ(open(u"COM1:", CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Names that only look like ports are ordinary files below the root.
  for (const char16_t* name : {u"COM0", u"COM1x", u"COM", u"COM1234"}) {
    HANDLE h = open(name);
    // name + 4 stays within even the shortest name, as COM and its terminator make four units.
    // COM1234 is shown as COM1.
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << std::string(name, name + 4);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  // With the list gone, COM1 must stop opening, so its contents may not be remembered from earlier
  // opens.
  fs::remove(root / "com-ports");
  EXPECT_EQ(open(u"COM1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(CommTest, StateOfOtherHandlesAndBadStates) {
  HANDLE file = CreateFileW((root / "plain").u16string().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DCB dcb{};
  EXPECT_FALSE(GetCommState(file, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  CloseHandle(file);
  EXPECT_FALSE(GetCommState(reinterpret_cast<HANDLE>(0x7777), &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE port = open(u"COM1");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(GetCommState(port, &dcb));
  using Change = void (*)(DCB&);
  const Change changes[] = {[](DCB& d) { d.BaudRate = 12345; }, [](DCB& d) { d.ByteSize = 9; },
                            [](DCB& d) { d.Parity = 4; }, [](DCB& d) { d.StopBits = 1; }};
  for (Change bad : changes) {
    // Starts from values the first test shows to be accepted, so the one changed field is the only
    // cause of the refusal. The StopBits case sets the number 1, which is not the value of
    // ONESTOPBIT.
    DCB b = dcb;
    b.BaudRate = CBR_19200;
    b.ByteSize = 8;
    b.Parity = NOPARITY;
    b.StopBits = ONESTOPBIT;
    bad(b);
    EXPECT_FALSE(SetCommState(port, &b));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  CloseHandle(port);
}

}  // namespace
