// The service's socket: accepts clients, one thread per connection, and
// turns each request frame into a call on the Service.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>

#include "service.h"

namespace k72::spoold {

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
  void serve(int fd);

  Service& service_;
  std::filesystem::path socket_path_;
  bool shared_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> connections_{0};
};

}  // namespace k72::spoold
