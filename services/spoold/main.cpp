// k72spoold: the print spooler service of a platform root.
//
//   k72spoold [--root DIR]
//
// Runs in the foreground until SIGTERM/SIGINT or a shutdown request
// (k72ctl spooler stop). The socket is <root>/run/spooler.sock; a file
// <root>/shared opens it to every user of the machine.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "k72/root.h"
#include "protocol.h"
#include "server.h"
#include "service.h"

namespace {

k72::spoold::Server* g_server = nullptr;

void on_signal(int) {
  if (g_server) g_server->request_stop();
}

int usage() {
  std::fprintf(stderr, "usage: k72spoold [--root DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--root" && i + 1 < argc) {
      ::setenv("K72_ROOT", argv[++i], 1);  // this process's own client calls use it too
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: k72spoold [--root DIR]\nThe print spooler service of the platform root.\n");
      return 0;
    } else {
      return usage();
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  auto root = k72::root_dir();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  bool shared = std::filesystem::exists(root / "shared", ec);

  k72::spoold::Service service(root);
  k72::spoold::Server server(service, k72::spool::socket_path(), shared);
  std::string message;
  if (uint32_t err = server.listen(message)) {
    std::fprintf(stderr, "k72spoold: %s\n", message.c_str());
    return err == ERROR_ALREADY_EXISTS ? 3 : 1;
  }
  if (uint32_t err = service.start()) {
    std::fprintf(stderr, "k72spoold: cannot load the spooler state from the registry (error %u)\n", err);
    return 1;
  }
  service.install_present_devices();
  g_server = &server;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  server.run();
  g_server = nullptr;
  server.close_listener();
  service.stop();
  // Connection threads may still be inside a call: leave without running
  // destructors under them. Every change is already on disk.
  std::fflush(nullptr);
  ::_exit(0);
}
