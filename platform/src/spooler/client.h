// Client side of the spooler protocol: connections, printer handles and the
// request/reply round trip behind every spooler call.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "k72/spool_protocol.h"
#include "k72/spooler.h"

namespace k72::spool {

// An open printer handle: its own connection to the service.
struct ClientHandle {
  uint32_t magic = 0x4B37324Cu;
  int fd = -1;
  HandleKind kind = HandleKind::Printer;
  std::mutex lock;  // one request at a time on the connection
  std::u16string printer;  // the queue name it was opened with (printer handles)
  // Set inside the service on the handle a rendering driver is given
  // (route_to_channel): its WritePrinter and ReadPrinter go to the job being
  // played, not to a document of the handle's own.
  spooler::JobChannel* channel = nullptr;
};

// A reply: its error number and its fields.
struct Reply {
  uint32_t error = 0;
  std::vector<uint8_t> payload;
  Reader fields() const;
};

// Connects to the service; -1 with the last error set (the service not
// running gives RPC_S_SERVER_UNAVAILABLE).
int connect_service();

// One round trip on the connection; a broken connection gives
// RPC_S_SERVER_UNAVAILABLE.
Reply round_trip(int fd, const Writer& request, int pass_fd = -1);
// One request on a connection of its own.
Reply call(const Writer& request);
// One request on a handle; an unknown handle gives ERROR_INVALID_HANDLE.
Reply call(void* handle, const Writer& request, int pass_fd = -1);

// Handles given out and not yet closed.
ClientHandle* register_handle(int fd, HandleKind kind);
ClientHandle* find_handle(void* handle);  // null when not ours
void close_handle(ClientHandle* handle);

// Sets the thread's last error from a failed reply and returns FALSE; a
// successful reply returns TRUE.
int finish(const Reply& reply);

inline Writer request(Op op) {
  Writer w;
  w.u32(static_cast<uint32_t>(op));
  return w;
}

}  // namespace k72::spool

namespace k72::spool {

// The bytes of a devmode: its public size (offset 68) plus its private
// part (offset 70); empty for null.
std::vector<uint8_t> devmode_bytes(const void* devmode);

}  // namespace k72::spool
