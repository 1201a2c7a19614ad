// rq30-sim: a scripted stand-in for the RQ-30 autoloader control program,
// on TCP 127.0.0.1 only.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "script.h"
#include "server.h"

namespace {

// A flag of this type is what a signal handler may portably write, so the handler does nothing
// else and the server loop is left to act on it.
volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

void usage(std::FILE* to) {
  std::fputs(
      "usage: rq30-sim [--port N] [--script FILE] [--log FILE] [--port-file FILE] [--refuse]\n"
      "  --port N         TCP port on 127.0.0.1 (default 8492; 0 picks a free one)\n"
      "  --script FILE    answer rules (see emulator/rq30/README.md); without it\n"
      "                   every message is answered with itself\n"
      "  --log FILE       append one line per message received (default stdout)\n"
      "  --port-file FILE write the port there once it is bound\n"
      "  --refuse         refuse every connection (the port stays taken)\n"
      "Delays follow K72_TIME_SCALE.\n",
      to);
}

}  // namespace

// Exit status 2 means a bad command line, 1 a script or log file that cannot be used; otherwise
// the status is the server's own.
int main(int argc, char** argv) {
  std::string script_file, log_file;
  rq30::ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the value, so the loop does not see it as an option. Whatever follows is taken,
    // even with dashes: "--log --refuse" logs to a file named --refuse. A lambda cannot return
    // from main, hence the exit.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "rq30-sim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") {
      std::string text = value();
      char* end = nullptr;
      long port = std::strtol(text.c_str(), &end, 10);
      // Empty text needs its own test because strtol then stops at the terminator, as after a good
      // number. "80x" stops at the x, and a number too large for long is clamped and fails the
      // upper limit.
      if (text.empty() || *end || port < 0 || port > 65535) {
        std::fprintf(stderr, "rq30-sim: bad port %s\n", text.c_str());
        return 2;
      }
      options.port = static_cast<uint16_t>(port);
    } else if (a == "--script") {
      script_file = value();
    } else if (a == "--log") {
      log_file = value();
    } else if (a == "--port-file") {
      options.port_file = value();
    } else if (a == "--refuse") {
      options.refuse = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "rq30-sim: unknown argument %s\n", a.c_str());
      usage(stderr);
      return 2;
    }
  }

  // Stays empty without --script; take() then returns a default Rule for every code.
  rq30::Script script;
  if (!script_file.empty()) {
    std::ifstream in(script_file, std::ios::binary);
    if (!in) return std::fprintf(stderr, "rq30-sim: cannot read %s\n", script_file.c_str()), 1;
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    // Parsed before the log is opened and the server started, so a faulty script leaves neither
    // behind.
    if (!script.parse(text.str(), &error))
      return std::fprintf(stderr, "rq30-sim: %s: %s\n", script_file.c_str(), error.c_str()), 1;
  }
  options.log = stdout;
  if (!log_file.empty()) {
    options.log = std::fopen(log_file.c_str(), "a");
    if (!options.log) return std::fprintf(stderr, "rq30-sim: cannot open %s\n", log_file.c_str()), 1;
  }

  // The zeroed flags leave out SA_RESTART: a blocking wait is interrupted by the signal instead of
  // resumed, and the flag can be noticed.
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a connection the peer has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  int status = rq30::serve(script, options, g_stop);
  // Only a log opened here is closed; stdout is not.
  if (options.log != stdout) std::fclose(options.log);
  return status;
}
