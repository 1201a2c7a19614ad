// net: "net stop spooler" and "net start spooler" control the root's print
// spooler service (the only service of the platform).
#include <cstdio>
#include <string>

#include "k72/spooler.h"
#include "k72/strings.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: net start|stop spooler\nStarts or stops the print spooler service of the platform root.\n");
    return 0;
  }
  // The count is tested first, so argv[1] and argv[2] are read only when both were given. Case
  // does not matter: "net START Spooler" passes.
  if (argc != 3 || !k72::equal_nocase(argv[2], "spooler") ||
      !(k72::equal_nocase(argv[1], "start") || k72::equal_nocase(argv[1], "stop"))) {
    std::fprintf(stderr, "usage: net start|stop spooler\n");
    return 2;
  }
  bool start = k72::equal_nocase(argv[1], "start");
  bool running = k72::spooler::is_running();
  // One comparison covers both useless requests: start while running and stop while stopped. They
  // end with 2, the code also used for a usage error or a failed call.
  if (start == running) {
    std::printf(start ? "The requested service has already been started.\n" : "The Print Spooler service is not started.\n");
    return 2;
  }
  std::string why;
  // Any non-zero value counts as failure; the text printed then comes from why, not from the
  // number.
  uint32_t err = start ? k72::spooler::start_service(&why) : k72::spooler::stop_service(&why);
  if (err) {
    std::fprintf(stderr, "net: %s\n", why.c_str());
    return 2;
  }
  std::printf(start ? "The Print Spooler service was started successfully.\n"
                    : "The Print Spooler service was stopped successfully.\n");
  return 0;
}
