// k72ctl spooler: start, stop and query the spooler service of the root.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "command.h"
#include "k72/paths.h"
#include "k72/root.h"
#include "spooler_util.h"

namespace k72ctl {
namespace {

const char kUsage[] =
    "usage: k72ctl spooler start|stop|status\n"
    "\n"
    "start   starts k72spoold in the background on the root and waits until it\n"
    "        answers (its output goes to <root>/run/spoold.log)\n"
    "stop    asks the service to finish and waits until it has gone\n"
    "status  prints \"running (pid N)\" or \"stopped\"\n"
    "\n"
    "The service listens on <root>/run/spooler.sock, reachable by the root's\n"
    "owner only unless the file <root>/shared exists.";

int start() {
  std::string why;
  if (k72::spooler::start_service(&why)) return fail("spooler", why);
  std::printf("running (pid %d)\n", k72::spooler::service_pid());
  return 0;
}

int stop() {
  std::string why;
  if (k72::spooler::stop_service(&why)) return fail("spooler", why);
  std::printf("stopped\n");
  return 0;
}

int run(const std::vector<std::string>& args) {
  if (args.size() != 2) return fail("spooler", "expected start, stop or status (see --help)");
  if (args[1] == "start") return start();
  if (args[1] == "stop") return stop();
  if (args[1] == "status") {
    int pid = k72::spooler::service_pid();
    if (pid) std::printf("running (pid %d)\n", pid);
    else std::printf("stopped\n");
    return 0;
  }
  return fail("spooler", "unknown action '" + args[1] + "' (see --help)");
}

}  // namespace
}  // namespace k72ctl

K72CTL_COMMAND(spooler, "spooler", "start, stop or query the print spooler service", k72ctl::kUsage, k72ctl::run);
