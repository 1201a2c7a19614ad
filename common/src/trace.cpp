/*
 * Sends trace texts as fixed-size packets, opening a new TCP connection for each. trace_start
 * loads the switch and target from the registry and starts Winsock, so it must run before the
 * first trace. trace_number formats for trace_text, which widens for trace_wtext, which builds and
 * sends the packet; each checks the switch first.
 */
#include "trace.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "settings_readers.h"
#include "win/winsock2.h"

DWORD netdebug = 0;
DWORD netdebugAddr = K72_TRACE_DEFAULT_ADDR;
DWORD netdebugPort = K72_TRACE_DEFAULT_PORT;
DWORD f_72Tmode = 0;

namespace {

#ifdef K72_COMMON_UI
constexpr char kTag[3] = {'U', 'I', 0};
#else
constexpr char kTag[3] = {'D', 'R', 0};
#endif

// Texts are widened up to this many characters before the packet cuts them.
constexpr int kMaxWidened = 256;

// The switch is read by every trace call and cleared by whichever send fails.
bool trace_on() { return std::atomic_ref<DWORD>(netdebug).load(std::memory_order_relaxed) != 0; }
void trace_off() { std::atomic_ref<DWORD>(netdebug).store(0, std::memory_order_relaxed); }

void send_packet(const BYTE* packet) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    trace_off();
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // Port and address are kept in host byte order and swapped here, so 0x7F000001 means 127.0.0.1.
  to.sin_port = htons(static_cast<u_short>(netdebugPort));
  to.sin_addr.s_addr = htonl(netdebugAddr);
  // A partial send counts as a failure too. Clearing the switch spares later calls another failing
  // connection attempt.
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == SOCKET_ERROR ||
      send(s, reinterpret_cast<const char*>(packet), K72_TRACE_PACKET_SIZE, 0) != K72_TRACE_PACKET_SIZE) {
    trace_off();
  }
  closesocket(s);
}

}  // namespace

void trace_start() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 0), &wsa);
  netdebug = read_registry_dword(K72_REGKEY, u"netdebug", 0);
  netdebugAddr = read_registry_dword(K72_REGKEY, u"netdebugAddr", K72_TRACE_DEFAULT_ADDR);
  netdebugPort = read_registry_dword(K72_REGKEY, u"netdebugPort", K72_TRACE_DEFAULT_PORT);
  f_72Tmode = read_registry_dword(K72_REGKEY, u"72Tmode", 0);
}

void trace_stop() { WSACleanup(); }

void trace_build_packet(BYTE packet[K72_TRACE_PACKET_SIZE], LPCWSTR text) {
  std::memset(packet, 0, K72_TRACE_PACKET_SIZE);
  std::memcpy(packet, kTag, sizeof(kTag));
  // Text starts at byte 8, low byte first, so 'A' becomes 41 00. A null text leaves only the tag
  // and zeros.
  BYTE* out = packet + 8;
  for (int i = 0; text && i < K72_TRACE_MAX_CHARS && text[i]; ++i) {
    out[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

void trace_wtext(LPCWSTR text) {
  if (!trace_on()) return;
  BYTE packet[K72_TRACE_PACKET_SIZE];
  trace_build_packet(packet, text);
  send_packet(packet);
}

void trace_text(const char* text) {
  if (!trace_on() || !text) return;
  WCHAR wide[kMaxWidened + 1];
  int length = static_cast<int>(strnlen(text, kMaxWidened));
  int n = MultiByteToWideChar(CP_ACP, 0, text, length, wide, kMaxWidened);
  // With an explicit length the conversion adds no terminator; a failed one returns 0 and gives an
  // empty text.
  wide[n > 0 ? n : 0] = 0;
  trace_wtext(wide);
}

void trace_number(const char* label, int value) {
  if (!trace_on()) return;
  char text[kMaxWidened + 1];
  std::snprintf(text, sizeof(text), "%s: %d", label ? label : "", value);
  trace_text(text);
}
