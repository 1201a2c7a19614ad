// Administration of the k72spoold service beyond the Windows-style calls:
// whether it runs, asking it to stop, and the port table (name -> endpoint).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k72::spooler {

// The service's socket in the root's run folder.
std::string socket_path();

// True when the service answers on its socket.
bool is_running();
// The service's process id, 0 when it does not answer.
int service_pid();

// Asks the service to exit cleanly (administrators only). Returns a
// Windows error number (0 on success).
uint32_t shutdown();

// kind: "device" (a character device), "socket" (a Unix socket the
// printer or its emulator listens on) or "file".
struct Port {
  std::string name, kind, path;
};
uint32_t add_port(const Port& port);
uint32_t delete_port(const std::string& name);
uint32_t list_ports(std::vector<Port>& out);

}  // namespace k72::spooler
