// The service's socket: accepts clients, one thread per connection, and
// turns each request frame into a call on the Service.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "service.h"

namespace k72::spoold {

// What one user of the machine may hold of the service at a time: open
// connections, and bytes of requests still arriving (users as limited_user
// says).
inline constexpr int kMaxConnectionsPerUser = 128;
inline constexpr uint64_t kMaxPendingBytesPerUser = 64u << 20;
// Real milliseconds the listener pauses when the process is out of
// descriptors, instead of retrying at once.
inline constexpr int kOutOfDescriptorsPauseMs = 100;

class Server {
 public:
  // shared: other users of the machine may connect (run folder 0755,
  // socket 0666); otherwise only the service's user (0700 / 0600).
  Server(Service& service, std::filesystem::path socket_path, bool shared);
  ~Server();

  // Binds the socket; fails when another service answers on it.
  uint32_t listen(std::string& message);
  // Serves until request_stop (a signal or a shutdown request).
  void run();
  void request_stop();
  // Stops accepting and removes the socket file.
  void close_listener();

 private:
  // A user's share of the service, shared by that user's connections.
  struct Quota {
    int connections = 0;
    spool::FrameBudget pending{kMaxPendingBytesPerUser};
  };
  // Counts a new connection of uid; null when the user holds too many.
  std::shared_ptr<Quota> admit(uid_t uid);
  void leave(uid_t uid, const std::shared_ptr<Quota>& quota);
  void serve(int fd);

  Service& service_;
  std::filesystem::path socket_path_;
  bool shared_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> connections_{0};
  std::mutex quotas_lock_;
  std::map<uid_t, std::shared_ptr<Quota>> quotas_;
};

}  // namespace k72::spoold
