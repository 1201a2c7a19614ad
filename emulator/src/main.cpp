// k72-emulator: a K-72 disc label printer on a Unix socket or a pseudo-terminal.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "printer.h"
#include "scenario_file.h"
#include "server.h"
#include "state_store.h"

namespace {

// Written by the signal handler and read by the serving loops, which is why it has the one integer
// type that a handler may portably store to. The handler does nothing else, so saving happens in
// main().
volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

void usage(std::FILE* to) {
  std::fputs(
      "usage: k72-emulator (--socket PATH | --device PATH | --serial PATH) --state DIR [--scenario FILE] [--verbose]\n"
      "  --socket PATH    listen on a Unix socket, one host connection at a time\n"
      "  --device PATH    create a pseudo-terminal and a symlink to it at PATH\n"
      "  --serial PATH    the serial line of the firmware update on a pseudo-terminal at PATH\n"
      "  --state DIR      the printer's memory, logs and rendered prints\n"
      "  --scenario FILE  initial state and faults (JSON, see emulator/README.md)\n"
      "  --verbose        copy the emulator's log to stderr\n"
      "Timings follow K72_TIME_SCALE.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_path, device_path, serial_path, state_dir, scenario_file;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option itself. An option that ends the command line exits with 2.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "k72-emulator: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--socket") value(socket_path);
    else if (a == "--device") value(device_path);
    else if (a == "--serial") value(serial_path);
    else if (a == "--state") value(state_dir);
    else if (a == "--scenario") value(scenario_file);
    else if (a == "--verbose") verbose = true;
    else if (a == "--help" || a == "-h") return usage(stdout), 0;
    else {
      std::fprintf(stderr, "k72-emulator: unknown argument %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }
  // Each negated empty() adds 0 or 1, so this counts the endpoints given: --socket with --device
  // makes 2 and is refused, as is 0.
  int endpoints = !socket_path.empty() + !device_path.empty() + !serial_path.empty();
  if (state_dir.empty() || endpoints != 1) {
    usage(stderr);
    return 2;
  }

  try {
    // The state comes first because the scenario is applied on top of it.
    k72emu::PrinterState state = k72emu::load_state(state_dir);
    k72emu::Scenario scenario;
    if (!scenario_file.empty()) k72emu::load_scenario(scenario_file, state, scenario);

    k72emu::StateStore store(state_dir, verbose);
    // The printer keeps a pointer to the store, so the store is declared first and destroyed last.
    // The state is moved into the printer, and attach() must therefore point at printer.state(),
    // not at the emptied local.
    k72emu::Printer printer(std::move(state), std::move(scenario), &store);
    store.attach(&printer.state());
    store.save_all();

    // The zeroed sa_flags leave out SA_RESTART, so a signal can interrupt a blocking call instead
    // of having it resumed.
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to a host that has gone away then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    int rc = !serial_path.empty()   ? k72emu::serve_serial(serial_path, printer, store, g_stop)
             : !device_path.empty() ? k72emu::serve_device(device_path, printer, store, g_stop)
                                    : k72emu::serve_socket(socket_path, printer, store, g_stop);
    store.save_all();
    return rc;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "k72-emulator: %s\n", e.what());
    return 1;
  }
}
