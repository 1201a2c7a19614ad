// Serial ports: "COMn" names the host terminal device that the root's
// com-ports file gives for it; the port's state is the terminal's termios.
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "files_internal.h"
#include "k72/errors.h"
#include "k72/root.h"
#include "k72/strings.h"
#include "win/winbase.h"

namespace k72 {
namespace {

// Turns a Win32 port name into a host terminal device and translates between a DCB and that
// terminal's termios. CreateFileW calls com_port_number to recognise the name, then
// com_port_device to find the device, and opens the result like an ordinary file. GetCommState and
// SetCommState later reach the same terminal through the handle's descriptor. Nothing is cached
// here: both read the current settings from the terminal, and kSpeeds and kByteSizes serve both
// directions.
constexpr unsigned kMaxComPort = 255;

struct Speed {
  DWORD baud;
  speed_t code;
};
constexpr Speed kSpeeds[] = {{110, B110},     {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                             {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
                             {115200, B115200}, {230400, B230400}};

// Data bits 5 to 8.
constexpr tcflag_t kByteSizes[] = {CS5, CS6, CS7, CS8};

bool is_ascii_upper(char16_t c, char upper) { return c == static_cast<char16_t>(upper) || c == static_cast<char16_t>(upper + 32); }

}  // namespace

unsigned com_port_number(std::u16string_view name) {
  if (name.size() > 4 && (name[0] == u'\\' || name[0] == u'/') && (name[1] == u'\\' || name[1] == u'/') &&
      name[2] == u'.' && (name[3] == u'\\' || name[3] == u'/'))
    name.remove_prefix(4);
  if (name.size() < 4 || !is_ascii_upper(name[0], 'C') || !is_ascii_upper(name[1], 'O') || !is_ascii_upper(name[2], 'M'))
    return 0;
  name.remove_prefix(3);
  if (!name.empty() && name.back() == u':') name.remove_suffix(1);
  // Three digits at most keep n below 1000, so the sum below cannot overflow.
  if (name.empty() || name.size() > 3 || name[0] == u'0') return 0;
  unsigned n = 0;
  for (char16_t c : name) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n <= kMaxComPort ? n : 0;
}

std::optional<std::filesystem::path> com_port_device(unsigned number) {
  // Lines "COMn DEVICE"; blank lines and lines starting with '#' skipped.
  std::ifstream in(root_dir() / "com-ports");
  std::string want = "COM" + std::to_string(number);
  std::optional<std::filesystem::path> device;
  for (std::string line; in && std::getline(in, line);) {
    std::istringstream words(line);
    std::string port, path;
    if (!(words >> port) || port[0] == '#') continue;
    for (char& c : port) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (!port.empty() && port.back() == ':') port.pop_back();
    // A matching line without a device is passed over; the first one that has a device wins, and
    // the path ends at the first white space.
    if (port == want && (words >> path)) {
      device = path;
      break;
    }
  }
  if (!device || !device->is_absolute()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  struct stat st{};
  // stat follows links, so a link to a character device is accepted.
  if (::stat(device->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return device;
}

}  // namespace k72

using namespace k72;

namespace {

// The terminal behind a handle and its settings: its descriptor, or -1 with
// the last error set (ERROR_INVALID_FUNCTION for a handle of no terminal).
int terminal_settings(HANDLE file, termios& t) {
  int fd = file_descriptor_of(file);
  if (fd < 0) return -1;
  if (::tcgetattr(fd, &t) != 0) {
    SetLastError(errno == ENOTTY ? ERROR_INVALID_FUNCTION : win_error_from_errno(errno));
    return -1;
  }
  return fd;
}

}  // namespace

extern "C" {

BOOL WINAPI GetCommState(HANDLE hFile, LPDCB lpDCB) {
  if (!lpDCB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios t{};
  if (terminal_settings(hFile, t) < 0) return FALSE;
  // Starts from zero, so fields not set below read as 0, as does BaudRate when the terminal's
  // speed is not in kSpeeds.
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  speed_t speed = ::cfgetospeed(&t);
  for (const Speed& s : kSpeeds)
    if (s.code == speed) dcb.BaudRate = s.baud;
  dcb.fBinary = 1;
  dcb.fParity = (t.c_cflag & PARENB) ? 1 : 0;
  dcb.ByteSize = 8;
  for (int bits = 5; bits <= 8; ++bits)
    if ((t.c_cflag & CSIZE) == kByteSizes[bits - 5]) dcb.ByteSize = static_cast<BYTE>(bits);
  dcb.Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  dcb.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  *lpDCB = dcb;
  return TRUE;
}

BOOL WINAPI SetCommState(HANDLE hFile, LPDCB lpDCB) {
  // ByteSize less 5 becomes an index into kByteSizes further down, so its range has to be checked
  // first.
  if (!lpDCB || lpDCB->ByteSize < 5 || lpDCB->ByteSize > 8 || lpDCB->Parity > EVENPARITY ||
      (lpDCB->StopBits != ONESTOPBIT && lpDCB->StopBits != TWOSTOPBITS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Speed* speed = nullptr;
  for (const Speed& s : kSpeeds)
    if (s.baud == lpDCB->BaudRate) speed = &s;
  if (!speed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  termios t{};
  const int fd = terminal_settings(hFile, t);
  if (fd < 0) return FALSE;
  // Binary transfer: no line editing, no translation, no flow control.
  ::cfmakeraw(&t);
  // The old bits are cleared before the wanted ones go in, because CSIZE is a field of several
  // bits and two sizes would mix. CREAD turns the receiver on, and CLOCAL makes the terminal
  // ignore the modem control lines.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= kByteSizes[lpDCB->ByteSize - 5] | CREAD | CLOCAL;
  if (lpDCB->Parity != NOPARITY) t.c_cflag |= PARENB | (lpDCB->Parity == ODDPARITY ? PARODD : 0);
  if (lpDCB->StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  ::cfsetispeed(&t, speed->code);
  ::cfsetospeed(&t, speed->code);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    SetLastError(win_error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
