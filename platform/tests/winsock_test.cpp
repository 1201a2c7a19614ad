/*
 * Exercises the Winsock calls over real loopback TCP sockets. The tests check version negotiation
 * and the startup count, then how failures of connect, closesocket, recv and send come back as
 * SOCKET_ERROR with a Winsock code in WSAGetLastError. Two helpers build addresses and find a port
 * that refuses connections.
 */
#include <gtest/gtest.h>

#include "win/windows.h"
#include "win/winsock2.h"

namespace {

// Port and address are in network byte order; port 0 lets the system choose a free one at bind.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  return a;
}

// A loopback port with nobody listening: bound, then closed.
uint16_t closed_port() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  return ntohs(a.sin_port);
}

// A request above 2.2 is answered with 2.2, and one below 1.0 is refused. Startups are counted:
// two succeeded, so two cleanups succeed and the third fails.
TEST(Winsock, StartupChecksTheVersion) {
  WSADATA data;
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 0));
  EXPECT_EQ(WSAStartup(MAKEWORD(3, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Winsock, RefusedConnectMapsToWinsockError) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  sockaddr_in a = loopback(closed_port());
  EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  WSASetLastError(WSAETIMEDOUT);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  WSACleanup();
}

TEST(Winsock, SendToAVanishedPeerFailsWithoutKillingTheProcess) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  listen(listener, 1);
  SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  SOCKET peer = accept(listener, nullptr, nullptr);
  ASSERT_NE(peer, INVALID_SOCKET);

  u_long on = 1;
  ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
  char byte;
  EXPECT_EQ(recv(client, &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  send(peer, "abc", 3, 0);
  u_long pending = 0;
  for (int i = 0; i < 100 && pending == 0; ++i) {
    ioctlsocket(client, FIONREAD, &pending);
    if (!pending) usleep(1000);
  }
  EXPECT_EQ(pending, 3u);

  // Back to blocking, so that a full send buffer can't end the loop below with WSAEWOULDBLOCK in
  // place of the reset.
  on = 0;
  ioctlsocket(client, FIONBIO, &on);
  closesocket(peer);
  char buf[4096] = {};
  int result = 0;
  // The first send after the peer closes can still succeed, since the reset arrives later; hence
  // the repeats with a pause.
  for (int i = 0; i < 200 && result != SOCKET_ERROR; ++i) {
    result = send(client, buf, sizeof buf, 0);  // plain send: no MSG_NOSIGNAL
    usleep(1000);
  }
  EXPECT_EQ(result, SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
  closesocket(client);
  closesocket(listener);
}

}  // namespace
