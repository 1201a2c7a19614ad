#include "client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <unordered_map>

#include "k72/strings.h"
#include "win/winbase.h"

namespace k72::spool {
namespace {

std::mutex g_handles_lock;
std::unordered_map<ClientHandle*, std::unique_ptr<ClientHandle>>& handles() {
  static std::unordered_map<ClientHandle*, std::unique_ptr<ClientHandle>> table;
  return table;
}

Reply failed(uint32_t error) {
  Reply r;
  r.error = error;
  return r;
}

}  // namespace

Reader Reply::fields() const {
  Reader r(payload);
  r.u32();  // the error number
  return r;
}

int connect_service() {
  std::string path = socket_path();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    SetLastError(ERROR_BAD_PATHNAME);
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return -1;
  }
  return fd;
}

Reply round_trip(int fd, const Writer& request, int pass_fd) {
  Reply reply;
  if (!send_frame(fd, request.bytes(), pass_fd) || !recv_frame(fd, reply.payload)) {
    return failed(RPC_S_SERVER_UNAVAILABLE);
  }
  Reader r(reply.payload);
  reply.error = r.u32();
  if (!r.ok()) reply.error = RPC_S_SERVER_UNAVAILABLE;
  return reply;
}

Reply call(const Writer& request) {
  int fd = connect_service();
  if (fd < 0) return failed(RPC_S_SERVER_UNAVAILABLE);
  Reply reply = round_trip(fd, request);
  ::close(fd);
  return reply;
}

Reply call(void* handle, const Writer& request, int pass_fd) {
  ClientHandle* h = find_handle(handle);
  if (!h) return failed(ERROR_INVALID_HANDLE);
  std::lock_guard guard(h->lock);
  return round_trip(h->fd, request, pass_fd);
}

ClientHandle* register_handle(int fd, HandleKind kind) {
  auto h = std::make_unique<ClientHandle>();
  h->fd = fd;
  h->kind = kind;
  ClientHandle* raw = h.get();
  std::lock_guard guard(g_handles_lock);
  handles().emplace(raw, std::move(h));
  return raw;
}

ClientHandle* find_handle(void* handle) {
  std::lock_guard guard(g_handles_lock);
  auto it = handles().find(static_cast<ClientHandle*>(handle));
  return it == handles().end() ? nullptr : it->first;
}

}  // namespace k72::spool

bool k72::spooler::route_to_channel(void* printer, JobChannel* channel) {
  spool::ClientHandle* h = spool::find_handle(printer);
  if (!h) return false;
  h->channel = channel;
  return true;
}

namespace k72::spool {

void close_handle(ClientHandle* handle) {
  std::unique_ptr<ClientHandle> owned;
  {
    std::lock_guard guard(g_handles_lock);
    auto it = handles().find(handle);
    if (it == handles().end()) return;
    owned = std::move(it->second);
    handles().erase(it);
  }
  std::lock_guard wait_for_caller(owned->lock);
  ::close(owned->fd);
}

int finish(const Reply& reply) {
  if (reply.error != 0) {
    SetLastError(reply.error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace k72::spool

namespace k72::spool {

std::vector<uint8_t> devmode_bytes(const void* devmode) {
  if (!devmode) return {};
  const auto* p = static_cast<const uint8_t*>(devmode);
  size_t size = (p[68] | (p[69] << 8)) + static_cast<size_t>(p[70] | (p[71] << 8));
  if (size < 72) return {};
  return {p, p + size};
}

}  // namespace k72::spool

namespace k72::spooler {
namespace {
thread_local DataOverlay* t_overlay = nullptr;
}  // namespace

DataOverlay::DataOverlay(std::u16string printer, std::vector<DataOverlayValue> values)
    : outer_(t_overlay), printer_(std::move(printer)), values_(std::move(values)) {
  t_overlay = this;
}

DataOverlay::~DataOverlay() { t_overlay = outer_; }

const DataOverlayValue* DataOverlay::find(std::u16string_view printer, std::u16string_view key,
                                          std::u16string_view name) {
  if (!k72::equal_nocase(key, u"PrinterDriverData")) return nullptr;
  for (const DataOverlay* o = t_overlay; o; o = o->outer_) {
    if (!k72::equal_nocase(o->printer_, printer)) continue;
    for (const auto& v : o->values_)
      if (k72::equal_nocase(v.name, name)) return &v;
  }
  return nullptr;
}

}  // namespace k72::spooler
