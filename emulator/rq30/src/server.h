// The stand-in's TCP service on 127.0.0.1: any number of connections, each
// carrying one message and at most one answer, served by the script.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "script.h"

namespace rq30 {

struct ServerOptions {
  uint16_t port = 8492;      // 0: a free port chosen by the system
  std::string port_file;     // written with the port once it is bound
  bool refuse = false;       // refuse every connection from the start
  std::FILE* log = nullptr;  // one line per message received
};

// Runs until stop becomes non-zero; returns the exit status.
int serve(Script& script, const ServerOptions& options, const volatile std::sig_atomic_t& stop);

}  // namespace rq30
