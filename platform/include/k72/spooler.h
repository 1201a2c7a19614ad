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

// A queue as the tools see it: with the language monitor its port I/O
// passes through (empty: none). add_queue adds it as AddPrinterW does;
// driver empty takes "Vorn K-72B(1xx)".
struct Queue {
  std::string name, port, driver, monitor;
  uint32_t attributes = 0, status = 0, jobs = 0;
};
uint32_t add_queue(const Queue& queue);
uint32_t list_queues(std::vector<Queue>& out);

// A short English text for a Windows error number of the spooler calls.
std::string error_text(uint32_t error);

}  // namespace k72::spooler
