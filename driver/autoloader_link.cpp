// R_InformPrinterStatus: one exchange with the autoloader control program
// on the local host, and its side-thread form.
#include <cerrno>
#include <cstdlib>

#include "autoloader_link.h"
#include "k72/clock.h"
#include "trace.h"
#include "win/winsock2.h"

namespace {

// Sets a socket time-out option to the real length of ms platform
// milliseconds (at least 1 us, since 0 means no time-out).
bool set_wait(SOCKET s, int option, uint64_t ms) {
  auto ns = k72::real_duration(ms).count();
  if (ns < 1000) ns = 1000;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ns / 1000000000);
  // The part under a second goes to microseconds: 1,500,000,000 ns gives 1 s and 500,000 us.
  tv.tv_usec = static_cast<suseconds_t>((ns % 1000000000) / 1000);
  return setsockopt(s, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

// Stops at 0 because the subtraction is unsigned: a deadline 5 ms in the past would otherwise wrap
// round to an enormous wait.
uint64_t remaining(uint64_t deadline) {
  uint64_t now = k72::platform_ms();
  return now < deadline ? deadline - now : 0;
}

bool connect_local(SOCKET s, USHORT port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On Linux the send time-out bounds connect as well, so it has to be in place before the call.
  if (!set_wait(s, SO_SNDTIMEO, AUTOLOADER_SEND_WAIT_MS)) return false;
  return connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != SOCKET_ERROR;
}

// One deadline covers the whole message. The time left is set again before each send, so a peer
// that takes a few bytes at a time cannot stretch the total, and an interrupted call is repeated
// without gaining time.
bool send_all(SOCKET s, const BYTE* data, int cb) {
  uint64_t deadline = k72::platform_ms() + AUTOLOADER_SEND_WAIT_MS;
  int sent = 0;
  while (sent < cb) {
    uint64_t left = remaining(deadline);
    if (left == 0 || !set_wait(s, SO_SNDTIMEO, left)) return false;
    int n = send(s, reinterpret_cast<const char*>(data + sent), cb - sent, 0);
    if (n == SOCKET_ERROR && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// One receive into the buffer, waiting at most waitMs. The byte count, or
// -1 when the receive failed or the wait ran out.
int receive_once(SOCKET s, BYTE* buffer, int cb, DWORD waitMs) {
  uint64_t deadline = k72::platform_ms() + waitMs;
  for (;;) {
    uint64_t left = remaining(deadline);
    if (left == 0 || !set_wait(s, SO_RCVTIMEO, left)) return -1;
    int n = recv(s, reinterpret_cast<char*>(buffer), cb, 0);
    if (n == SOCKET_ERROR && errno == EINTR) continue;
    // A return of 0 means the peer closed the connection. It is passed on as a count, not a
    // failure, and autoloader_exchange then ends up with the code it sent.
    return n == SOCKET_ERROR ? -1 : n;
  }
}

}  // namespace

USHORT autoloader_port() {
  const char* text = std::getenv(AUTOLOADER_PORT_ENV);
  if (text && *text) {
    char* end = nullptr;
    long port = std::strtol(text, &end, 10);
    // The whole text must be a number: "8500x" leaves end on the x and falls back to the default
    // port. A number too large for long comes back from strtol as LONG_MAX and fails the range
    // test where long is wider than the port range, as it is everywhere.
    if (*end == 0 && port >= 1 && port <= 65535) return static_cast<USHORT>(port);
  }
  return AUTOLOADER_DEFAULT_PORT;
}

int autoloader_exchange(USHORT port, DWORD answerWaitMs, LPCWSTR printerName, LONG* pAnswer, LONG value, LONG code,
                        LONG count) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return AUTOLOADER_CONNECT_FAILED;
  int result = AUTOLOADER_OK;
  AutoloaderMessage msg;
  BYTE buffer[AUTOLOADER_MESSAGE_SIZE];
  if (!connect_local(s, port)) {
    result = AUTOLOADER_CONNECT_FAILED;
  } else {
    autoloader_fill_message(&msg, printerName, value, code, count);
    autoloader_pack_message(&msg, buffer);
    if (!send_all(s, buffer, AUTOLOADER_MESSAGE_SIZE)) {
      result = AUTOLOADER_SEND_FAILED;
    } else if (pAnswer) {
      // The answer is read into the buffer that still holds the request, so the byte count decides
      // what counts as an answer: below 8 bytes the code sent is stored instead.
      int received = receive_once(s, buffer, AUTOLOADER_MESSAGE_SIZE, answerWaitMs);
      if (received < 0)
        result = AUTOLOADER_RECEIVE_FAILED;
      else
        *pAnswer = autoloader_answer_code(buffer, static_cast<DWORD>(received), code);
    }
  }
  closesocket(s);
  trace_number("R_InformPrinterStatus code", code);
  return result;
}

int R_InformPrinterStatus(LPCWSTR printerName, LONG* pAnswer, LONG value, LONG code, LONG count) {
  return autoloader_exchange(autoloader_port(), AUTOLOADER_ANSWER_WAIT_MS, printerName, pAnswer, value, code, count);
}

DWORD WINAPI R_InformPrinterStatusThread(LPVOID request) {
  auto* r = static_cast<AUTOLOADER_REQUEST*>(request);
  // Without a record there is no pResult to write through, so the failure shows in the thread's
  // exit code alone.
  if (!r) return AUTOLOADER_CONNECT_FAILED;
  int result = R_InformPrinterStatus(r->printerName, r->pAnswer, r->value, r->code, r->count);
  if (r->pResult) *r->pResult = result;
  return static_cast<DWORD>(result);
}
