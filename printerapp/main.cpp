// k72-printer-app: the K-72 as an IPP Everywhere printer on this machine.
// Each K-72 queue of the platform root can be a printer (k72://QUEUE);
// its jobs enter the suite through the platform's print path, as an
// application's do. PAPPL's sub-commands: server, add, autoadd, devices,
// status, submit, jobs, cancel, shutdown, ...
#include <pappl/pappl.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app.h"
#include "device.h"
#include "driver.h"
#include "system.h"

// PAPPL 1.3.1 keeps the main loop's option list, the footer text and the
// system UUID of a loaded state past the server's end; the leak checker of
// the sanitizer build leaves those alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_papplMainloopRunServer\nleak:cupsAddOption\nleak:papplSystemSetFooterHTML\nleak:papplSystemSetUUID\n";
}

namespace {

bool print_device(const char* info, const char* uri, const char* id, void*) {
  if (std::strncmp(uri, k72app::kDeviceScheme, std::strlen(k72app::kDeviceScheme)) != 0) return false;
  std::printf("%s\n    %s\n    %s\n", uri, info, id);
  return false;
}

void print_error(const char* message, void*) { std::fprintf(stderr, "k72-printer-app: %s\n", message); }

}  // namespace

int main(int argc, char* argv[]) {
  // A client that hangs up in the middle of an answer must not end the
  // server.
  signal(SIGPIPE, SIG_IGN);
  // The scheme serves the sub-commands that list devices in this process
  // as well as the server.
  k72app::register_device_scheme();
  // "devices" lists the K-72 devices only: PAPPL would also browse DNS-SD,
  // which aborts the program when no mDNS daemon runs.
  if (argc == 2 && std::strcmp(argv[1], "devices") == 0) {
    papplDeviceList(PAPPL_DEVTYPE_USB, print_device, nullptr, print_error, nullptr);
    return 0;
  }
  auto list = k72app::drivers();
  const int status =
      papplMainloop(argc, argv, "1.0", nullptr, static_cast<int>(list.size()), list.data(), k72app::autoadd_callback,
                    k72app::driver_callback, nullptr, nullptr, k72app::create_system, nullptr, nullptr);
  k72app::app().system = nullptr;  // PAPPL deleted it
  k72app::app().boxes.stop();
  k72app::app().monitor.stop();
  return status;
}
