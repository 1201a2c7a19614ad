// k72spoold: the print spooler service of a platform root.
//
//   k72spoold [--root DIR] [--allow-foreign-root]
//
// Runs in the foreground until SIGTERM/SIGINT or a shutdown request
// (k72ctl spooler stop). The socket is <root>/run/spooler.sock; a file
// <root>/shared opens it to every user of the machine. A root that belongs
// to another user, or that others may write, is served only with
// --allow-foreign-root.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "k72/root.h"
#include "k72/spool_protocol.h"
#include "server.h"
#include "service.h"
#include "spool_files.h"

namespace {

k72::spoold::Server* g_server = nullptr;

void on_signal(int) {
  if (g_server) g_server->request_stop();
}

int usage() {
  std::fprintf(stderr, "usage: k72spoold [--root DIR] [--allow-foreign-root]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool allow_foreign_root = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--allow-foreign-root") {
      allow_foreign_root = true;
    } else if (a == "--root" && i + 1 < argc) {
      ::setenv("K72_ROOT", argv[++i], 1);  // this process's own client calls use it too
    } else if (a == "--help" || a == "-h") {
      std::printf(
          "usage: k72spoold [--root DIR] [--allow-foreign-root]\nThe print spooler service of the platform root.\n"
          "A root of another user, or one that other users may write, is refused unless\n"
          "--allow-foreign-root is given.\n");
      return 0;
    } else {
      return usage();
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Every connection holds a descriptor: take all the system allows.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  auto root = k72::root_dir();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  // Another user's root could lead the service's writes anywhere through
  // links and files of theirs.
  if (std::string why = k72::spoold::foreign_root_reason(root); !why.empty() && !allow_foreign_root) {
    std::fprintf(stderr, "k72spoold: refusing to serve this root: %s (--allow-foreign-root serves it anyway)\n",
                 why.c_str());
    return 1;
  }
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
